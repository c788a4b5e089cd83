#pragma once
// Flush-to-zero and denormals-are-zero for one stretch of audio work: the
// processor treats subnormal inputs and results as zero, so a decaying
// feedback memory or filter state never falls onto the slow path. The
// guard saves the caller's floating-point control state and gives it back
// whole when it ends, so a host's own mode is never changed behind it.

#include <cstdint>

#if defined(__SSE2__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

class FlushDenormals_c {
public:
#if defined(__SSE2__) || defined(__x86_64__)
    // MXCSR: flush-to-zero (results) and denormals-are-zero (inputs).
    static constexpr uint32_t ModeBits = 0x8000u | 0x0040u;
    static uint32_t controlWord() { return _mm_getcsr(); }
    static void setControlWord(uint32_t word) { _mm_setcsr(word); }
#elif defined(__aarch64__)
    // FPCR: flush-to-zero, which on this architecture covers inputs too.
    static constexpr uint64_t ModeBits = uint64_t{1} << 24;
    static uint64_t controlWord() {
        uint64_t word;
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(word));
        return word;
    }
    static void setControlWord(uint64_t word) { __asm__ __volatile__("msr fpcr, %0" : : "r"(word)); }
#else
    // No known control register: the guard changes nothing.
    static constexpr uint32_t ModeBits = 0;
    static uint32_t controlWord() { return 0; }
    static void setControlWord(uint32_t) {}
#endif

    FlushDenormals_c() : saved(controlWord()) {
        if ((saved & ModeBits) != ModeBits)
            setControlWord(saved | ModeBits);
    }
    ~FlushDenormals_c() { setControlWord(saved); }
    FlushDenormals_c(const FlushDenormals_c&) = delete;
    FlushDenormals_c& operator=(const FlushDenormals_c&) = delete;

    // True while the mode is in force on this thread.
    static bool active() { return ModeBits != 0 && (controlWord() & ModeBits) == ModeBits; }

private:
    decltype(controlWord()) saved;
};
