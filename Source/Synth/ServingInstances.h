// The instances of one registry record that serve an instrument row, found
// through the registry's lookup where that lookup stands in for reading
// every instance of the record.
#pragma once

#include "Source/Synth/ModuleRegistry_c.h"
#include "Source/Synth/Part_c.h"

// Calls visit(part) for every instance of record `record` (rec) serving row
// `instrument`, found through the registry; false, with nothing visited,
// where that lookup does not stand in for reading every instance. The
// lookup reads no other instance, in the order of the record; it stops at an
// empty place and starts from the record its first instance heads, so it
// stands in only where the record has no empty place and is that record.
template <class Visit>
bool visitServingInstances(ModuleRegistry_c& registry, const RegMod_t& rec, int record, int instrument,
                           Visit&& visit) {
    // A record of a few instances is read whole sooner than looked up.
    constexpr int LookupWorthInstances = 16;
    if (record >= registry.getRecordCount() || rec.count < LookupWorthInstances || !registry.isWholeRecord(record))
        return false;
    bool first = true;
    Part_c* part = nullptr;
    int foundRecord = -1;
    int cursor = 0;
    int found = registry.getAssociatedPart(&first, instrument, rec.parts[0], &part, &foundRecord, &cursor);
    if (foundRecord != record)
        return false;
    for (; found == 1; found = registry.getAssociatedPart(&first, instrument, rec.parts[0], &part, &foundRecord, &cursor))
        visit(*part);
    return true;
}
