// The drum engine's parameter directory: every id against the table in
// data/directory.tsv (written out apart from the engine code), the link
// lists, the layer selectors and their pages, group types, host names,
// protected ids, the global displays and writes through controls.

#include "engine/tests/EngineRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace enginetest;

namespace {

// One line of the table.
struct Expected_t {
    // The id stays -1 until a row is parsed, so a default-built row never matches an entry's id.
    int id = -1;
    std::string name;
    bool display = false;
    // The code packs two facts the tests compare: code % 1000 is the entry's stored set, and a
    // code below 1000 means the entry follows the edited instrument. For example, 7 is set 7
    // following the instrument, while 1007 is set 7 fixed.
    int code = 0;
    int selector = 0;
    std::string part;
    // This is compared only for rows whose part resolves; rows naming no part expect -1.
    int parameter = -1;
    bool readOnly = false;
    int group = -1;
    // This is a name looked up by callbackNamed; any name it does not know stands for no callback.
    std::string callback;
};

// Each row must have exactly ten tab-separated fields. Blank lines and lines starting with '#' are
// skipped, and std::stoi throws on a number field that is not numeric.
std::vector<Expected_t> readTable() {
    std::vector<Expected_t> out;
    std::ifstream in(QDV_DIRECTORY_TABLE);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t'))
            f.push_back(field);
        // One malformed row empties the whole table, so the tests fail at their row-count check
        // instead of comparing rows shifted against the ids.
        if (f.size() != 10 || f[1].size() < 2)
            return {};
        Expected_t e;
        e.id = std::stoi(f[0]);
        // The first and last characters of the name field are dropped, and a field under two
        // characters was already refused above.
        e.name = f[1].substr(1, f[1].size() - 2);
        e.display = f[2] == "D";
        e.code = std::stoi(f[3]);
        e.selector = std::stoi(f[4]);
        e.part = f[5];
        e.parameter = std::stoi(f[6]);
        e.readOnly = f[7] == "R";
        e.group = std::stoi(f[8]);
        e.callback = f[9];
        out.push_back(e);
    }
    return out;
}

const std::vector<Expected_t>& table() {
    // The table is read once per process and shared by every test here.
    static const std::vector<Expected_t> t = readTable();
    return t;
}

// The numbers after a dotted prefix ("send.3.fx.1.2" -> 3, 1, 2).
std::vector<int> numbersIn(const std::string& name) {
    // Only pieces whose first character is a digit count, so "send.3.fx.1.2" gives 3, 1, 2, and
    // "send.eq" gives nothing.
    std::vector<int> out;
    std::stringstream parts(name);
    std::string piece;
    while (std::getline(parts, piece, '.'))
        if (!piece.empty() && std::isdigit(static_cast<unsigned char>(piece[0])))
            out.push_back(std::stoi(piece));
    return out;
}

