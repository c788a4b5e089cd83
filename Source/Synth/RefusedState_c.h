#pragma once
// A state the host handed over and the engine refused, kept as it came:
// the host's saves get it back while the instance has not changed since
// (Synth's refused-state handling, SynthRefusedState.cpp).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class RefusedState_c {
public:
    // Keeps a copy of the bytes in place of any kept before; false, and
    // nothing kept, when the copy cannot be had.
    bool keep(const void* data, size_t size);
    void forget();
    bool isKept() const { return kept; }
    const std::vector<uint8_t>& getBytes() const { return bytes; }
    // The digest of what the instance would save while it has not changed
    // since the refusal.
    void setBaseline(std::string digest) { baseline = std::move(digest); }
    const std::string& getBaseline() const { return baseline; }

private:
    std::vector<uint8_t> bytes;
    std::string baseline;
    bool kept = false;
};
