#pragma once
// Byte-by-byte builders of small WAV, AIFF/AIFC and own-format files for
// the sample file tests.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace sampletest {

class Bytes {
public:
    Bytes& tag(const char* t) { s.append(t, 4); return *this; }
    Bytes& u8(unsigned v) { s.push_back(char(v & 0xFF)); return *this; }
    Bytes& le16(unsigned v) { return u8(v).u8(v >> 8); }
    Bytes& le32(uint32_t v) { return le16(v & 0xFFFF).le16(v >> 16); }
    Bytes& be16(unsigned v) { return u8(v >> 8).u8(v); }
    Bytes& be32(uint32_t v) { return be16(v >> 16).be16(v & 0xFFFF); }
    Bytes& le24(int32_t v) { return u8(uint32_t(v)).u8(uint32_t(v) >> 8).u8(uint32_t(v) >> 16); }
    Bytes& be24(int32_t v) { return u8(uint32_t(v) >> 16).u8(uint32_t(v) >> 8).u8(uint32_t(v)); }
    Bytes& f32le(float f) { uint32_t u; std::memcpy(&u, &f, 4); return le32(u); }
    Bytes& f32be(float f) { uint32_t u; std::memcpy(&u, &f, 4); return be32(u); }
    Bytes& f64le(double d) { uint64_t u; std::memcpy(&u, &d, 8); return le32(uint32_t(u)).le32(uint32_t(u >> 32)); }
    Bytes& f64be(double d) { uint64_t u; std::memcpy(&u, &d, 8); return be32(uint32_t(u >> 32)).be32(uint32_t(u)); }
    Bytes& raw(const std::string& b) { s += b; return *this; }
    Bytes& zeros(size_t n) { s.append(n, '\0'); return *this; }
    const std::string& str() const { return s; }
    operator std::string() const { return s; }

private:
    std::string s;
};

// A RIFF chunk: id, little-endian size, payload and a pad byte when odd.
inline std::string wavChunk(const char* id, const std::string& payload) {
    Bytes b;
    b.tag(id).le32(uint32_t(payload.size())).raw(payload);
    if (payload.size() & 1)
        b.u8(0);
    return b;
}

// A chunk whose declared size differs from its payload.
inline std::string wavChunkSized(const char* id, uint32_t size, const std::string& payload) {
    return Bytes().tag(id).le32(size).raw(payload);
}

inline std::string wavFile(const std::vector<std::string>& chunks) {
    std::string body;
    for (const auto& c : chunks)
        body += c;
    return Bytes().tag("RIFF").le32(uint32_t(4 + body.size())).tag("WAVE").raw(body);
}

inline std::string fmtPayload(unsigned tag, unsigned channels, uint32_t rate, unsigned bits) {
    const unsigned align = channels * ((bits + 7) / 8);
    return Bytes().le16(tag).le16(channels).le32(rate).le32(rate * align).le16(align).le16(bits);
}

inline std::string fmtChunk(unsigned tag, unsigned channels, uint32_t rate, unsigned bits) {
    return wavChunk("fmt ", fmtPayload(tag, channels, rate, bits));
}

// The extensible "fmt ": tag 0xFFFE, the plain fields, then an extension of
// 22 bytes (valid bits, speaker mask, sub-format GUID whose first two bytes
// are the plain tag). `tail` replaces the GUID's fixed last 14 bytes.
inline std::string fmtExtensibleChunk(unsigned subFormat, unsigned channels, uint32_t rate, unsigned bits,
                                      const std::string& tail = std::string("\x00\x00\x00\x00\x10\x00\x80\x00"
                                                                            "\x00\xAA\x00\x38\x9B\x71",
                                                                            14)) {
    return wavChunk("fmt ", Bytes()
                                .raw(fmtPayload(0xFFFE, channels, rate, bits))
                                .le16(22)
                                .le16(bits)
                                .le32(channels == 1 ? 0x4 : 0x3)
                                .le16(subFormat)
                                .raw(tail));
}

// A "smpl" chunk with one loop.
inline std::string smplChunk(uint32_t start, uint32_t end) {
    return wavChunk("smpl", Bytes().zeros(28).le32(1).le32(0).le32(0).le32(0).le32(start).le32(end).le32(0).le32(0));
}

// A "cue " chunk of (id, sample offset) points.
inline std::string cueChunk(const std::vector<std::pair<uint32_t, uint32_t>>& points) {
    Bytes b;
    b.le32(uint32_t(points.size()));
    for (auto [id, offset] : points)
        b.le32(id).le32(0).tag("data").le32(0).le32(0).le32(offset);
    return wavChunk("cue ", b);
}

inline std::string slntChunk(uint32_t cueId, uint32_t length) {
    return wavChunk("slnt", Bytes().le32(1).le32(cueId).le32(length).le32(0));
}

