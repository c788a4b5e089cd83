/*
 * Forwards engine-wide events to each defined sub-part in table order, skipping empty places. Note
 * starts, note stops and fast fades reach only the sub-parts that report themselves active. The
 * table is made by the first definePart call, and count is one past the highest index defined so
 * far, so every loop bounded by count covers each defined place while gaps read as null.
 */
#include "Source/Synth/PartGroup_c.h"

#include "Source/Synth/Part_c.h"
#include "base/Utilities.h"

#include <algorithm>

void PartGroup_c::setSampleRate(float rate) {
    sampleRate = rate;
    // The group keeps its own rate and period before any sub-part hears of the change.
    samplePeriod = so_fdiv(1.0f, rate);
    for (int i = 0; i < count; ++i)
        if (parts[i] != nullptr)
            parts[i]->setSampleRate(rate);
}

void PartGroup_c::suspend() {
    for (int i = 0; i < count; ++i)
        if (parts[i] != nullptr)
            parts[i]->suspend();
}

void PartGroup_c::resume() {
    for (int i = 0; i < count; ++i)
        if (parts[i] != nullptr)
            parts[i]->resume();
}

void PartGroup_c::resetPara() {
    for (int i = 0; i < count; ++i)
        if (parts[i] != nullptr)
            parts[i]->resetPara();
}

void PartGroup_c::postprocessParaChangeGroup(int set) {
    for (int i = 0; i < count; ++i)
        if (parts[i] != nullptr)
            parts[i]->postprocessParaChangeGroup(set);
}

void PartGroup_c::prefetchParts() const {
    for (int i = 0; i < count; ++i)
        if (parts[i] != nullptr)
            parts[i]->prefetchForNoteStart();
}

void PartGroup_c::prepProc(int set, const Note_c& note, bool first, bool second) {
    // A note start visits every sub-part, most of them cold in the cache.
    prefetchParts();
    // Sub-parts that are not active are left out, so only the parts in use prepare for the note.
    for (int i = 0; i < count; ++i)
        if (parts[i] != nullptr && parts[i]->isActive())
            parts[i]->prepProc(set, note, first, second);
}

void PartGroup_c::NoteOff(int set, Note_c note) {
    for (int i = 0; i < count; ++i)
        if (parts[i] != nullptr && parts[i]->isActive())
            parts[i]->NoteOff(set, note);
}

void PartGroup_c::quickFadeOut() {
    for (int i = 0; i < count; ++i)
        if (parts[i] != nullptr && parts[i]->isActive())
            parts[i]->quickFadeOut();
}

void PartGroup_c::definePart(int index, Part_c* part) {
    if (part == nullptr)
        return;
    // An out-of-range index lands on the nearest end instead of writing past the table: 120 is
    // stored at 95 and -3 at 0.
    index = std::clamp(index, 0, MaxParts - 1);
    if (!parts)
        parts = std::make_unique<Part_c*[]>(MaxParts);  // value-initialised: every place empty
    parts[index] = part;
    // The count only grows: defining index 5 and then index 2 leaves count at 6, and places 0, 1,
    // 3 and 4 stay null until defined.
    count = std::max(count, index + 1);
    part->setParentPartGroupPtr(this);
}

Part_c* PartGroup_c::getPart(int index) const {
    // Reads are clamped the same way, and they give null before any part is defined.
    return parts ? parts[std::clamp(index, 0, MaxParts - 1)] : nullptr;
}