// rfind with position 0 can only match at index 0, so this is a prefix test without scanning the
// string.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The part a name of the table stands for.
Part_c* partNamed(Vandrel_c& e, const std::string& name) {
    // Voice parts come from voice 0 and channel parts from channel 0. Indexed names take their
    // numbers from numbersIn, and n.at throws if a name with such a prefix carries too few
    // numbers.
    const std::vector<int> n = numbersIn(name);
    VandrelTone_c& v = e.getVandrelVoice(0);
    const std::map<std::string, Part_c*> fixed = {
        {"ins", &e.getInsSet()}, {"synGlo", &e.getSynGlo()}, {"synGloIns", &e.getSynGloIns()},
        {"sysGlo", &e.getSysGlo()}, {"vglo", &e.getEngineSet()}, {"kit", &e.getKitSet()},
        {"machine", &e.getMachineOptions()}, {"padMapper", &e.getPadMapper()}, {"ecs", &e.getECS()},
        {"sampleMemory", &e.getSampleMemory()}, {"groove", &e.getGroovePlayer()},
        {"voice.pitchEnv", &v.pitchEnv}, {"voice.filterEnv", &v.filterEnv}, {"voice.ampEnv", &v.ampEnv},
        {"voice.filter", &v.filter}, {"voice.drive", &v.drive}, {"voice.crusher", &v.crusher},
        {"voice.hum", &v.hum}, {"voice.kick1", &v.kick1}, {"voice.kick2", &v.kick2},
        {"voice.snare1", &v.snare1}, {"voice.snare2", &v.snare2}, {"voice.tom", &v.tom},
        {"voice.openHat", &v.openHat}, {"voice.closedHat", &v.closedHat}, {"voice.claps", &v.claps},
        {"voice.ride", &v.ride}, {"voice.plop", &v.plop}, {"voice.cymbal2", &v.cymbal2},
        {"voice.diroRaver", &v.diroRaver}, {"channel.eq", &e.getChannel(0).getEqualiser()}};
    // Exact names are tried first, so "voice.filter" never reaches the prefix checks below.
    if (auto it = fixed.find(name); it != fixed.end())
        return it->second;
    if (startsWith(name, "voice.lfo."))
        return &v.lfo[n.at(0)];
    if (startsWith(name, "channel.out."))
        return &e.getChannel(0).getOutputStage(n.at(0));
    if (startsWith(name, "channel.fx."))
        return e.getChannel(0).getEffect(n.at(0), n.at(1));
    if (startsWith(name, "loopPlayer."))
        return &e.getLoopPlayer(n.at(0));
    if (startsWith(name, "slicer."))
        return &e.getSlicer(n.at(0));
    // ".fx." is checked before the ".eq" and ".out" endings; a plain "send.N" is the unit itself.
    if (startsWith(name, "send.")) {
        VandrelFxSend_c& unit = e.getSendUnit(n.at(0));
        if (name.find(".fx.") != std::string::npos)
            return unit.getEffect(n.at(1), n.at(2));
        if (name.ends_with(".eq"))
            return &unit.getEqualiser();
        if (name.ends_with(".out"))
            return &unit.getOutputStage();
        return &unit;
    }
    // Any unknown name also lands here and expects an entry with no part.
    return nullptr;  // "-"
}

// The engine operations the table's callbacks name.
EPASCallback_t callbackNamed(const std::string& name) {
    // The casts give the same member-pointer type the entries store, so the comparison in the
    // tests is exact.
    if (name == "doGroupVolume")
        return static_cast<EPASCallback_t>(&Vandrel_c::doGroupVolume);
    if (name == "doAutoVel")
        return static_cast<EPASCallback_t>(&Vandrel_c::doAutoVel);
    return nullptr;
}

// Every field keeps its default unless getPartParaIdx fills it; found tells whether the id
// resolved at all.
struct Target_t {
    Part_c* part = nullptr;
    int parameter = -1;
    int set = -1;
    bool found = false;
};

Target_t resolve(Vandrel_c& e, int id) {
    Target_t t;
    t.found = e.getPartParaIdx(id, &t.part, &t.parameter, &t.set);
    return t;
}

// The ids in id's link list, in order.
std::vector<int> linksOf(const EPASTable_c& t, int id) {
    std::vector<int> out;
    // At most AssocSlots links are read, and the first value of -2 or below ends the list; -1 is
    // kept as an entry.
    for (int k = 0; k < EPASTable_c::AssocSlots; ++k) {
        const int other = t.getAssoc(id, k);
        if (other <= -2)
            break;
        out.push_back(other);
    }
    return out;
}

class EngineDirectory : public ::testing::Test {
protected:
    // editor is declared before rig, so it is built first and outlives rig, which is given its
    // address.
    EngineDirectory() : rig(VandrelLayoutVST, &editor) {}
    Vandrel_c& engine() { return *rig.engine; }
    // The part of every row of the table.
    std::vector<Part_c*> tableParts() {
        std::map<std::string, Part_c*> named;
        std::vector<Part_c*> out;
        for (const Expected_t& x : table()) {
            auto it = named.find(x.part);
            if (it == named.end())
                it = named.emplace(x.part, partNamed(engine(), x.part)).first;
            out.push_back(it->second);
        }
        return out;
    }

    RecordingEditor editor;
    EngineRig rig;
};

// ---------------------------------------------------------------------------
// The table

