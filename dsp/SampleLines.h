#pragma once
// Lines of sample memory of one length, as the delay effects keep them:
// made zeroed, with spare room behind their end (allocSampleMem), when an
// effect is switched into use or its rate changes, and freed when it leaves
// use or is destroyed, never while it renders. A cleared line holds the
// anti-denormal pattern.

#include "Source/Synth/Part_c.h"
#include "dsp/Subnormals.h"

#include <cstdlib>

template <int Count>
class SampleLines_c {
public:
    // The pattern of a cleared line: +-Tiny of alternating sign.
    static constexpr float Tiny = 1e-7f;

    SampleLines_c() = default;
    ~SampleLines_c() { release(); }
    SampleLines_c(const SampleLines_c&) = delete;
    SampleLines_c& operator=(const SampleLines_c&) = delete;

    // Frees the lines and makes new ones of n samples each; false, with no
    // line kept, when one of them is refused.
    bool make(int n) {
        release();
        for (float*& line : lines) {
            line = allocSampleMem(n);
            if (line == nullptr) {
                release();
                return false;
            }
        }
        size = n;
        return true;
    }
    void release() {
        for (float*& line : lines) {
            std::free(line);
            line = nullptr;
        }
        size = 0;
    }

    // Samples a line holds; 0 while none is made.
    int length() const { return size; }
    bool made() const { return size > 0; }
    float* operator[](int line) const { return lines[line]; }

    // Fills a line with the pattern, beginning with `first`.
    void fillTiny(int line, float first = Tiny) {
        float* p = lines[line];
        for (int i = 0; i < size; ++i)
            p[i] = (i & 1) ? -first : first;
    }
    void fillTiny() {
        for (int line = 0; line < Count; ++line)
            fillTiny(line);
    }
    bool holdsSubnormal() const {
        for (const float* line : lines)
            if (anySubnormalIn(line, size))
                return true;
        return false;
    }

private:
    float* lines[Count] = {};
    int size = 0;
};

// The smallest power of two not below n (1 for n up to 1): the length of a
// line whose positions wrap with a mask.
inline int powerOfTwoAtLeast(int n) {
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}
