// The factory kit's pads and its writer: an engine made in process with
// its preferences and data in a scratch folder, the pads set as an edit
// sets them, and the engine's own kit export.
#include "tools/kit/FactoryKit.h"

#include "dsp/TqToms_c.h"
#include "engine/KitGlo_c.h"
#include "engine/VandrelGloIns_c.h"
#include "engine/Vandrel_c.h"
#include "tools/kit/KitFolder.h"
#include "tools/kit/KitEdit.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace qdvkit {

namespace {

// Library sound types ("Type" of a pad).
enum SoundType : int {
    Other = 0, Kick, Snare, ClosedHat, OpenHat, Clap, RideCymbal, Crash, Tom, Bell, Rimshot, Claves, Fx, Latin, Plop
};

// Points the engine's preferences and data folder at a scratch folder for
// the generator's run, so the build never touches the user's own, and
// restores the environment and the working folder afterwards.
class ScratchHome {
public:
    ScratchHome() {
        char pattern[] = "/tmp/qdv-factory-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        folder = pattern;
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const char* was = std::getenv(name);
            saved.push_back({name, was != nullptr, was != nullptr ? was : ""});
            ::setenv(name, folder.c_str(), 1);
        }
        std::error_code ec;
        workingFolder = std::filesystem::current_path(ec);
    }
    ~ScratchHome() {
        for (const auto& v : saved) {
            if (v.set)
                ::setenv(v.name, v.value.c_str(), 1);
            else
                ::unsetenv(v.name);
        }
        std::error_code ec;
        if (!workingFolder.empty())
            std::filesystem::current_path(workingFolder, ec);
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;
    bool ok() const { return !folder.empty(); }

private:
    struct Saved {
        const char* name;
        bool set;
        std::string value;
    };
    std::string folder;
    std::vector<Saved> saved;
    std::filesystem::path workingFolder;
};

} // namespace

const std::vector<FactoryPad>& factoryPads() {
    // Toms rise with their note (their base frequency), congas, bongos and
    // timbales sit above them; cymbals and hats pan apart. The levels make
    // a balanced kit that never clips: each pad alone at full velocity
    // peaks near -6 dBFS (the kicks), -7 to -9 (the snares), -9 to -10
    // (the toms) and -8.5 to -12 (cymbals, hats and percussion; the noisy
    // ones, the open hat and triangle, vary most from hit to hit), so a
    // groove of kick, snare, hats and a crash at full velocity stays below
    // -1 dBFS and the kick sounds above the hats at any velocity.
    static const std::vector<FactoryPad> pads = {
        {35, "Acoustic Kick", "Kick 1", 0, Kick, 0, -6.0},
        {36, "Kick", "Kick 2", 0, Kick, 0, -6.0},
        {37, "Side Stick", "Plop", 12, Rimshot, 0, -9.6},
        {38, "Snare", "Snare 2", 0, Snare, 0, -11.2},
        {39, "Hand Clap", "Claps", 0, Clap, 10, -11.0},
        {40, "Electric Snare", "Snare 1", 0, Snare, 0, -11.2},
        {41, "Low Floor Tom", "Tom", 0, Tom, -40, -11.0, 70},
        {42, "Closed Hat", "Closed Hat", 0, ClosedHat, 25, -20.0},
        {43, "High Floor Tom", "Tom", 0, Tom, -30, -11.2, 80},
        {44, "Pedal Hat", "Closed Hat", -3, ClosedHat, 25, -20.0},
        {45, "Low Tom", "Tom", 0, Tom, -15, -10.2, 92},
        {46, "Open Hat", "Open Hat", 0, OpenHat, 25, -18.4},
        {47, "Low-Mid Tom", "Tom", 0, Tom, 0, -9.4, 104},
        {48, "High-Mid Tom", "Tom", 0, Tom, 15, -11.0, 117},
        {49, "Crash", "Cymbal 2", 0, Crash, -30, -9.6},
        {50, "High Tom", "Tom", 0, Tom, 30, -11.2, 132},
        {51, "Ride", "Ride Cymb.", 0, RideCymbal, 30, -17.2},
        {52, "China", "Cymbal 2", 3, Crash, -40, -9.4},
        {53, "Ride Bell", "Ride Cymb.", 5, Bell, 30, -16.8},
        {54, "Tambourine", "Closed Hat", 7, Latin, 20, -19.8},
        {55, "Splash", "Cymbal 2", 7, Crash, -20, -9.6},
        {56, "Cowbell", "Plop", 5, Bell, 10, -11.0},
        {57, "Crash 2", "Cymbal 2", -2, Crash, 40, -9.6},
        {58, "Vibraslap", "Claps", 7, Fx, 20, -13.2},
        {59, "Ride 2", "Ride Cymb.", -2, RideCymbal, 35, -17.2},
        {60, "High Bongo", "Tom", 0, Latin, 20, -13.0, 300},
        {61, "Low Bongo", "Tom", 0, Latin, 10, -11.2, 240},
        {62, "Mute Conga", "Tom", 0, Latin, -10, -11.8, 200},
        {63, "Open Conga", "Tom", 0, Latin, -15, -11.6, 210},
        {64, "Low Conga", "Tom", 0, Latin, -20, -11.4, 165},
        {65, "High Timbale", "Tom", 0, Latin, 25, -12.2, 260},
        {66, "Low Timbale", "Tom", 0, Latin, 15, -11.6, 190},
        {67, "High Agogo", "Plop", 14, Bell, 30, -11.8},
        {68, "Low Agogo", "Plop", 9, Bell, 20, -11.6},
        {69, "Cabasa", "Closed Hat", 4, Latin, -25, -20.0},
        {70, "Maracas", "Closed Hat", 9, Latin, 25, -19.8},
        {71, "Short Whistle", "Plop", 19, Fx, 0, -11.2},
        {72, "Long Whistle", "Plop", 17, Fx, 0, -11.2},
        {73, "Short Guiro", "Claps", 3, Latin, -10, -12.8},
        {74, "Long Guiro", "Claps", -3, Latin, -10, -12.2},
        {75, "Claves", "Plop", 16, Claves, 15, -11.2},
        {76, "High Wood Block", "Plop", 12, Claves, 20, -11.6},
        {77, "Low Wood Block", "Plop", 7, Claves, 10, -10.6},
        {78, "Mute Cuica", "Plop", 3, Latin, -20, -11.4},
        {79, "Open Cuica", "Plop", 0, Latin, -20, -11.4},
        {80, "Mute Triangle", "Closed Hat", 12, Bell, 35, -20.2},
        {81, "Open Triangle", "Open Hat", 12, Bell, 35, -18.6},
        {82, "Shaker", "Closed Hat", 5, Latin, -30, -19.8},
    };
    return pads;
}