// An IFF chunk: id, big-endian size, payload and a pad byte when odd.
inline std::string aifChunk(const char* id, const std::string& payload) {
    Bytes b;
    b.tag(id).be32(uint32_t(payload.size())).raw(payload);
    if (payload.size() & 1)
        b.u8(0);
    return b;
}

inline std::string aifFile(const char* formType, const std::vector<std::string>& chunks) {
    std::string body;
    for (const auto& c : chunks)
        body += c;
    return Bytes().tag("FORM").be32(uint32_t(4 + body.size())).tag(formType).raw(body);
}

// The 80-bit extended form of an integer rate of at least 2.
inline std::string extended(uint32_t rate) {
    int shifts = 0;
    while (!(rate & 0x80000000u)) {
        rate <<= 1;
        ++shifts;
    }
    return Bytes().be16(0x4000 + 30 - shifts).be32(rate).be32(0);
}

inline std::string commPayload(unsigned channels, uint32_t frames, unsigned bits, uint32_t rate) {
    return Bytes().be16(channels).be32(frames).be16(bits).raw(extended(rate));
}

// An AIFC "COMM": the plain fields, compression type and an empty name.
inline std::string commPayloadC(unsigned channels, uint32_t frames, unsigned bits, uint32_t rate,
                                const char* compression) {
    return Bytes().raw(commPayload(channels, frames, bits, rate)).tag(compression).u8(0).u8(0);
}

inline std::string ssndPayload(const std::string& samples, uint32_t offset = 0) {
    return Bytes().be32(offset).be32(0).zeros(offset).raw(samples);
}

// An "INST" chunk with the sustain loop's mode and marker ids.
inline std::string instChunk(int mode, int beginId, int endId) {
    return aifChunk("INST", Bytes().zeros(8).be16(mode).be16(beginId).be16(endId).zeros(6));
}

// A "MARK" chunk of (id, position, name) markers.
inline std::string markChunk(const std::vector<std::tuple<int, uint32_t, std::string>>& markers) {
    Bytes b;
    b.be16(unsigned(markers.size()));
    for (const auto& [id, position, name] : markers) {
        b.be16(unsigned(id)).be32(position).u8(unsigned(name.size())).raw(name);
        if (!(name.size() & 1))
            b.u8(0);
    }
    return aifChunk("MARK", b);
}

// The own float format's header: count digits, channels, rate digits.
inline std::string d4tHeader(uint32_t byteCount, unsigned channels, uint32_t rate) {
    return Bytes()
        .zeros(8)
        .u8(byteCount / 1000000).u8(byteCount % 1000000 / 10000).u8(byteCount % 10000 / 100).u8(byteCount % 100)
        .u8(channels)
        .u8(rate / 10000).u8(rate % 10000 / 100).u8(rate % 100)
        .zeros(24);
}

// Sample files whose sound is cut short, as a copy stopped early or a
// damaged size leaves them: 16-bit mono at 44100 Hz of a square wave at
// half of full scale (40 frames a period, so it sounds to its last frame),
// which claims `claimed` bytes of sound and holds `held` of them, that is
// `frames` whole frames.
struct CutSampleFile {
    const char* what;
    const char* name;
    std::string bytes;
    int frames;
    int64_t claimed, held;
};

inline int16_t halfSquare(int frame) { return (frame / 20) % 2 == 0 ? 16384 : -16384; }

inline std::vector<CutSampleFile> cutSampleFiles() {
    constexpr int frames = 13230;  // 0.3 s: 26460 bytes
    constexpr size_t cutAt = 1000;
    Bytes little, big;
    for (int i = 0; i < frames; ++i) {
        little.le16(uint16_t(halfSquare(i)));
        big.be16(uint16_t(halfSquare(i)));
    }
    // The data chunk's sound from byte 44, "SSND"'s from byte 54.
    const auto wav = [&](uint32_t claimed) {
        return Bytes().tag("RIFF").le32(36 + claimed).tag("WAVE").raw(fmtChunk(1, 1, 44100, 16)).tag("data").le32(
                   claimed).raw(little).str().substr(0, cutAt);
    };
    const auto aiff = [&](uint32_t framesClaimed) {
        return aifFile("AIFF", {aifChunk("COMM", commPayload(1, framesClaimed, 16, 44100)),
                                aifChunk("SSND", ssndPayload(big))})
            .substr(0, cutAt);
    };
    constexpr uint32_t twoGigabytes = 0x80000000u;
    return {
        {"a WAV whose data chunk claims 26460 bytes, cut to 1000", "cut.wav", wav(26460), 478, 26460, 956},
        {"a WAV whose data chunk claims 2 GB", "claims.wav", wav(twoGigabytes), 478, twoGigabytes, 956},
        {"an AIFF whose frames take 26460 bytes, cut to 1000", "cut.aif", aiff(frames), 473, 26460, 946},
        {"an AIFF whose frames take 2 GB", "claims.aiff", aiff(twoGigabytes / 2), 473, twoGigabytes, 946},
    };
}

} // namespace sampletest
