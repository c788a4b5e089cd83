// Feeds the engine's three editor-side entries arbitrary work: numbered
// commands with any id, instrument and value (data null, or of the kind the
// id carries), update events with any entry and a payload of any kind with
// any fields (or none), and records of the editor-side queue with any code,
// instrument and value (pointer words null). Two engines take the input,
// one with a recording editor and one headless; the input's first bit of
// each step picks which. After every step the editor-work counter must be
// back at 0.
//
// Each step is twelve bytes: kind and engine, id, instrument, value (three
// little-endian 16-bit numbers), payload choice, and four bytes of payload
// fields.

#include "engine/EditorPayloads.h"
#include "engine/tests/EngineRig.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t StepBytes = 12;
constexpr int MaxSteps = 48;

// A payload type the engine does not know.
class ForeignPayload_c : public PSUData_i {};

struct World {
    std::string root;
    ScriptedResponder_c responder;
    std::unique_ptr<ScopedResponder_c> use;
    enginetest::RecordingEditor editor;
    std::unique_ptr<enginetest::EngineRig> withEditor;
    std::unique_ptr<enginetest::EngineRig> headless;
    std::vector<Tool::Disk::Path_c> files;

    World() {
        // Preferences, library folders and temporary files of a run of
        // their own.
        std::string pattern = "/tmp/qdvfuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        for (const char* sub : {"/config", "/data", "/tmp", "/files"})
            std::filesystem::create_directories(root + sub);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        setenv("HOME", root.c_str(), 1);
        use = std::make_unique<ScopedResponder_c>(responder);

        // A short WAV, a text file, a groove and paths that lead nowhere.
        const std::string wav = root + "/files/short.wav";
        const unsigned char header[] = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                        16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0,
                                        2, 0, 16, 0, 'd', 'a', 't', 'a', 8, 0, 0, 0, 0, 16, 0, 240, 0, 16, 0, 240};
        std::ofstream(wav, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
        std::ofstream(root + "/files/notes.txt") << "not a sample";
        files = {Tool::Disk::Path_c(wav), Tool::Disk::Path_c(root + "/files/notes.txt"),
                 Tool::Disk::Path_c(root + "/files/missing.wav"), Tool::Disk::Path_c("relative/groove.mid"),
                 Tool::Disk::Path_c()};

        withEditor = std::make_unique<enginetest::EngineRig>(VandrelLayoutVST, &editor);
        headless = std::make_unique<enginetest::EngineRig>(VandrelLayoutVST, nullptr);
    }
    ~World() {
        withEditor.reset();
        headless.reset();
        use.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    const Tool::Disk::Path_c& file(int k) const { return files[static_cast<size_t>(k) % files.size()]; }
};

World& world() {
    static World w;
    return w;
}

int16_t word(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

void command(World& w, Vandrel_c& engine, int id, int instrument, int value, const uint8_t* fields) {
    Note_c note(fields[0], fields[1]);
    Kel::String_c browser(fields[2] % 2 == 0 ? "PadSampleBrowser" : "LoopSampleBrowser");
    void* data = nullptr;
    if (fields[3] % 2 == 1) {
        if (id == 61 || id == 90)
            data = &note;
        else if (id == 132)
            data = &browser;
    }
    w.editor.padBrowserSelection.clear();
    for (int k = 0; k < fields[2] % 6; ++k)
        w.editor.padBrowserSelection.push_back(w.file(fields[0] + k));
    engine.processGUICmd(id, instrument, value, data);
}

void event(World& w, Vandrel_c& engine, int entry, int instrument, int value, int choice, const uint8_t* fields) {
    float real = 0.0f;
    static_assert(sizeof real == 4);
    __builtin_memcpy(&real, fields, 4);
    switch (choice % 12) {
    case 0:
        engine.ProductSpecificUpdate(entry, nullptr);
        return;
    case 1: {
        InstrumentSamplesInfo_c info;
        info.instrument = instrument;
        info.maxChannels = value;
        info.maxBits = fields[0];
        info.maxSampleRate = value * 100;
        info.longestLength = real;
        engine.ProductSpecificUpdate(entry, &info);
        return;
    }
    case 2: {
        SearchPathInfo_c info;
        info.folder = w.file(fields[0]).getParent();
        engine.ProductSpecificUpdate(entry, &info);
        return;
    }
    case 3: {
        GroupDeltaValue_c delta(real);
        engine.ProductSpecificUpdate(entry, &delta);
        return;
    }
    case 4: {
        DraggedFilePath_c drop;
        drop.targetEntry = instrument + 5096;
        for (int k = 0; k < fields[1] % 8; ++k)
            drop.files.push_back(w.file(fields[0] + k));
        drop.sourceName = fields[2] % 3 == 0 ? "SampleDropArea" : (fields[2] % 3 == 1 ? "CSampleDisplayQD" : "Other");
        engine.ProductSpecificUpdate(entry, &drop);
        return;
    }
    case 5: {
        GUI::SamplePreviewItem_c preview;
        preview.file = w.file(fields[0]);
        engine.ProductSpecificUpdate(entry, &preview);
        return;
    }
    case 6: {
        Tool::Search::LibrarianPadItem_c item;
        item.path = w.file(fields[0]);
        GUI::LibrarianPadEvent e(instrument, item, value);
        engine.ProductSpecificUpdate(entry, &e);
        return;
    }
    case 7: {
        Tool::Search::LibrarianLoopItem_c item;
        item.path = w.file(fields[0]);
        GUI::LibrarianLoopEvent e(instrument, item, value);
        engine.ProductSpecificUpdate(entry, &e);
        return;
    }
    case 8: {
        Tool::Search::LibrarianMidiItem_c item;
        item.path = w.file(fields[0]);
        item.name = "Groove";
        item.style = fields[1];
        item.tempo = fields[2];
        GUI::LibrarianMidiEvent e(instrument, item, value);
        engine.ProductSpecificUpdate(entry, &e);
        return;
    }
    case 9: {
        Tool::Search::LibrarianKitItem_c item;
        item.path = w.file(fields[0]);
        GUI::LibrarianKitEvent e(instrument, item, value);
        engine.ProductSpecificUpdate(entry, &e);
        return;
    }
    default: {
        ForeignPayload_c foreign;
        engine.ProductSpecificUpdate(entry, &foreign);
        return;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    for (int step = 0; step < MaxSteps && size >= StepBytes; ++step, data += StepBytes, size -= StepBytes) {
        Vandrel_c& engine = (data[0] & 0x80) != 0 ? *w.headless->engine : *w.withEditor->engine;
        const int id = word(data + 1), instrument = word(data + 3), value = word(data + 5);
        const uint8_t* fields = data + 8;
        switch ((data[0] & 0x7F) % 3) {
        case 0:
            command(w, engine, id, instrument, value, fields);
            break;
        case 1:
            event(w, engine, id, instrument, value, data[7], fields);
            break;
        default:
            engine.processGuiHoldBufferCmd(HoldData_c(static_cast<uint8_t>(id), instrument, value));
            break;
        }
        if (engine.getGuiBusy() != 0)
            __builtin_trap();
    }
    w.editor.clear();
    w.responder.clear();
    return 0;
}
