// The host applications the Audio Unit shell treats apart, and the version
// comparison their rules use.
#include "shells/au/KVAUHostQuirks.h"

#include <algorithm>
#include <cstddef>

namespace kvau {

namespace {

// Versions of the rules.
constexpr std::string_view LogicLastWithoutPosition = "7.0.1";
constexpr std::string_view LogicFirstWithSixteenBuses = "8.0.0";
constexpr std::string_view OlderLogicLastWithoutTransport = "6.4.1";
constexpr std::string_view OlderLogicLastWithOneBus = "6.4.3";
constexpr std::string_view GarageBandWithoutTransport = "1.0";
constexpr std::string_view GarageBandFirstWithPosition = "6.0.0";

// Lowers only ASCII A to Z; every other byte is compared as it is.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower(x) == lower(y);
           });
}

// Tries every start position in turn; an empty part matches any text, the empty text included, at
// position 0.
bool containsNoCase(std::string_view text, std::string_view part) {
    if (part.size() > text.size())
        return false;
    for (size_t at = 0; at + part.size() <= text.size(); ++at)
        if (equalNoCase(text.substr(at, part.size()), part))
            return true;
    return false;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digit run at the start of text, without its leading zeros (one zero
// kept for a run of zeros); text moves past it.
std::string_view takeNumber(std::string_view& text) {
    size_t end = 0;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    std::string_view run = text.substr(0, end);
    text.remove_prefix(end);
    // For example "007" becomes "7" and "000" becomes "0", so the length test in compareVersions
    // stays a numeric test.
    while (run.size() > 1 && run.front() == '0')
        run.remove_prefix(1);
    return run;
}

} // namespace

// Example: "6.10" against "6.9" gives 6 equal to 6, '.' equal to '.', then "10" against "9": the
// longer run wins, so the result is 1. "7.0" against "7.0.1" runs out on the left first, so the
// result is -1.
int compareVersions(std::string_view a, std::string_view b) {
    while (!a.empty() && !b.empty()) {
        if (isDigit(a.front()) && isDigit(b.front())) {
            const std::string_view x = takeNumber(a);
            const std::string_view y = takeNumber(b);
            // Without leading zeros the longer run is the larger number.
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0)
                return c < 0 ? -1 : 1;
            continue;
        }
        // A digit facing a non-digit, or two non-digits, are compared as unsigned bytes.
        if (a.front() != b.front())
            return static_cast<unsigned char>(a.front()) < static_cast<unsigned char>(b.front()) ? -1 : 1;
        a.remove_prefix(1);
        b.remove_prefix(1);
    }
    if (a.empty() && b.empty())
        return 0;
    return a.empty() ? -1 : 1;
}

// Only the first identifier branch that matches applies. The flags are only turned one way, except
// hostTransportSamplePos in the last branch, so calling this again with the same input gives the
// same flags.
void applyHostRules(const std::string_view* identifier, const std::string_view* version, HostQuirks_t& quirks) {
    if (identifier == nullptr || version == nullptr)
        return;
    const std::string_view id = *identifier;
    const std::string_view v = *version;
    if (containsNoCase(id, LogicIdentifier)) {
        if (compareVersions(v, LogicLastWithoutPosition) <= 0)
            quirks.hostTransportSamplePos = false;
        // A short version text counts as older: "8.0" against "8.0.0" is -1, so "8.0" still gets
        // twelve buses.
        if (compareVersions(v, LogicFirstWithSixteenBuses) < 0)
            quirks.hostTwelveBuses = true;
        quirks.hostName = LogicHostName;
    } else if (equalNoCase(id, OlderLogicIdentifiers[0]) || equalNoCase(id, OlderLogicIdentifiers[1])) {
        quirks.hostName = LogicHostName;
        // Turned off for every version of these two identifiers, before any version test.
        quirks.hostTransportSamplePos = false;
        // Only as much of the version as the rule's own text is long.
        auto leading = [&](std::string_view rule) { return v.substr(0, std::min(v.size(), rule.size())); };
        // The cut keeps "6.4.10" from counting as newer. Cut to "6.4.1", it compares 0 with the
        // first rule, so the transport callback goes off, and it is at most "6.4.3", so a single
        // bus is used.
        if (compareVersions(leading(OlderLogicLastWithoutTransport), OlderLogicLastWithoutTransport) <= 0)
            quirks.hostUseTransportState = false;
        if (compareVersions(leading(OlderLogicLastWithOneBus), OlderLogicLastWithOneBus) <= 0)
            quirks.hostSingleBus = true;
    } else if (equalNoCase(id, GarageBandIdentifier)) {
        // An exact match only: "1.0.1" keeps the transport callback.
        if (equalNoCase(v, GarageBandWithoutTransport))
            quirks.hostUseTransportState = false;
        // Assigned both ways. "5.1" gives false, and so does "6.0", because it is the start of
        // "6.0.0" and compares as -1.
        quirks.hostTransportSamplePos = compareVersions(v, GarageBandFirstWithPosition) >= 0;
        quirks.hostName = GarageBandHostName;
    }
}

} // namespace kvau
