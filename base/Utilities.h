#pragma once
// Small building blocks: flag words, a byte chunk read as 32-bit words,
// divisions guarded against a zero divisor and a quick digest of a text.

#include <cmath>
#include <cstdint>
#include <string_view>

// The 64-bit FNV-1a digest of a text's bytes: quick, and spread well enough
// to tell a few paths or names apart (no defence against chosen texts).
constexpr uint64_t fnv1a(std::string_view text) {
    constexpr uint64_t Offset = 14695981039346656037ull;
    constexpr uint64_t Prime = 1099511628211ull;
    uint64_t hash = Offset;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= Prime;
    }
    return hash;
}

// One 32-bit word of flag bits, named by their masks.
class Flags_c {
public:
    void set(uint32_t mask) { bits |= mask; }
    void clear(uint32_t mask) { bits &= ~mask; }
    void assign(uint32_t mask, bool on) { on ? set(mask) : clear(mask); }
    bool isSet(uint32_t mask) const { return (bits & mask) != 0; }
    uint32_t get() const { return bits; }

private:
    uint32_t bits = 0;
};

// 128 flags numbered 0 to 127; numbers outside that range are ignored.
class Flags128_c {
public:
    void set(int n) { if (valid(n)) words[n / 32] |= bit(n); }
    void clear(int n) { if (valid(n)) words[n / 32] &= ~bit(n); }
    bool isSet(int n) const { return valid(n) && (words[n / 32] & bit(n)) != 0; }
    void clearAll() { words[0] = words[1] = words[2] = words[3] = 0; }

private:
    static bool valid(int n) { return n >= 0 && n < 128; }
    static uint32_t bit(int n) { return uint32_t{1} << (n % 32); }
    uint32_t words[4] = {0, 0, 0, 0};
};

// A byte chunk read as consecutive 32-bit words in machine byte order. It
// wraps a caller's memory, or owns memory of its own.
class MemC_c {
public:
    MemC_c(int size, void* pointer);
    virtual ~MemC_c();
    MemC_c(const MemC_c&) = delete;
    MemC_c& operator=(const MemC_c&) = delete;

    int getChunkSize() const { return size; }
    uint8_t* getChunkPtr() const { return data; }

    bool getPtr(int i, void** out) const;
    bool getChId(int i, int* out) const;
    bool getLong(int i, int* out) const;
    bool set(const void* source, int n);

private:
    bool inRange(int i) const { return i >= 0 && i < size / 4; }
    int readWord(int i) const;

    uint8_t* data = nullptr;
    int size = 0;
    bool owned = false;
};

// x to the power e. x to the power 1 is x itself, which pow gives exactly
// as well (its error stays below one unit in the last place): the common
// linear curves and pan laws skip the call.
inline double powOrSelf(double x, double e) { return e == 1.0 ? x : std::pow(x, e); }

// Divisions that give a fixed large result for an exact zero divisor.
inline float so_fdiv(float a, float b) { return b == 0.0f ? 1000000000.0f : a / b; }
inline double so_ddiv(double a, double b) { return b == 0.0 ? 999999999.9 : a / b; }
inline int so_idiv(int a, int b) {
    if (b == 0)
        return 999999999;
    if (b == -1)  // the smallest int has no positive counterpart: wrap
        return static_cast<int>(0u - static_cast<unsigned>(a));
    return a / b;
}