TEST_F(EngineDirectory, EveryIdMatchesTheTable) {
    const std::vector<Expected_t>& rows = table();
    // The count is checked before indexing rows by id, so a short or emptied table stops here.
    ASSERT_EQ(rows.size(), static_cast<size_t>(VandrelId::Count)) << "table " << QDV_DIRECTORY_TABLE;
    const EPASTable_c& t = engine().getEPASTable();
    ASSERT_EQ(t.getCapacity(), VandrelId::Count);
    const std::vector<Part_c*> parts = tableParts();
    for (int id = 0; id < VandrelId::Count; ++id) {
        const Expected_t& x = rows[static_cast<size_t>(id)];
        ASSERT_EQ(x.id, id);
        const EPAS_c* e = t.getEntry(id);
        SCOPED_TRACE("id " + std::to_string(id) + " \"" + x.name + "\"");
        Part_c* part = parts[static_cast<size_t>(id)];
        EXPECT_EQ(e->getId(), id);
        EXPECT_EQ(std::string(e->getName() != nullptr ? e->getName() : ""), x.name);
        EXPECT_EQ(e->isAutomatable(), x.display);
        // Splits the code as Expected_t describes, for example 1007 expects set 7 and no
        // instrument selection.
        EXPECT_EQ(e->getSet(), x.code % 1000);
        EXPECT_EQ(e->selectsInstrument(), x.code < 1000);
        EXPECT_EQ(e->getSelector(), x.selector);
        EXPECT_EQ(e->getPart(), part) << x.part;
        // An entry without a part must report parameter -1 whatever the table's parameter column
        // holds.
        EXPECT_EQ(e->getParameter(), part != nullptr ? x.parameter : -1);
        EXPECT_EQ(e->isReadOnly(), x.readOnly);
        EXPECT_EQ(e->getGroup(), x.group);
        EXPECT_TRUE(e->getCallback() == callbackNamed(x.callback)) << x.callback;
    }
}

TEST_F(EngineDirectory, LinkListsJoinTheIdsOfOneValueAndTheExplicitLinks) {
    const std::vector<Expected_t>& rows = table();
    ASSERT_EQ(rows.size(), static_cast<size_t>(VandrelId::Count));
    // Ids that show one value (part, stored instrument, parameter), in id
    // order; each joins the lists of the others, the later ids first.
    using Key = std::tuple<Part_c*, int, int>;
    // The key uses the set part of the code, so ids that differ only in instrument selection still
    // count as one value.
    std::map<Key, std::vector<int>> sameValue;
    const std::vector<Part_c*> parts = tableParts();
    for (const Expected_t& x : rows)
        if (Part_c* part = parts[static_cast<size_t>(x.id)])
            sameValue[{part, x.code % 1000, x.parameter}].push_back(x.id);
    std::vector<std::vector<int>> expected(static_cast<size_t>(VandrelId::Count));
    // A list is capped at AssocSlots, matching how many links linksOf can read back.
    auto add = [&](int id, int other) {
        if (expected[static_cast<size_t>(id)].size() < EPASTable_c::AssocSlots)
            expected[static_cast<size_t>(id)].push_back(other);
    };
    // Same-value links come first, latest id first. For ids 10, 20 and 30: 10 links 30 then 20, 20
    // links 30 then 10, and 30 links 20 then 10.
    for (const auto& [key, ids] : sameValue)
        for (auto p = ids.rbegin(); p != ids.rend(); ++p)
            for (int e : ids)
                if (e != *p)
                    add(e, *p);
    // The explicit links are appended after the same-value ones, in this order.
    add(5412, 5409);
    for (int l = 0; l < 6; ++l) {
        // For l = 1 this adds 5414→5428, 5430→5429, 5430→5432, 5431→5432, 5432→4489, 5432→5261 and
        // 5430→5283.
        add(5413 + l, 5419 + 9 * l);
        add(5421 + 9 * l, 5420 + 9 * l);
        add(5421 + 9 * l, 5423 + 9 * l);
        add(5422 + 9 * l, 5423 + 9 * l);
        add(5423 + 9 * l, 4489);
        add(5423 + 9 * l, 5261);
        add(5421 + 9 * l, 5261 + 22 * l);
    }
    add(4498, 4499);
    add(4499, 4498);

    const EPASTable_c& t = engine().getEPASTable();
    for (int id = 0; id < VandrelId::Count; ++id)
        EXPECT_EQ(linksOf(t, id), expected[static_cast<size_t>(id)]) << "id " << id;
}

