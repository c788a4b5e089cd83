// The groove drag source and its factory: each left press writes the groove
// into a new temporary MIDI file (read back by the groove reader as the
// same groove) and hands that one file to the window system's drag from
// the frame; no groove, no player, no file written or a drag refused leave
// nothing behind; a right press is handled and starts nothing.
#include "Source/Synth/tests/MidiFileBuilder.h"
#include "base/ScriptedResponder_c.h"
#include "editor/CDragSource.h"
#include "editor/tests/PadTestEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace editortest {
namespace {

using namespace VSTGUI;
using namespace miditest;

// time, status, channel, note, velocity
using Event = std::tuple<int, int, int, int, int>;

std::vector<Event> eventsOf(const MIDIPlayer_c& player) {
    std::vector<Event> out;
    const MIDIEventTable_c& t = player.getEvents();
    for (int i = 0; i < t.count; ++i)
        out.emplace_back(t.events[i].time, t.events[i].status, t.events[i].channel, t.events[i].data1,
                         t.events[i].data2);
    return out;
}

bool isFile(const std::string& path) {
    struct stat s {};
    return ::stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

// A groove engine with its editor open headless and the drag source of
// player 0 at (20, 30), 18 x 16; the responder records the drags.
struct DragRig {
    static constexpr CRect Place{20, 30, 38, 46};

    DragRig() {
        source = rig.editor->createDragControl(rig.main, PadLampEntry, Place.left, Place.top, Place.width(),
                                               Place.height(), 0);
    }
    void loadGroove() {
        Track drums;
        drums.on(0, 9, 36, 100).off(480, 9, 36).on(480, 9, 38, 90).off(480, 9, 38).end();
        dir.write("groove.mid", asText(midiFile(0, 480, {drums})));
        // Each event keeps its own channel when written.
        player.setParaOn(0, MIDIPlayer_c::pFlagChannelLock, false);
        player.setParaCharPtr(0, MIDIPlayer_c::pFilename, dir.file("groove.mid").c_str());
        ASSERT_GT(player.getEventCount(), 0);
    }
    CMouseEventResult pressSource(long buttons = kLButton) { return rig.driver.press(CPoint(25, 35), buttons); }

    qdvtest::TempDir dir;
    ScriptedResponder_c script;
    ScopedResponder_c use{script};
    MIDIPlayer_c player;
    PadRig rig{&player};
    CDragSource* source = nullptr;
};

TEST(DragSource, EachDragWritesTheGrooveIntoANewTemporaryMidiFile) {
    DragRig groove;
    ASSERT_NE(groove.source, nullptr);
    EXPECT_EQ(groove.source->getPlayer(), &groove.player);
    EXPECT_EQ(groove.source->getType(), CControlKx::TypeNoWheel);
    groove.loadGroove();
    groove.script.answerDrag(true);
    groove.script.answerDrag(true);
    EXPECT_EQ(groove.pressSource(), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(groove.pressSource(), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    const std::vector<DragRequest_t> drags = groove.script.drags();
    ASSERT_EQ(drags.size(), 2u);
    EXPECT_NE(drags[0].path, drags[1].path);
    const char* tmp = std::getenv("TMPDIR");
    ASSERT_NE(tmp, nullptr);
    for (const DragRequest_t& d : drags) {
        // The press point in the frame's coordinates, from the frame.
        EXPECT_EQ(d.view, groove.rig.editor->getFrame());
        EXPECT_EQ(d.point, (ViewPoint_t{25, 35}));
        const std::string name = d.path.substr(d.path.rfind('/') + 1);
        EXPECT_EQ(d.path.rfind(std::string(tmp), 0), 0u) << d.path;
        EXPECT_EQ(name.size(), std::string(CDragSource::NameTemplate).size()) << name;
        EXPECT_EQ(name.rfind("midi", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".mid") << name;
        EXPECT_NE(name, CDragSource::NameTemplate);
        // The groove reader reads the file back as the same groove.
        MIDIPlayer_c reader;
        reader.getParaSetPtr(nullptr, 1);
        reader.setParaCharPtr(0, MIDIPlayer_c::pFilename, d.path.c_str());
        EXPECT_EQ(eventsOf(reader), eventsOf(groove.player));
        EXPECT_TRUE(groove.script.messages().empty());
    }
}

TEST(DragSource, WithoutAGrooveOrAPlayerThePressIsNotHandled) {
    DragRig groove;
    EXPECT_EQ(groove.pressSource(), kMouseEventNotHandled);
    CDragSource* none = groove.rig.editor->createDragControl(groove.rig.main, PadLampEntry, 100, 30, 18, 16, 1);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getPlayer(), nullptr);
    groove.loadGroove();
    EXPECT_EQ(groove.rig.driver.press(CPoint(105, 35)), kMouseEventNotHandled);
    EXPECT_TRUE(groove.script.drags().empty());
}

TEST(DragSource, ARightPressIsHandledAndStartsNothing) {
    DragRig groove;
    groove.loadGroove();
    groove.script.answerDrag(true);
    EXPECT_EQ(groove.pressSource(kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(groove.script.drags().empty());
}

// A temporary folder that cannot take the file: no drag of a missing file.
TEST(DragSource, AFileThatCannotBeWrittenStartsNoDrag) {
    DragRig groove;
    groove.loadGroove();
    groove.script.answerDrag(true);
    const std::string tmp = std::getenv("TMPDIR");
    setenv("TMPDIR", groove.dir.file("missing/folder").c_str(), 1);
    const CMouseEventResult result = groove.pressSource();
    setenv("TMPDIR", tmp.c_str(), 1);
    EXPECT_EQ(result, kMouseEventNotHandled);
    EXPECT_TRUE(groove.script.drags().empty());
}

// A drag the window system refuses leaves no file for nobody.
TEST(DragSource, ARefusedDragTakesItsFileBack) {
    DragRig groove;
    groove.loadGroove();
    groove.script.answerDrag(false);
    EXPECT_EQ(groove.pressSource(), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    const std::vector<DragRequest_t> drags = groove.script.drags();
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_FALSE(isFile(drags[0].path));
}

} // namespace
} // namespace editortest
