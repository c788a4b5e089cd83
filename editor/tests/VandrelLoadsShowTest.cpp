// What the window shows after loads: a host's program (preset) load, a
// bank restore into a fresh instance, a kit load and a pad file load, with
// the window open through the load and opened after it. Every control of
// every edit index shows the value the engine plays (and its text), and
// the pads' global displays show the value they name as it plays now, not
// the text they held when it was last touched. A preset lands on the pad or
// slice it was saved from, and the window shows that one.
#include "Source/Synth/ChunkChain.h"
#include "editor/CMenuSimple.h"
#include "editor/tests/ProductEditorRig.h"
#include "platform/gui/CTextEdit.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace editortest {
namespace {

using namespace VSTGUI;

// Pad 1's strip: its tune knob, level knob and global display.
constexpr int Pad = 0;
const int Tune = VandrelId::padStrip(Pad, VandrelId::PadTuneRow);
const int Level = VandrelId::padStrip(Pad, VandrelId::PadLevelRow);
constexpr int PadDisplays = 4779;  // the pads' global displays, one per pad
// "Coar.Tune" counts tenths of a semitone, "Main Vol." steps of 0.2 dB.
constexpr int TuneHalfSemitone = 5;
constexpr int LevelMinus72 = -36, LevelMinus82 = -41;

std::vector<char> chunkOf(Vandrel_c& e, bool program) {
    void* data = nullptr;
    const VstIntPtr n = e.dispatcher(effGetChunk, program ? 1 : 0, 0, &data, 0.0f);
    if (n <= 0 || data == nullptr)
        return {};
    return std::vector<char>(static_cast<char*>(data), static_cast<char*>(data) + n);
}

VstIntPtr load(Vandrel_c& e, std::vector<char>& chunk, bool program) {
    return e.dispatcher(effSetChunk, program ? 1 : 0, VstIntPtr(chunk.size()), chunk.data(), 0.0f);
}

// The text a pad's global display shows, as its control draws it.
std::string displayed(const ProductEditorRig& rig, int pad) {
    const SynthEditor_c::EditRecord& r = rig.editor->getEditRecord(PadDisplays + pad);
    if (r.control)
        return r.control->getDispText().c_str();
    if (auto* field = dynamic_cast<CTextEdit*>(r.kitControl))
        return field->getText();
    return "(no control)";
}

// The value a control shows at edit index i: an own control's display
// value of the record at i, a menu's chosen entry or a field's value.
bool shownValue(const SynthEditor_c::EditRecord& r, int i, float* value) {
    if (r.control) {
        for (int k = 0; k < r.control->getRecordCount(); ++k)
            if (r.control->getEditIdx(k) == i) {
                const float v = r.control->DispValue(k);
                *value = r.control->isInverted() ? 1.0f - v : v;
                return true;
            }
        return false;
    }
    if (auto* menu = dynamic_cast<CMenuSimple*>(r.kitControl)) {
        *value = menu->getValue();
        return true;
    }
    return false;
}

// Every control shows what the engine plays: its value (a menu within
// half an entry) and, for a field, the engine's text.
void expectEveryControlShowsTheEngine(ProductEditorRig& rig, const char* after) {
    Vandrel_c& e = rig.engine();
    int checked = 0, wrong = 0;
    for (int i = 0; i < rig.editor->getEditCount(); ++i) {
        const SynthEditor_c::EditRecord& r = rig.editor->getEditRecord(i);
        if (!r.control && !r.kitControl)
            continue;
        const int para = int(rig.editor->getParaIndex(i));
        const float engine = std::clamp(e.getParameterKx(para), 0.0f, 1.0f);
        float shown = 0.0f;
        if (shownValue(r, i, &shown)) {
            ++checked;
            const int range = e.getParaHighValue(para) - e.getParaLowValue(para);
            const float tolerance = dynamic_cast<CMenuSimple*>(r.kitControl) && range > 0 ? 0.5f / float(range) : 1e-6f;
            if (std::fabs(shown - engine) > tolerance && ++wrong <= 10)
                ADD_FAILURE() << after << ": edit index " << i << " shows " << shown << ", the engine plays " << engine;
        }
        if (auto* field = dynamic_cast<CTextEdit*>(r.kitControl)) {
            Kel::String_c text;
            e.getParaDispStr(para + e.getIdStride() * std::max(0, e.getEditIns()), text);
            if (std::string(field->getText()) != text.c_str() && ++wrong <= 10)
                ADD_FAILURE() << after << ": field " << i << " shows \"" << field->getText() << "\", the engine \""
                              << text.c_str() << "\"";
        }
    }
    EXPECT_EQ(wrong, 0) << after;
    EXPECT_GT(checked, 500) << after << ": the window shows fewer controls than its pad page holds";
}

struct LoadsShow : ::testing::Test {
    ProductEditorRig rig;
    Vandrel_c& e = rig.engine();
    void SetUp() override { ASSERT_TRUE(rig.open()); }
    void TearDown() override { rig.close(); }
    void idle() {
        for (int k = 0; k < 3; ++k)
            rig.idle();
    }
};

// As a user met it in a host: pad 1's tune up half a semitone, saved as the
// host's preset (the program form), turned back to 0, the preset loaded:
// the knob, its text and the strip's display show +0.5 as the pad plays.
// The same for the level (-7.2 dB saved, -8.2 dB before the load).
TEST_F(LoadsShow, AProgramLoadedByTheHostShowsInItsPadsStrip) {
    struct Case {
        const char* name;
        int index, saved, before;
        const char* text;
    } cases[] = {{"tune", Tune, TuneHalfSemitone, 0, "0.5 semi"}, {"level", Level, LevelMinus72, LevelMinus82, "-7.2 dB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.set(c.index, c.saved);
        EXPECT_EQ(displayed(rig, Pad), c.text);
        std::vector<char> preset = chunkOf(e, true);
        ASSERT_FALSE(preset.empty());
        rig.set(c.index, c.before);
        ASSERT_NE(displayed(rig, Pad), c.text);
        ASSERT_GT(load(e, preset, true), 0);
        idle();
        EXPECT_EQ(e.getParaVal(c.index), c.saved);
        EXPECT_EQ(displayed(rig, Pad), c.text) << "the strip's display after the load";
        expectEveryControlShowsTheEngine(rig, "a program load");
    }
}

// The window closed while the host loads the program, opened after.
TEST_F(LoadsShow, AProgramLoadedWhileTheWindowIsClosedShowsWhenItOpens) {
    rig.set(Tune, TuneHalfSemitone);
    std::vector<char> preset = chunkOf(e, true);
    rig.set(Tune, 0);
    rig.close();
    ASSERT_GT(load(e, preset, true), 0);
    ASSERT_TRUE(rig.open());
    idle();
    EXPECT_EQ(displayed(rig, Pad), "0.5 semi");
    expectEveryControlShowsTheEngine(rig, "a program load with the window closed");
}

// A kit load shows the pads' levels in their displays, each pad's level as
// the kit brings it.
TEST_F(LoadsShow, AKitLoadShowsEachPadsLevelInItsDisplay) {
    qdvtest::TempDir dir;
    for (int p = 0; p < Vandrel_c::Pads; ++p)
        e.getInsSet().setParaVal(p, VandrelGloIns_c::pMainVol, -5 * p);
    const std::string kit = dir.file("Levels.QD_V_Kit");
    ASSERT_TRUE(e.exportKit(Tool::Disk::Path_c(kit.c_str()), false, true));
    for (int p = 0; p < Vandrel_c::Pads; ++p)
        e.getInsSet().setParaVal(p, VandrelGloIns_c::pMainVol, 0);
    rig.set(Tune, 0);  // every pad's display shows its tuning
    ASSERT_EQ(displayed(rig, 7), "0.0 semi");
    ASSERT_EQ(e.importKit(Tool::Disk::Path_c(kit.c_str())), 1);
    idle();
    const struct {
        int pad;
        const char* text;
    } shown[] = {{0, "0.0 dB"}, {7, "-7.0 dB"}, {20, "-20 dB"}, {47, "-47 dB"}};
    for (const auto& s : shown)
        EXPECT_EQ(displayed(rig, s.pad), s.text) << "pad " << s.pad + 1;
    expectEveryControlShowsTheEngine(rig, "a kit load");
}

// A value the display shows, moved by another way than its control (the
// host's parameter, as a controller assignment moves it too): the display
// follows it.
TEST_F(LoadsShow, TheDisplayFollowsItsValueMovedByTheHost) {
    rig.set(Tune, TuneHalfSemitone);
    ASSERT_EQ(displayed(rig, Pad), "0.5 semi");
    const int low = e.getParaLowValue(Tune), high = e.getParaHighValue(Tune);
    e.setParameter(Tune, float(7 - low) / float(high - low));
    idle();
    EXPECT_EQ(e.getParaVal(Tune), 7);
    EXPECT_EQ(displayed(rig, Pad), "0.7 semi");
}

// A session saved after the preset load and reopened: a fresh instance
// restores the bank before its window opens, and shows +0.5 where the pad
// plays +0.5 (the stored text is what the display showed when saved).
TEST_F(LoadsShow, ASessionReopenedShowsWhatItsPadsPlay) {
    rig.set(Tune, TuneHalfSemitone);
    std::vector<char> preset = chunkOf(e, true);
    rig.set(Tune, 0);
    ASSERT_GT(load(e, preset, true), 0);
    std::vector<char> session = chunkOf(e, false);
    ASSERT_FALSE(session.empty());
    rig.close();

    ProductEditorRig reopened;
    Vandrel_c& fresh = reopened.engine();
    ASSERT_GT(load(fresh, session, false), 0);
    ASSERT_TRUE(reopened.open());
    reopened.idle();
    EXPECT_EQ(fresh.getParaVal(Tune), TuneHalfSemitone);
    EXPECT_EQ(displayed(reopened, Pad), "0.5 semi");
    expectEveryControlShowsTheEngine(reopened, "a session restore");

    // The host's automation then: the display follows the value it shows.
    const int low = fresh.getParaLowValue(Tune), high = fresh.getParaHighValue(Tune);
    fresh.setParameter(Tune, float(7 - low) / float(high - low));
    reopened.idle();
    ASSERT_EQ(fresh.getParaVal(Tune), 7);
    EXPECT_EQ(displayed(reopened, Pad), "0.7 semi");

    // Its own program load: the display shows what the program brings.
    fresh.getInsSet().setParaVal(Pad, VandrelGloIns_c::pCoarseTune, 0);
    std::vector<char> zero = chunkOf(fresh, true);
    fresh.getInsSet().setParaVal(Pad, VandrelGloIns_c::pCoarseTune, TuneHalfSemitone);
    ASSERT_GT(load(fresh, zero, true), 0);
    reopened.idle();
    EXPECT_EQ(displayed(reopened, Pad), "0.0 semi");
    reopened.close();
}

// As a user met it in a host: in a session restored (its first restore, or
// reopened), the preset saved earlier chosen again, and the host's
// automation after: every pad's display shows the value it plays, the
// window opened before or after.
TEST(LoadsShowAfterARestore, APresetAndAutomationShowInEveryPadsDisplay) {
    for (const bool openFirst : {true, false}) {
        SCOPED_TRACE(openFirst ? "the window open through the loads" : "the window opened after them");
        std::vector<char> session, preset;
        {
            ProductEditorRig saving;
            ASSERT_TRUE(saving.open());
            Vandrel_c& e = saving.engine();
            saving.set(Tune, TuneHalfSemitone);
            preset = chunkOf(e, true);
            saving.set(Tune, 0);
            session = chunkOf(e, false);
            saving.close();
        }
        ProductEditorRig reopened;
        Vandrel_c& e = reopened.engine();
        if (openFirst) {
            ASSERT_TRUE(reopened.open());
        }
        ASSERT_GT(load(e, session, false), 0);
        ASSERT_GT(load(e, preset, true), 0);
        if (!openFirst) {
            ASSERT_TRUE(reopened.open());
        }
        reopened.idle();
        ASSERT_EQ(e.getParaVal(Tune), TuneHalfSemitone);
        EXPECT_EQ(displayed(reopened, Pad), "0.5 semi");
        EXPECT_EQ(displayed(reopened, 5), "0.0 semi") << "another pad shows its own tuning";
        const int low = e.getParaLowValue(Tune), high = e.getParaHighValue(Tune);
        e.setParameter(Tune, float(7 - low) / float(high - low));
        reopened.idle();
        EXPECT_EQ(displayed(reopened, Pad), "0.7 semi");
        for (int pad = 0; pad < Vandrel_c::Pads; ++pad)
            EXPECT_FALSE(displayed(reopened, pad).empty()) << "pad " << pad + 1;
        reopened.close();
    }
}

// Two values whose texts read alike (every pad's two send amounts at their
// start): the display shows the one it showed when the session was saved,
// and follows that one after the reopen, not the other.
TEST(LoadsShowAfterARestore, ADisplayFollowsTheValueItShowedWhereAnotherReadsAlike) {
    constexpr int Send1Row = 8, Send2Row = 9;
    const int send1 = VandrelId::padStrip(Pad, Send1Row), send2 = VandrelId::padStrip(Pad, Send2Row);
    std::vector<char> session;
    {
        ProductEditorRig saving;
        ASSERT_TRUE(saving.open());
        Vandrel_c& e = saving.engine();
        saving.set(send2, e.getParaVal(send1));
        for (int pad = 0; pad < Vandrel_c::Pads; ++pad) {
            Kel::String_c one, two;
            e.getParaDispStr(VandrelId::padStrip(pad, Send1Row), one);
            e.getParaDispStr(VandrelId::padStrip(pad, Send2Row), two);
            ASSERT_EQ(std::string(one.c_str()), two.c_str()) << "pad " << pad + 1 << "'s sends read alike";
        }
        session = chunkOf(e, false);
        saving.close();
    }
    ProductEditorRig reopened;
    Vandrel_c& e = reopened.engine();
    ASSERT_GT(load(e, session, false), 0);
    ASSERT_TRUE(reopened.open());
    reopened.idle();
    const std::string before = displayed(reopened, Pad);
    const int low = e.getParaLowValue(send2), high = e.getParaHighValue(send2);
    e.setParameter(send2, float(high - 10 - low) / float(high - low));
    reopened.idle();
    ASSERT_NE(e.getParaVal(send2), e.getParaVal(send1));
    Kel::String_c moved;
    e.getParaDispStr(send2, moved);
    EXPECT_NE(displayed(reopened, Pad), before);
    EXPECT_EQ(displayed(reopened, Pad).rfind(moved.c_str(), 0), 0u)
        << displayed(reopened, Pad) << " where send 2 reads " << moved.c_str();
    reopened.close();
}

// A session of an older version, which stored the displays' texts but not
// the values they show: each display shows the value its text reads as, and
// follows it; displays whose texts read as no value show their pads' levels.
TEST(LoadsShowAfterARestore, AnOlderSessionsDisplaysFollowTheValuesTheirTextsShow) {
    std::vector<char> session;
    {
        ProductEditorRig saving;
        ASSERT_TRUE(saving.open());
        saving.set(Tune, TuneHalfSemitone);
        session = chunkOf(saving.engine(), false);
        saving.close();
    }
    // Each "SYG1" block without its last record, the entry shown: as the
    // older version wrote it; `unit` in place of "semi" in its texts.
    auto older = [&session](const char* unit) {
        std::vector<char> out;
        ChunkChain_c chain(session.data(), int(session.size()));
        ChunkBlock_t b;
        while (chain.next(b)) {
            const auto* start = reinterpret_cast<const char*>(b.start);
            if (b.id != chunkFourCC('S', 'Y', 'G', '1')) {
                out.insert(out.end(), start, start + b.size);
                continue;
            }
            std::string block(start, start + b.size - 4);
            ChunkChain_c::writeWord(reinterpret_cast<uint8_t*>(block.data()) + 4, b.size - 4);
            for (size_t at = block.find("semi"); at != std::string::npos; at = block.find("semi", at + 4))
                block.replace(at, 4, unit);
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    };
    std::vector<char> read = older("semi");
    ASSERT_EQ(read.size(), session.size() - 4 * Vandrel_c::Instruments);

    ProductEditorRig reopened;
    Vandrel_c& e = reopened.engine();
    ASSERT_GT(load(e, read, false), 0);
    ASSERT_TRUE(reopened.open());
    reopened.idle();
    EXPECT_EQ(displayed(reopened, Pad), "0.5 semi");
    char tenth[32];
    std::snprintf(tenth, sizeof tenth, "%.1f semi", e.getInsSet().getParaVal(9, VandrelGloIns_c::pCoarseTune) / 10.0);
    EXPECT_EQ(displayed(reopened, 9), tenth) << "pad 10 shows its own tuning";
    const int low = e.getParaLowValue(Tune), high = e.getParaHighValue(Tune);
    e.setParameter(Tune, float(7 - low) / float(high - low));
    reopened.idle();
    EXPECT_EQ(displayed(reopened, Pad), "0.7 semi");

    std::vector<char> unreadable = older("zzzz");
    ASSERT_GT(load(e, unreadable, false), 0);
    reopened.idle();
    for (int pad : {0, 9, 47}) {
        const std::string shown = displayed(reopened, pad);
        EXPECT_TRUE(shown.size() > 3 && shown.substr(shown.size() - 3) == " dB") << "pad " << pad + 1 << ": " << shown;
    }
    reopened.close();
}

// The host lists the instruments' names as its programs; choosing one
// shows that instrument: a pad becomes the edited pad on its kit page, a
// slice the edited slice on its loop page, and the host's current program
// follows. An auxiliary instrument, and every choice while "Allow Host to
// set program" is off, changes nothing.
TEST_F(LoadsShow, AProgramTheHostChoosesIsTheInstrumentShownAsEdited) {
    constexpr int EditedPadNumber = 4971, AllowHostProgram = 34;
    const struct {
        int program, edited, page;
    } cases[] = {{20, 20, 1}, {3, 3, 0}, {51 + 64 + 5, 51 + 64 + 5, 4}, {47, 47, 2}, {49, 47, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        char name[kVstMaxProgNameLen] = {};
        e.dispatcher(effGetProgramNameIndexed, c.program, 0, name, 0.0f);
        e.dispatcher(effSetProgram, 0, c.program, nullptr, 0.0f);
        idle();
        EXPECT_EQ(e.getEditIns(), c.edited);
        EXPECT_EQ(e.getSynGlo().getParaVal(0, SynGlo_c::pEditPage), c.page);
        EXPECT_EQ(e.dispatcher(effGetProgram, 0, 0, nullptr, 0.0f), c.edited);
        if (c.edited < Vandrel_c::Pads) {
            EXPECT_TRUE(rig.shown(VandrelFrame::PadStrips0 + c.page)) << "the pad page of the chosen pad";
            Kel::String_c shown;
            e.getParaDispStr(EditedPadNumber, shown);
            EXPECT_EQ(std::string(shown.c_str()), std::to_string(c.edited + 1));
        }
    }
    e.getSynGlo().setParaVal(0, AllowHostProgram, 0);
    e.dispatcher(effSetProgram, 0, 5, nullptr, 0.0f);
    idle();
    EXPECT_EQ(e.getEditIns(), 47);
}

// A host's preset lands on the pad or slice it was saved from, whatever the
// window shows meanwhile, and the window then shows that pad or slice: pad
// 5's preset (its level at -7.2 dB) loaded with pad 24 shown on the second
// kit page, and with a slice of loop 2 shown, reaches pad 5 alone and
// brings the first kit page with pad 5 edited; slice 3's preset of loop 2
// (its level at -7.2 dB) loaded with pad 24 shown reaches slice 3 alone and
// brings loop 2's page with slice 3 edited.
TEST_F(LoadsShow, APresetLandsOnThePadOrSliceItWasSavedFromAndTheWindowShowsIt) {
    constexpr int EditedPadNumber = 4971;
    constexpr int Loop = 1, Slice = 2, Other = 23;
    constexpr int FirstOfLoop = Vandrel_c::FirstSlice + Vandrel_c::SlicesPerLoop * Loop;
    qdvtest::TempDir dir;
    const std::string loop = sampletest::writeHits(dir.file("break.wav"), 44100, {1000, 12000, 23000, 34000});
    e.getSlicer(Loop).setParaCharPtr(0, WaveSlicer_c::pCmdLoadFilename, loop.c_str());
    ASSERT_TRUE(e.getSlicer(Loop).isLoopLoaded());
    ASSERT_GT(e.getSlicer(Loop).getSliceCount(), Slice);
    VandrelGloIns_c& set = e.getInsSet();
    // The instrument's preset with its level at -7.2 dB; the level put back.
    auto presetOf = [&](int instrument) {
        e.showInstrument(instrument);
        idle();
        const int level = set.getParaVal(instrument, VandrelGloIns_c::pMainVol);
        set.setParaVal(instrument, VandrelGloIns_c::pMainVol, LevelMinus72);
        std::vector<char> preset = chunkOf(e, true);
        set.setParaVal(instrument, VandrelGloIns_c::pMainVol, level);
        return preset;
    };
    const struct {
        const char* name;
        int saved, shownBefore, page;
    } cases[] = {
        {"pad 5, pad 24 shown", 4, Other, 0},
        {"pad 5, a slice shown", 4, FirstOfLoop + Slice + 1, 0},
        {"slice 3 of loop 2, pad 24 shown", FirstOfLoop + Slice, Other, Vandrel_c::KitPages + Loop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> preset = presetOf(c.saved);
        ASSERT_FALSE(preset.empty());
        const int before = set.getParaVal(c.shownBefore, VandrelGloIns_c::pMainVol);
        ASSERT_NE(before, LevelMinus72);
        ASSERT_NE(set.getParaVal(c.saved, VandrelGloIns_c::pMainVol), LevelMinus72);
        e.showInstrument(c.shownBefore);
        idle();
        ASSERT_EQ(e.getEditIns(), c.shownBefore);
        ASSERT_GT(load(e, preset, true), 0);
        idle();
        EXPECT_EQ(set.getParaVal(c.saved, VandrelGloIns_c::pMainVol), LevelMinus72) << "the preset missed its own";
        EXPECT_EQ(set.getParaVal(c.shownBefore, VandrelGloIns_c::pMainVol), before) << "the one shown took it";
        EXPECT_EQ(e.getEditIns(), c.saved) << "the window does not show what the preset changed";
        EXPECT_EQ(e.getSynGlo().getParaVal(0, SynGlo_c::pEditPage), c.page);
        EXPECT_EQ(e.dispatcher(effGetProgram, 0, 0, nullptr, 0.0f), c.saved);
        if (c.saved < Vandrel_c::Pads) {
            EXPECT_TRUE(rig.shown(VandrelFrame::PadStrips0 + c.page)) << "the pad page of the preset's pad";
            Kel::String_c shown;
            e.getParaDispStr(EditedPadNumber, shown);
            EXPECT_EQ(std::string(shown.c_str()), std::to_string(c.saved + 1));
        } else {
            EXPECT_TRUE(rig.shown(VandrelFrame::LoopPage0 + Loop)) << "the loop page of the preset's slice";
            EXPECT_EQ(e.getEngineSet().getParaVal(0, VandrelGlo_c::editedSlice(Loop)), Slice);
        }
        set.setParaVal(c.saved, VandrelGloIns_c::pMainVol, before);
    }
}

// The pads' and their sounds' values (the edit pages', strips' and drum
// models' entries) set at random, stored as a bank, set at random again,
// and the bank restored with the window open: every value is the stored
// one and every control shows it.
TEST_F(LoadsShow, EveryControlShowsARestoredBankWhoseValuesAllDiffer) {
    constexpr int Entries = 878;  // the pad and slice pages, strips, metadata and drum models
    auto randomise = [this](unsigned seed, std::vector<int>* written) {
        std::srand(seed);
        for (int id = 0; id < Entries; ++id) {
            const ParaType_t type = e.getParaType(id);
            if (e.getParaPtr(id) == nullptr || e.isParameterReadOnly(id) || type == ParaType_t::CharPtr ||
                type == ParaType_t::String || type == ParaType_t::FloatArray || type == ParaType_t::Sel)
                continue;
            const int low = e.getParaLowValue(id), high = e.getParaHighValue(id);
            e.setParaVal(id, low + std::rand() % (high - low + 1));
        }
        // Entries that name one value (a pad page's row and its slice
        // page's) hold the last write.
        for (int id = 0; written != nullptr && id < Entries; ++id)
            (*written)[id] = e.getParaVal(id);
    };
    std::vector<int> stored(Entries, 0);
    randomise(1, &stored);
    std::vector<char> bank = chunkOf(e, false);
    ASSERT_FALSE(bank.empty());
    randomise(2, nullptr);
    idle();
    ASSERT_GT(load(e, bank, false), 0);
    idle();
    int differing = 0;
    for (int id = 0; id < Entries; ++id)
        if (e.getParaPtr(id) != nullptr && !e.isParameterReadOnly(id) && e.getParaVal(id) != stored[id] &&
            ++differing <= 5)
            ADD_FAILURE() << "entry " << id << " plays " << e.getParaVal(id) << ", the bank holds " << stored[id];
    expectEveryControlShowsTheEngine(rig, "a bank restore");
}

} // namespace
} // namespace editortest
