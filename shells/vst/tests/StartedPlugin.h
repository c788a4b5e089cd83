#pragma once
// A deliverable started as a host starts one from a stored project: loaded,
// opened, given the rate and block size of the host's setup and the stored
// state (bank or program form), and resumed.
#include "tools/host/PluginHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vsttest {

// False, with the test failed, when the plug-in cannot be loaded or refuses
// the state.
inline bool startWithState(qdvhost::PluginHost& host, const char* plugin, const std::vector<uint8_t>& state,
                           bool program) {
    std::string error;
    if (!host.load(plugin, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    host.open();
    host.applyAudioSettings();
    if (host.setChunk(state, program) <= 0) {
        ADD_FAILURE() << "the state is refused";
        return false;
    }
    host.resume();
    return true;
}

} // namespace vsttest
