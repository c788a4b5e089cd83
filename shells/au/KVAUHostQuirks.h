#pragma once
// What the Audio Unit shell knows of the host applications that need
// handling of their own, found from the host's bundle identifier and short
// version: four quirk flags and the host name the engine is told.
//
//   A hostSingleBus           one output bus carries all channels
//   B hostUseTransportState   the host's transport-state callback may be asked
//   C hostTransportSamplePos  the sample position comes from that callback;
//                             when off, the unit renders skipped host time
//                             itself
//   D hostTwelveBuses         12 output buses instead of 16
//
// The rules (applied over the flags as they are, so a host they do not name
// changes nothing): older Logic releases up to 6.4.3 get one bus (A); older
// Logic releases up to 6.4.1 and GarageBand "1.0" never ask the transport
// callback (B off); older Logic releases, Logic up to 7.0.1 and GarageBand
// before 6.0.0 give no sample position (C off); Logic before 8.0.0 gets 12
// buses (D).

#include <string_view>

namespace kvau {

// Bundle identifiers: the current Logic application's (found anywhere in the
// host's identifier), the two older Logic releases' and GarageBand's (the
// whole identifier); all compared without regard to case.
inline constexpr std::string_view LogicIdentifier = "com.apple.logic";
inline constexpr std::string_view OlderLogicIdentifiers[2] = {"de.emagic.logic", "de.emagic.logicplatinum"};
inline constexpr std::string_view GarageBandIdentifier = "com.apple.garageband";

// The host names the engine's own host detection reads.
inline constexpr std::string_view DefaultHostName = "AudioUnit";
inline constexpr std::string_view LogicHostName = "Logic";
inline constexpr std::string_view GarageBandHostName = "GarageBand";

struct HostQuirks_t {
    bool hostSingleBus = false;
    bool hostUseTransportState = true;
    bool hostTransportSamplePos = true;
    bool hostTwelveBuses = false;
    std::string_view hostName = DefaultHostName;
};

// Compares two version texts: runs of digits as numbers (leading zeros do not
// count), every other character as itself; a text that is the start of the
// other is the lesser. -1, 0 or 1.
int compareVersions(std::string_view a, std::string_view b);

// Applies the rules for a host of this identifier and short version to the
// flags. A host that does not tell either one changes nothing.
void applyHostRules(const std::string_view* identifier, const std::string_view* version, HostQuirks_t& quirks);

} // namespace kvau
