// NRPN decoding per MIDI channel.
#include "Source/Synth/NRPN_c.h"

#include "base/OsLib_c.h"

#include <algorithm>

// Calls the reading function with its stored context when one is set; otherwise it falls back to
// the system's millisecond clock.
int64_t MsClock_t::operator()() const { return read != nullptr ? read(user) : OsLib_c::getMilliseconds(); }

NRPN_c::NRPN_c() { reset(); }

void NRPN_c::setClock(MsClock_t c) { clock = c; }

void NRPN_c::reset() {
    for (int c = 0; c < Channels; ++c) {
        high[c] = -1;
        low[c] = -1;
        addressTime[c] = -1;
        // Starts at 0, so a fine data entry before any coarse one gives just the fine value.
        dataHigh[c] = 0;
    }
}

bool NRPN_c::decode(int channel, int& controller, int& value) {
    if (channel < 0 || channel >= Channels)
        return false;
    const int c = channel;
    if (controller == ControllerNumberHigh || controller == ControllerNumberLow) {
        (controller == ControllerNumberHigh ? high : low)[c] = value;
        addressTime[c] = clock();
        return false;
    }
    if (controller == ControllerRPNHigh || controller == ControllerRPNLow) {
        high[c] = -1;
        low[c] = -1;
        addressTime[c] = -1;
        return false;
    }
    if (controller != ControllerDataEntry && controller != ControllerDataEntryFine)
        return false;
    // An address of -1 has no age limit. For example, an address stamped at 500 ms is dropped for
    // an entry at 1500 ms, since 1000 >= AddressLifeMs.
    if (addressTime[c] >= 0 && clock() - addressTime[c] >= AddressLifeMs)
        return false;
    if (high[c] < 0 || low[c] < 0)
        return false;

    // For example, high 1 and low 5 give number 133.
    const int number = static_cast<int>(std::clamp<int64_t>(int64_t{high[c]} * 128 + low[c], 0, MaxNumber));
    if (controller == ControllerDataEntry) {
        value = std::clamp(value, 0, 127);
        dataHigh[c] = value;
    } else {
        // Coarse 64 with fine 10 gives 64 * 128 + 10 = 8202.
        value = static_cast<int>(std::clamp<int64_t>(int64_t{value} + int64_t{dataHigh[c]} * 128, 0, MaxNumber));
    }
    controller = number;
    // A data entry keeps the address for further values, without a time
    // limit, until the next address arrives.
    addressTime[c] = -1;
    return true;
}
