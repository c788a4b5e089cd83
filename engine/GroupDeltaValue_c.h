#pragma once
// The update event of a group edit: how far the edited instrument's value
// moved, in normalised units (the parameter's range mapped to 0..1). A group
// edit that comes without one copies the edited instrument's value instead.

#include "Source/Synth/PSUData_i.h"

class GroupDeltaValue_c : public PSUData_i {
public:
    GroupDeltaValue_c() = default;
    explicit GroupDeltaValue_c(float d) : delta(d) {}
    ~GroupDeltaValue_c() override = default;

    float delta = 0.0f;
};
