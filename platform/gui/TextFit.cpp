// Fitting a text to a rectangle: narrow face, fewer decimals, a smaller
// size, an ellipsis.
#include "platform/gui/TextFit.h"

#include "platform/gui/Utf8Text.h"

#include <algorithm>

namespace VSTGUI {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte character
// counts once.
size_t characterCount(std::string_view text) {
    return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string withoutTrailingBlanks(std::string_view text) {
    const size_t last = text.find_last_not_of(' ');
    // A text of blanks only, or an empty one, gives an empty string.
    return std::string(last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1));
}

// The first `characters` characters without the blanks they end with,
// followed by the ellipsis.
std::string shortened(std::string_view text, size_t characters) {
    std::string out = withoutTrailingBlanks(text.substr(0, utf8PrefixBytes(text, characters)));
    out.append(Ellipsis);
    return out;
}

} // namespace

// For "12.5 dB" this gives digitsStart 0, decimalsStart 3, decimals 1 and end 4; "12." and "3/4"
// are no numbers, since what follows the digits must start a unit.
std::optional<NumberText> numberText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    NumberText n;
    n.digitsStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    if (i == n.digitsStart)
        return std::nullopt;
    n.decimalsStart = i;
    // A point counts only with a digit after it; otherwise decimalsStart stays at the end of the
    // digits.
    if (i + 1 < text.size() && text[i] == '.' && isDigit(text[i + 1])) {
        n.decimalsStart = ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        n.decimals = i - n.decimalsStart;
    }
    n.end = i;
    if (i < text.size() && !(text[i] == ' ' || text[i] == '%' || isLetter(text[i])))
        return std::nullopt;
    return n;
}

std::string withDecimals(std::string_view text, const NumberText& n, size_t decimals) {
    if (decimals >= n.decimals)
        return std::string(text);
    const size_t integerEnd = n.decimals > 0 ? n.decimalsStart - 1 : n.decimalsStart;
    std::string digits(text.substr(n.digitsStart, integerEnd - n.digitsStart));
    digits += text.substr(n.decimalsStart, decimals);
    // The first dropped decimal decides the rounding, and a carry runs left through nines: "9.96"
    // to one decimal gives digits "99", the 6 carries them to "100", printed as "10.0".
    if (text[n.decimalsStart + decimals] >= '5') {
        size_t k = digits.size();
        while (k > 0 && digits[k - 1] == '9')
            digits[--k] = '0';
        if (k == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[k - 1];
    }
    std::string prefix(text.substr(0, n.digitsStart));
    // "-0.04" with no decimals rounds to digits "0", so the minus goes and "0" is left.
    if (digits.find_first_not_of('0') == std::string::npos && !prefix.empty() &&
        (prefix.back() == '-' || prefix.back() == '+'))
        prefix.pop_back();
    std::string out = prefix;
    // The integer part is all but the last `decimals` digits, one digit longer after a carry to a
    // new leading 1.
    out.append(digits, 0, digits.size() - decimals);
    if (decimals > 0) {
        out.push_back('.');
        out.append(digits, digits.size() - decimals, decimals);
    }
    out.append(text.substr(n.end));
    return out;
}

FittedText fitText(const std::string& asked, CCoord width, int size, const TextMeasure& measure) {
    auto fits = [&](const std::string& t, int s, bool narrow) { return measure(t, s, narrow) <= width; };
    // An empty text, or one that fits as it is, is returned unchanged in the regular face.
    if (asked.empty() || fits(asked, size, false))
        return {{asked, size, false}, true};
    const std::string text = withoutTrailingBlanks(asked);
    if (fits(text, size, false))
        return {{text, size, false}, true};
    // At size 12 the smallest is 10; at 9 it is 8; a size already below MinFitSize, such as 6, is
    // not shrunk.
    const int smallest = std::max(std::min(size, MinFitSize), size - MaxShrink);
    const std::optional<NumberText> number = numberText(text);

    for (int s = size; s >= smallest; --s) {
        if (!number) {
            if (fits(text, s, true))
                return {{text, s, true}, true};
            continue;
        }
        // Counting down from decimals+1 tries all decimals first, then fewer, before a smaller
        // size.
        for (size_t d = number->decimals + 1; d-- > 0;) {
            std::string t = withDecimals(text, *number, d);
            if (fits(t, s, true))
                return {{std::move(t), s, true}, true};
        }
    }
    // A number is never cut with an ellipsis; it comes back too wide.
    if (number)
        return {{withDecimals(text, *number, 0), smallest, true}, false};

    // The most characters before the ellipsis that fit: widths grow with
    // the characters kept.
    const size_t total = characterCount(text);
    for (int s = size; s >= smallest; --s) {
        // The whole text has failed in the narrow face at every size, so high can start at total
        // without being measured.
        size_t low = 0, high = total;  // low characters fit (0: none tried), high do not
        while (high - low > 1) {
            const size_t middle = (low + high) / 2;
            if (fits(shortened(text, middle), s, true))
                low = middle;
            else
                high = middle;
        }
        if (low > 0)
            return {{shortened(text, low), s, true}, true};
    }
    // Its initial, which still tells choices apart.
    const std::string initial = text.substr(0, utf8PrefixBytes(text, 1));
    for (int s = size; s >= smallest; --s)
        if (fits(initial, s, true))
            return {{initial, s, true}, true};
    // The ellipsis alone, whose fits answer tells whether even that is narrow enough.
    const std::string alone(Ellipsis);
    return {{alone, smallest, true}, fits(alone, smallest, true)};
}

} // namespace VSTGUI
