#pragma once
// Holds an engine's instance lock for a scope, when there is an engine: the
// editor's own calls into the engine take it as the host's calls do, and
// give it back however they end.

#include "Source/Synth/Synth.h"

using InstanceScope = Synth::InstanceHeld_c;