TEST_F(EngineDirectory, AChangeRedrawsTheIdsOfTheSameValue) {
    // These seven ids are 22 apart, and each change of id 0 or 80 must redraw all of them plus
    // both ids.
    const std::vector<int> displays = {5239, 5261, 5283, 5305, 5327, 5349, 5371};
    for (const auto& [changed, other] : {std::pair{0, 80}, std::pair{80, 0}}) {
        editor.clear();
        engine().updateEditor(changed, false);
        // The list is sorted before comparing, because only the set of redrawn ids is checked, not
        // their order.
        std::vector<int> redrawn = editor.dirtyIds;
        std::sort(redrawn.begin(), redrawn.end());
        std::vector<int> want = displays;
        want.push_back(changed);
        want.push_back(other);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(redrawn, want) << changed;
    }
}

// ---------------------------------------------------------------------------
// Resolution

TEST_F(EngineDirectory, SelectorsPageThroughTheirParameters) {
    Vandrel_c& e = engine();
    e.setEditIns(3);
    VandrelGloIns_c& ins = e.getInsSet();

    // The selectors are read from the edited instrument's row (3), and the resolved set is that
    // instrument.
    ins.setParaVal(3, VandrelGloIns_c::pMatrixScreen, 2);
    Target_t t = resolve(e, 18);  // the first "Mod-Amount" row
    EXPECT_EQ(t.part, &ins);
    EXPECT_EQ(t.parameter, 51);
    EXPECT_EQ(t.set, 3);

    ins.setParaVal(3, VandrelGloIns_c::pVelZone, 3);
    // With velocity zone 3, layer row 0 resolves into the sample memory's layer 18, parameter 373.
    t = resolve(e, 5101);  // layer row 0, "Velo Lo"
    EXPECT_EQ(t.part, &e.getSampleMemory());
    EXPECT_EQ(t.parameter, 373);
    EXPECT_EQ(t.parameter, WaveRAM2_c::layerPara(18, WaveRAM2_c::VeloLo));

    PadMapper_c& maps = e.getPadMapper();
    maps.setParaVal(0, PadMapper_c::pActiveMap, 2);
    t = resolve(e, 5041);
    EXPECT_EQ(t.part, &maps);
    EXPECT_EQ(t.parameter, 10);
    EXPECT_EQ(t.set, 0);
    // Without an active map the pads' rows name no trigger (least of all
    // the last map's trigger of the pad before).
    maps.setParaVal(0, PadMapper_c::pActiveMap, PadMapper_c::NoMap);
    for (int p : {0, 1, 47})
        EXPECT_FALSE(resolve(e, 5041 + p).found) << p;
}

TEST_F(EngineDirectory, EverySelectorValueResolvesInsideThePartOrToNothing) {
    Vandrel_c& e = engine();
    e.setEditIns(7);
    const EPASTable_c& t = e.getEPASTable();
    struct Source_t {
        int slot;
        Part_c* part;
        int set;
        int parameter;
        int pages;  // values 0 .. pages - 1 are the selector's pages
    };
    const Source_t sources[] = {
        {1, &e.getInsSet(), 7, VandrelGloIns_c::pVelZone, 5},
        {2, &e.getInsSet(), 7, VandrelGloIns_c::pSDSample, 30},
        {3, &e.getInsSet(), 7, VandrelGloIns_c::pMatrixScreen, 3},
        {4, &e.getPadMapper(), 0, PadMapper_c::pActiveMap, 4},
    };
    int checked = 0;
    for (const Source_t& s : sources) {
        Parameter_c* source = s.part->getParaSet()->getPara(s.set, s.parameter);
        ASSERT_NE(source, nullptr);
        const int kept = source->getVal();
        // Values from -2 to 100 cover negatives, every page and far past the last page.
        for (int v = -2; v <= 100; ++v) {
            source->setValue(v);  // unchecked, as a damaged state could leave it
            for (int id = 0; id < VandrelId::Count; ++id) {
                const EPAS_c* entry = t.getEntry(id);
                if (entry->getSelector() != s.slot || entry->getPart() == nullptr)
                    continue;
                const Target_t r = resolve(e, id);
                const int count = entry->getPart()->getParaSet()->getParameterCount();
                // The expected index is the base plus value times the slot's stride. For example,
                // base 10 and stride 3 at value 2 gives 16, which must also be below the part's
                // parameter count.
                const int shifted = entry->getParameter() + v * t.getSelectorStride(s.slot);
                const bool inside = v >= 0 && v < s.pages && shifted < count;
                EXPECT_EQ(r.found, inside) << "id " << id << " value " << v;
                if (r.found) {
                    EXPECT_EQ(r.parameter, shifted);
                    EXPECT_LT(r.parameter, count);
                }
                ++checked;
            }
        }
        // The raw value is put back, so later sources resolve against an intact selector.
        source->setValue(kept);
    }
    // This proves many entries per source took part, not a loop that matched nothing.
    EXPECT_GT(checked, 100 * 100);
}

