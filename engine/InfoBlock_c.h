#pragma once
// The typed header block that opens kit and loop files: a 32-bit type, a
// 32-bit total size that counts the 8-byte head, then the data. Also the
// sizes that bound the engine's kit files.

#include <cstdint>
#include <memory>

class InfoBlock_c {
public:
    static constexpr int HeadBytes = 8;
    // Types: a loop file, a kit file.
    static constexpr int LoopFile = 1, KitFile = 2;

    // Room for the head and dataSize bytes (whole words); the data bytes
    // are zero.
    InfoBlock_c(int type, int dataSize);
    // Room for totalSize bytes, head included, when allocate is set;
    // otherwise no buffer.
    InfoBlock_c(int type, int totalSize, bool allocate);
    virtual ~InfoBlock_c() = default;
    InfoBlock_c(const InfoBlock_c&) = delete;
    InfoBlock_c& operator=(const InfoBlock_c&) = delete;

    // Total size and type; 0 without a buffer.
    virtual int getSize() const;
    virtual int getType() const;
    // Copies getSize() - 8 bytes from src into the data area.
    virtual void setData(const void* src);
    // The data (after the head), or null.
    virtual void* getData();
    // The whole block, head first, or null.
    virtual void* getInfoBlock();

private:
    void allocate(int type, int totalSize);
    std::unique_ptr<uint32_t[]> words;
};

namespace KitFile {
// Every kit file begins with a 32-bit count of the bytes that follow.
inline constexpr int LengthBytes = 4;
// The kit parameter set's block is far below this; it bounds what a kit
// file may hold after the bank chain.
inline constexpr int KitBlockLimit = 1 << 16;
// The most bytes that follow the length word of a kit file the engine
// writes: the bank chain the framework's buffer holds, the info block and
// the kit block.
inline constexpr int MaxKitBytes = 3999999 + InfoBlock_c::HeadBytes + KitBlockLimit;
} // namespace KitFile
