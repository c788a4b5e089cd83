// Identity and sharing state of a sample layer.
#include "samples/SampleInfo_c.h"

#include "samples/WaveSample_c.h"

#include <algorithm>

void SampleInfo_c::change(int32_t newId, WaveSample_c* newMaster) {
    // The old master loses this borrower first; when its last borrower leaves, its first place is
    // reset to NoBorrower.
    if (borrowing()) {
        SampleInfo_c& lender = master->info;
        if (--lender.borrowers == 0)
            lender.firstBorrower = NoBorrower;
    }
    id = newId;
    master = newMaster;
    if (borrowing()) {
        SampleInfo_c& lender = master->info;
        ++lender.borrowers;
        // Only ever lowered, so it stays at or before the first remaining borrower.
        lender.firstBorrower = std::min(lender.firstBorrower, getPlace());
    }
}

void SampleInfo_c::set(int slot, int layer, int type) {
    // Slot 2, layer 5, type 1 gives (2 × 1000 + 5) × 4 + 1 = 8021.
    change((slot * LayersPerSlotCode + layer) * TypeCount + type, master);
}

void SampleInfo_c::set(SampleInfo_c& other) {
    change(other.id, master);
    setFilename(other.file);
}

void SampleInfo_c::setFilename(const Tool::Disk::Path_c& path) { file = path; }

// Subtracting the type keeps the place: 8022 becomes 8020, then 8021.
void SampleInfo_c::setMaster() { change(id - getType() + Master, nullptr); }

void SampleInfo_c::setVirtual(WaveSample_c* masterSample) { change(id - getType() + Virtual, masterSample); }

void SampleInfo_c::setNormal() { change(id - getType() + Normal, nullptr); }