TEST_F(EngineDirectory, GroupTypes) {
    Vandrel_c& e = engine();
    EXPECT_EQ(e.getGroupType(7), 0);
    EXPECT_EQ(e.getGroupType(87), 1);
    EXPECT_EQ(e.getGroupType(4483), 1);
    for (int sendRow : {878, 983, 1192, 4190, 4415, 4545})
        EXPECT_EQ(e.getGroupType(sendRow), -1) << sendRow;
    // Ids outside 0..Count-1 report -1 rather than indexing past the table.
    EXPECT_EQ(e.getGroupType(-1), -1);
    EXPECT_EQ(e.getGroupType(VandrelId::Count), -1);
}

TEST_F(EngineDirectory, HostNamesByIndex) {
    Vandrel_c& e = engine();
    char text[64];
    // Some indexes add multiples of 5600 to an id; each expects exactly the text given.
    const std::pair<int, const char*> cases[] = {
        {2 * 5600 + 878, "Delay 0/0/0 Wet"}, {983, "Delay 2/1/0 Wet"}, {4489, "-"},     {4500, "hidden"},
        {4 * 5600 + 5575, "hidden"},          {5590, "reserved"},        {5576, "reserved"}};
    for (const auto& [index, name] : cases) {
        e.getParameterName(index, text);
        EXPECT_STREQ(text, name) << index;
    }
}

// ---------------------------------------------------------------------------
// Writes

TEST_F(EngineDirectory, PadStripRowsSelectThePadExceptItsMute) {
    Vandrel_c& e = engine();
    e.setEditIns(2);
    // A pad strip row makes its pad the edited instrument as it writes, so the tune lands in pad 5
    // and the edit moves to 5.
    e.setParameterAutomated(224, 0.75f);  // "Pad 5 Tune"
    const Parameter_c* tune = e.getInsSet().getParaSet()->getPara(5, VandrelGloIns_c::pCoarseTune);
    EXPECT_FLOAT_EQ(tune->getNormalised(), 0.75f);
    EXPECT_EQ(e.getEditIns(), 5);

    e.setEditIns(2);
    // The mute row writes pad 5's mute but leaves the edited instrument at 2.
    e.setParameterAutomated(226, 1.0f);  // "Pad 5 Mute"
    EXPECT_EQ(e.getSynGloIns().getParaVal(5, SynGloIns_c::pMute), 1);
    EXPECT_EQ(e.getEditIns(), 2);
}

TEST_F(EngineDirectory, SendUnitRowsLeaveTheEditedInstrument) {
    Vandrel_c& e = engine();
    e.setEditIns(2);
    // The delay "Wet" of unit 7, slot 0; unit 7's on switch of slot 1; its
    // equaliser's first row.
    for (const int id : {983, 4545 + 3 * 7 + 1, 4190 + 70}) {
        e.setParameterAutomated(id, 1.0f);
        EXPECT_EQ(e.getEditIns(), 2) << id;
    }
    // Resolving 983 to set 7 shows the write went to unit 7's row while the edited instrument
    // stayed.
    const Target_t t = resolve(e, 983);
    EXPECT_EQ(t.set, 7);
    EXPECT_FLOAT_EQ(t.part->getPara01(7, t.parameter), 1.0f);
}

// The ids open hands the framework: the pads' "Edited" flags and the
// preset signal refuse writes, the activity lamps, the two ids controller
// learning never takes.
TEST_F(EngineDirectory, SpecialIds) {
    Vandrel_c& e = engine();
    e.setEditIns(0);
    for (int p : {0, 5, 47}) {
        const int before = e.getSynGloIns().getParaVal(p, SynGloIns_c::pEdited);
        // Each write asks for the flag's opposite, so any accepted write would show as a change.
        e.setParameterIntern(VandrelId::PadEdited + p, before != 0 ? 0.0f : 1.0f);
        EXPECT_EQ(e.getSynGloIns().getParaVal(p, SynGloIns_c::pEdited), before) << p;
    }
    e.setParameterIntern(VandrelId::PresetsChanged, 1.0f);
    EXPECT_EQ(e.getSynGlo().getParaVal(0, SynGlo_c::pPresetsChanged), 0);

    editor.clear();
    // Showing activity on pad 9 must mark that pad's lamp id for redraw.
    e.showActivity(9);
    EXPECT_TRUE(editor.wasDirty(VandrelId::PadLamp + 9));
    const EPASTable_c& t = e.getEPASTable();
    EXPECT_EQ(t.noLearnId[0], VandrelId::ControllerOnOff);
    EXPECT_EQ(t.noLearnId[1], VandrelId::ControllerMode);
}

