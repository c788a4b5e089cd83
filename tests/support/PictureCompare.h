#pragma once
// Two pictures of one size held against each other as the editor's page
// references are: a pixel differs by the largest difference of its red,
// green and blue levels; the pictures match while at most 0.5% of the
// pixels differ by more than 8 levels and none by more than 64. The
// difference picture shows the reference dimmed, pixels beyond 8 levels
// in yellow and those beyond 64 in red.
//
// Pixels are 32-bit values with red, green and blue in bits 16-23, 8-15
// and 0-7 (a Cairo RGB24 or opaque ARGB32 picture); the top byte is
// ignored.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace qdvtest {

struct PictureDifference {
    static constexpr int SmallLevels = 8;
    static constexpr int LargeLevels = 64;
    // The share of pixels that may differ by more than SmallLevels.
    static constexpr double SmallShare = 0.005;

    bool sameSize = false;
    int width = 0;
    int height = 0;
    size_t beyondSmall = 0;  // pixels differing by more than SmallLevels
    size_t beyondLarge = 0;  // pixels differing by more than LargeLevels
    int largest = 0;         // the largest difference of any pixel
    std::vector<uint32_t> marks;  // the difference picture

    size_t pixels() const { return size_t(width) * size_t(height); }
    bool matches() const {
        return sameSize && beyondLarge == 0 && double(beyondSmall) <= SmallShare * double(pixels());
    }
    std::string describe() const {
        if (!sameSize)
            return "the pictures differ in size";
        return std::to_string(beyondSmall) + " of " + std::to_string(pixels()) + " pixels differ by more than " +
               std::to_string(SmallLevels) + " levels (at most " +
               std::to_string(size_t(SmallShare * double(pixels()))) + " may), " + std::to_string(beyondLarge) +
               " by more than " + std::to_string(LargeLevels) + " (none may); the largest difference is " +
               std::to_string(largest);
    }
};

inline int levelDifference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {16, 8, 0})
        most = std::max(most, std::abs(int((a >> shift) & 0xFFu) - int((b >> shift) & 0xFFu)));
    return most;
}

// `seen` against `reference`, each width x height pixels row after row.
inline PictureDifference comparePictures(const uint32_t* seen, int seenWidth, int seenHeight,
                                         const uint32_t* reference, int width, int height) {
    PictureDifference d;
    d.width = width;
    d.height = height;
    d.sameSize = seen && reference && seenWidth == width && seenHeight == height && width > 0 && height > 0;
    if (!d.sameSize)
        return d;
    constexpr uint32_t Yellow = 0xFFFFE000u, Red = 0xFFFF2020u;
    d.marks.resize(d.pixels());
    for (size_t i = 0; i < d.pixels(); ++i) {
        const int difference = levelDifference(seen[i], reference[i]);
        d.largest = std::max(d.largest, difference);
        if (difference > PictureDifference::LargeLevels) {
            ++d.beyondLarge;
            d.marks[i] = Red;
        }
        if (difference > PictureDifference::SmallLevels) {
            ++d.beyondSmall;
            if (difference <= PictureDifference::LargeLevels)
                d.marks[i] = Yellow;
        } else {
            // The reference at a third of its brightness.
            const uint32_t r = reference[i];
            d.marks[i] = 0xFF000000u | ((r >> 16 & 0xFFu) / 3) << 16 | ((r >> 8 & 0xFFu) / 3) << 8 | (r & 0xFFu) / 3;
        }
    }
    return d;
}

} // namespace qdvtest
