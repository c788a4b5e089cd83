#pragma once
// How the kit makes a text fit a rectangle that is too narrow for it, in
// the order a reader loses least:
//   1. the font's narrow face at the same size;
//   2. a number ("-0.0740", "12.5 dB") shown with fewer decimals, rounded;
//   3. the narrow face up to MaxShrink pixels smaller, never below
//      MinFitSize (a number again with fewer decimals at each size);
//   4. any other text (a name) shortened at its end with an ellipsis, in
//      the narrow face at the size asked for, or smaller when not even one
//      character and the ellipsis fit;
//   5. where no character fits beside the ellipsis, the name's initial
//      alone (a tiny menu then still tells its choices apart).
// A number is never shortened: one that fits in no way is given in the
// narrow face at the smallest size with no decimals, and cut; a field
// narrower than an initial gets the ellipsis alone. A text of more than
// MaxFittedBytes bytes is fitted from its first MaxFittedBytes.
// The widths come from the caller, so the rule is the same for every
// drawing context.

#include "platform/gui/GuiTypes.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace VSTGUI {

// Fitting makes text at most this many pixels smaller than asked ...
inline constexpr int MaxShrink = 2;
// ... and never smaller than this.
inline constexpr int MinFitSize = 8;
// U+2026, the ellipsis, in UTF-8.
inline constexpr std::string_view Ellipsis = "\xE2\x80\xA6";
// A text longer than this many bytes is fitted from its first ones (cut at
// a character's start), which no rectangle shows whole anyway: more than a
// thousand characters, thousands of pixels even at the smallest size. A
// name or description of megabytes (a file may hold one) is then never
// measured whole, again and again, at every draw.
inline constexpr size_t MaxFittedBytes = 4096;

// A text at a size, in the narrow face or not.
struct TextLook {
    std::string text;
    int size = 0;
    bool narrow = false;
};

// The width in pixels of a text at a size and face.
using TextMeasure = std::function<CCoord(const std::string& text, int size, bool narrow)>;

// What to draw for the text in `width` pixels, asked at `size`; the text
// itself in the regular face when it fits as it is. `fits` is false when
// what is given is still too wide.
struct FittedText {
    TextLook look;
    bool fits = true;
};
FittedText fitText(const std::string& text, CCoord width, int size, const TextMeasure& measure);

// A number as a reader sees one: optional blanks, an optional sign,
// digits, optional decimals, then nothing or a unit that starts with a
// blank, a percent sign or a letter ("dB", "ms", " Hz").
struct NumberText {
    size_t digitsStart = 0;   // first digit
    size_t decimalsStart = 0; // first decimal, after the point; the end of the digits when none
    size_t decimals = 0;      // how many
    size_t end = 0;           // where the unit starts
};
std::optional<NumberText> numberText(std::string_view text);

// The number with `decimals` decimals (at most those it has), rounded half
// away from zero on its digits; a sign in front of nothing but zeros goes.
std::string withDecimals(std::string_view text, const NumberText& number, size_t decimals);

} // namespace VSTGUI