bool writeFactoryKit(const std::string& folder, std::string* error) {
    ScratchHome home;
    if (!home.ok())
        return fail(error, "no scratch folder for the engine's preferences");
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
    if (ec)
        return fail(error, "cannot enter " + folder + ": " + ec.message());

    auto engine = std::make_unique<Vandrel_c>(quietHost, VandrelLayoutVST);
    engine->setSampleRate(44100.0f);
    engine->setBlockSize(256);
    engine->open();
    VandrelGloIns_c& set = engine->getInsSet();
    SynGloIns_c& channelSet = engine->getSynGloIns();
    const std::vector<FactoryPad>& pads = factoryPads();
    for (size_t p = 0; p < pads.size() && p < static_cast<size_t>(Vandrel_c::Pads); ++p) {
        const FactoryPad& pad = pads[p];
        const int i = static_cast<int>(p);
        const int generator = generatorOfModel(pad.model);
        if (generator < 0)
            return fail(error, std::string("no drum model ") + pad.model);
        edit(*engine, channelSet, i, SynGloIns_c::pTrigger, pad.note);
        edit(*engine, set, i, VandrelGloIns_c::pGen0Type, generator);
        edit(*engine, set, i, VandrelGloIns_c::pCoarseTune, pad.tune);
        edit(*engine, set, i, VandrelGloIns_c::pPanorama, pad.pan);
        edit(*engine, set, i, VandrelGloIns_c::pMainVol, static_cast<int>(std::lround(pad.volume / kPadLevelStepDb)));
        edit(*engine, set, i, VandrelGloIns_c::pType, pad.soundType);
        if (pad.toneHz > 0) {
            TqToms_c& tom = engine->getVandrelVoice(0).tom;
            edit(*engine, tom, i, TqToms_c::BaseFreq, pad.toneHz);
        }
        engine->setInsPrgName(i, pad.name);
    }
    KitGlo_c& kit = engine->getKitSet();
    kit.setParaString(0, KitGlo_c::pKitName, kFactoryKitName);
    kit.setParaVal(0, KitGlo_c::pType, KitGlo_c::KitSynthesized);
    if (!engine->exportKit(Tool::Disk::Path_c(kFactoryKitFile), false, true))
        return fail(error, std::string("the engine could not write ") + kFactoryKitFile);
    return true;
}

} // namespace qdvkit
