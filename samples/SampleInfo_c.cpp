// Identity and sharing state of a sample layer.
#include "samples/SampleInfo_c.h"

void SampleInfo_c::set(int slot, int layer, int type) {
    id = (slot * LayersPerSlotCode + layer) * TypeCount + type;
}

void SampleInfo_c::set(SampleInfo_c& other) {
    id = other.id;
    setFilename(other.file);
}

void SampleInfo_c::setFilename(const Tool::Disk::Path_c& path) { file = path; }

void SampleInfo_c::setMaster() {
    setType(Master);
    master = nullptr;
}

void SampleInfo_c::setVirtual(WaveSample_c* masterSample) {
    setType(Virtual);
    master = masterSample;
}

void SampleInfo_c::setNormal() {
    setType(Normal);
    master = nullptr;
}
