#pragma once
// States for the unit played by qdv-auhost: the drum engine's bank chunk
// made in process as a user makes it (a chunk restored or a kit loaded,
// then edited), and the unit's state file that holds it under "vstdata".
#include "platform/au/AUTypes.h"
#include "tests/support/TempDir.h"
#include "tools/auhost/StateFile.h"
#include "tools/kit/KitEdit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace auqdvtest {

// The bank chunk of an engine of the unit's layout after make has set it up.
template <class Make>
std::vector<uint8_t> engineChunk(Make make) {
    auto engine = std::make_unique<Vandrel_c>(qdvkit::quietHost, VandrelLayoutAU);
    engine->setSampleRate(44100.0f);
    engine->setBlockSize(256);
    engine->open();
    make(*engine);
    void* data = nullptr;
    const VstInt32 size = engine->getChunk(&data, false);
    EXPECT_GT(size, 0);
    std::vector<uint8_t> chunk;
    if (size > 0)
        chunk.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    engine->close();
    return chunk;
}

// The unit's state in dir/name: the base's keys and the engine's chunk.
inline void writeUnitState(const std::string& name, const std::vector<uint8_t>& chunk, const qdvtest::TempDir& dir) {
    AURef<AUDictionary> state(AUDictionary::Create());
    const std::pair<const char*, int64_t> numbers[] = {
        {"version", 0}, {"type", fourCharCode("aumu")}, {"subtype", fourCharCode("QdV5")},
        {"manufacturer", fourCharCode("Klvr")}};
    for (const auto& [key, value] : numbers)
        state->set(key, AURef<AUNumber>(AUNumber::CreateInteger(value)).get());
    state->set("vstdata", AURef<AUData>(AUData::Create(chunk.data(), chunk.size())).get());
    const std::vector<uint8_t> bytes = auhost::writeState(*state);
    dir.write(name, std::string(bytes.begin(), bytes.end()));
}

} // namespace auqdvtest
