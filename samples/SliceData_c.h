#pragma once
// One slice of a loop: where it lies in the loop's sample, how strong its
// onset is, what kind of drum it holds, and the display state the engine
// writes for the slice view (selected, sounding, group); and the engine's
// one view of the slice records of the loop on screen.

#include <algorithm>
#include <cstdint>

class WaveSample_c;

class SliceData_c {
public:
    enum SliceType : int32_t { Kick = 0, Snare = 1, Hat = 2, NotClassified = 3 };

    SliceData_c() = default;
    SliceData_c(int start, int end, float strength, float normalisedStrength, SliceType type)
        : start(start), end(end), strength(strength), normalisedStrength(normalisedStrength), type(type) {}

    void clear() { *this = SliceData_c(); }

    // Strongest first; earliest first.
    static bool prioritySort(const SliceData_c& a, const SliceData_c& b) { return a.strength > b.strength; }
    static bool startTimeSort(const SliceData_c& a, const SliceData_c& b) { return a.start < b.start; }

    int32_t start = 0;
    int32_t end = 0;
    float strength = 0.0f;
    float normalisedStrength = 0.0f;
    SliceType type = NotClassified;
    bool selected = false;
    bool lamp = false;
    int32_t group = 0;
};

// The slice records the editor's slice view shows: the loop's sample, its
// 64 records and its slice count, as the slicer of the loop on screen
// attached them, with the number of that loop (-1 while none is attached).
// The engine writes the display state of the records only for the loop
// they belong to.
class SliceDisplayData_c {
public:
    static constexpr int Records = 64;

    void attach(int loop, WaveSample_c* loopSample, SliceData_c* firstRecord, int* sliceCount) {
        if (firstRecord == nullptr) {
            detach();
            return;
        }
        owner = loop;
        sample = loopSample;
        records = firstRecord;
        count = sliceCount;
    }
    void detach() {
        owner = -1;
        sample = nullptr;
        records = nullptr;
        count = nullptr;
    }

    bool attached() const { return records != nullptr; }
    // The records are those of `loop`.
    bool holds(int loop) const { return records != nullptr && owner == loop; }
    int loop() const { return owner; }
    WaveSample_c* getSample() const { return sample; }
    int getSliceCount() const { return count != nullptr ? std::clamp(*count, 0, Records) : 0; }
    // The slice view trims trailing empty slices off the count (0..64).
    void setSliceCount(int n) {
        if (count != nullptr)
            *count = std::clamp(n, 0, Records);
    }
    // Record k (0..63) of the attached loop; null while none is attached or
    // for k out of range.
    SliceData_c* record(int k) const { return records != nullptr && k >= 0 && k < Records ? records + k : nullptr; }

private:
    int owner = -1;
    WaveSample_c* sample = nullptr;
    SliceData_c* records = nullptr;
    int* count = nullptr;
};
