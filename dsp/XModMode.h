#pragma once
// How a module's input is cross-modulated: 0 plain, 1 by frequency, 2 by
// amplitude. Generators and stages keep the mode as a plain integer.

using XModMode_t = int;