// A control write of a row shown in the global display writes the value
// text of every pad (pad pages), or of the slice concerned (loop pages).
TEST_F(EngineDirectory, GlobalDisplays) {
    Vandrel_c& e = engine();
    EnvAHDSR_c& amp = e.getVandrelVoice(0).ampEnv;
    SynGloIns_c& glo = e.getSynGloIns();
    auto shown = [&](int i) {
        Kel::String_c text;
        glo.getParaString(i, SynGloIns_c::pGlobalDisplay, &text);
        return std::string(text.c_str());
    };
    auto valueAndUnit = [&](int i) {
        Kel::String_c value;
        amp.getDisplay(i, EnvAHDSR_c::ParaHTime, value);
        char unit[ParaSet_c::NameBufferSize] = {};
        amp.getParaUnit(i, EnvAHDSR_c::ParaHTime, unit);
        return std::string(value.c_str()) + " " + unit;
    };
    // Every display is cleared first, so only texts written by the control write can show.
    for (int i = 0; i < Vandrel_c::Instruments; ++i)
        glo.setParaCharPtr(i, SynGloIns_c::pGlobalDisplay, "");
    // Pad 3 gets its own hold time, so its text differs from pad 5's and the per-pad check below
    // means something.
    amp.setParaVal(3, EnvAHDSR_c::ParaHTime, 120);

    e.setEditIns(5);
    e.setParameterAutomated(7, 0.5f);  // "Env Amp Hold" of pad 5
    for (int p = 0; p < Vandrel_c::Pads; ++p)
        EXPECT_EQ(shown(p), valueAndUnit(p)) << p;
    EXPECT_NE(shown(3), shown(5)) << "each pad shows its own value";
    // A pad-page write leaves slice rows such as 60 untouched.
    EXPECT_EQ(shown(60), "");

    for (int p = 0; p < Vandrel_c::Pads; ++p)
        glo.setParaCharPtr(p, SynGloIns_c::pGlobalDisplay, "");
    e.setEditIns(60);
    // With slice 60 edited, row 87 fills only slice 60's display; neighbouring slice 61 and pad 5
    // stay empty.
    e.setParameterAutomated(87, 0.25f);  // the same row of slice 60
    EXPECT_EQ(shown(60), valueAndUnit(60));
    EXPECT_EQ(shown(61), "");
    EXPECT_EQ(shown(5), "");

    // "Slice Trigger" is read only: neither the value nor a display moves.
    glo.setParaCharPtr(60, SynGloIns_c::pGlobalDisplay, "");
    const int trigger = glo.getParaVal(60, SynGloIns_c::pTrigger);
    // The written value is sent to the far end from the current trigger, so an accepted write
    // would move it.
    e.setParameterAutomated(4481, trigger > 63 ? 0.0f : 1.0f);
    EXPECT_EQ(glo.getParaVal(60, SynGloIns_c::pTrigger), trigger);
    EXPECT_EQ(shown(60), "");
}

// The loop page's slicer controls are re-pointed by storing one part: a
// resolution sees the old part or the new one.
TEST_F(EngineDirectory, RePointingAnEntryMovesItsTarget) {
    Vandrel_c& e = engine();
    EPAS_c* entry = e.getEPASTable().getEntry(VandrelId::LoopRows);  // loop 0's "On/Off"
    // Re-pointing stores one part pointer, so the next resolution sees loop player 3 and its
    // on/off parameter.
    entry->updatePartPtr(&e.getLoopPlayer(3));
    const Target_t t = resolve(e, VandrelId::LoopRows);
    EXPECT_EQ(t.part, &e.getLoopPlayer(3));
    EXPECT_EQ(t.parameter, MIDIPlayer_c::pOnOff);
}

} // namespace
