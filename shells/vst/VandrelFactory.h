#pragma once
// The instance factory of the VST 2 deliverables: every call makes one new,
// independent engine with the host's callback, in the deliverable's output
// layout, and its editor, which the engine owns and announces. The factory
// keeps nothing of its own; the host owns the instance and ends it with
// effClose.

#include "engine/Vandrel_c.h"

// A new engine in the given layout with its editor, returned through its
// AudioEffect base; null when it cannot be made (its storage is then
// released again).
AudioEffect* createVandrelInstance(audioMasterCallback audioMaster, VandrelLayout_t layout);
