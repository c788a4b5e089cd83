#pragma once
// The MD5 message digest (RFC 1321). Used to tell whether two files hold the
// same bytes; not meant for anything that needs a secure hash.

#include "base/String_c.h"

#include <cstddef>
#include <cstdint>

namespace Tool {

class MD5 {
public:
    MD5() { reset(); }

    // Starts a new digest.
    void reset();
    // Adds `count` bytes. Ignored once the digest is finalized.
    void update(const void* bytes, size_t count);
    // Pads the message, appends its bit count and forms the digest. The
    // working state is wiped afterwards; only the digest remains.
    void finalize();
    // The 16 digest bytes, first byte first, as 32 lower-case hexadecimal
    // digits. Finalizes on first use.
    Kel::String_c getDigestString();

    bool isFinalized() const { return finalized; }

private:
    // One round of the compression function over a 64-byte block.
    void doTransformation(const uint8_t* block);

    uint32_t state[4];
    uint64_t bitCount;
    uint8_t buffer[64];
    uint8_t digest[16];
    bool finalized;
};

} // namespace Tool
