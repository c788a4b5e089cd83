#pragma once
// The identity of one sample layer: its slot and layer number, the file its
// data came from, and whether the data is its own, shared out to other
// layers (master) or borrowed from another layer (virtual).
//
// A layer also knows how many infos borrow from it (are virtual with it as
// their master) and the lowest place (slot x LayersPerSlotCode + layer) any
// of them has held since it last had none: the sample memory hands a
// master's borrowers on by reading its layers in that order, and starts and
// ends that reading where the borrowers lie. An info that borrows must not
// outlive its master (a master hands its borrowers on before it drops its
// data).

#include "base/Path_c.h"

#include <cstdint>

class WaveSample_c;

class SampleInfo_c {
public:
    // The type held in the low two bits of the id.
    enum Type : int { Normal = 0, Master = 1, Virtual = 2 };
    // The id packs (slot x LayersPerSlotCode + layer) x TypeCount + type.
    static constexpr int LayersPerSlotCode = 1000;
    static constexpr int TypeCount = 4;

    SampleInfo_c() = default;
    virtual ~SampleInfo_c() = default;
    SampleInfo_c(const SampleInfo_c&) = delete;
    SampleInfo_c& operator=(const SampleInfo_c&) = delete;

    // Sets the id; file and master stay.
    virtual void set(int slot, int layer, int type);
    // Copies the id and the file name of another info; the master stays.
    virtual void set(SampleInfo_c& other);
    virtual void setFilename(const Tool::Disk::Path_c& path);
    // The three type setters keep slot and layer.
    virtual void setMaster();
    virtual void setVirtual(WaveSample_c* masterSample);
    virtual void setNormal();
    virtual int getInsIdx() const { return id / (LayersPerSlotCode * TypeCount); }
    virtual int getSampleIdx() const { return (id / TypeCount) % LayersPerSlotCode; }
    virtual int getType() const { return id % TypeCount; }
    virtual const Tool::Disk::Path_c& getFilename() const { return file; }
    virtual WaveSample_c* getMasterPtr() const { return master; }
    virtual bool isNormal() const { return getType() == Normal; }
    virtual bool isSpecial() const { return !isNormal(); }
    virtual bool isMaster() const { return getType() == Master; }
    virtual bool isVirtual() const { return getType() == Virtual; }

    int32_t getId() const { return id; }

    // Place codes: slot x LayersPerSlotCode + layer, in the order the sample
    // memory reads its layers.
    static constexpr int NoBorrower = INT32_MAX;
    int getPlace() const { return id / TypeCount; }
    // How many infos borrow from this layer, and a place at or before the
    // first of them (NoBorrower while there are none).
    int getBorrowerCount() const { return borrowers; }
    int getFirstBorrowerPlace() const { return firstBorrower; }

private:
    // The only ways type and master change: keeps the master's borrower
    // count and first place right.
    void change(int32_t newId, WaveSample_c* newMaster);
    bool borrowing() const { return getType() == Virtual && master != nullptr; }

    int32_t id = 0;
    Tool::Disk::Path_c file;
    WaveSample_c* master = nullptr;
    int32_t borrowers = 0;
    int32_t firstBorrower = NoBorrower;
};
