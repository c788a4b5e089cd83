// What the plug-in tells while no editor window is on the screen, as a
// host starts it and restores its state: kept, and shown once a window is,
// in one box, once. The engine as the VST deliverables make it, its editor
// driven headless; the responder stands for a user whose windows come and
// go (it shows a box only while a window is on the screen). A bank state cut
// in half, given before the editor opens, is refused and shown by the
// instance's window when it opens, not by another instance's; what is of the
// whole machine (a preferences line that cannot be read, a damaged
// start-up kit) by the first window, once however many instances tell it;
// an instance that goes before its window opens takes its message along.
#include "engine/tests/RexSeen.h"
#include "base/OsLib_c.h"
#include "base/Preferences_c.h"
#include "base/Responder_c.h"
#include "base/ToldOnMachine.h"
#include "base/WriteFailure.h"
#include "editor/tests/ProductEditorRig.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using editortest::ProductEditorRig;

const void* ownerOf(Vandrel_c& engine) { return static_cast<const void*>(static_cast<Synth*>(&engine)); }

// The engine's bank state as a host takes it.
std::vector<uint8_t> bankOf(Vandrel_c& engine) {
    void* data = nullptr;
    const VstInt32 size = engine.getChunk(&data, false);
    return size > 0 ? std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size)
                    : std::vector<uint8_t>();
}

// The host hands the state over, as at a session's restore.
VstIntPtr restore(Vandrel_c& engine, std::vector<uint8_t> bytes) {
    return engine.dispatcher(effSetChunk, 0, static_cast<VstIntPtr>(bytes.size()), bytes.data(), 0.0f);
}

std::vector<uint8_t> cutInHalf(const std::vector<uint8_t>& bank) {
    return std::vector<uint8_t>(bank.begin(), bank.begin() + static_cast<long>(bank.size() / 2));
}

class VandrelTold : public testing::Test {
protected:
    void SetUp() override {
        WriteFailure::forgetTold();
        Responder_c::takeKeptMessages();
        // Not a fresh machine without the REX library, whose message every
        // start would tell.
        enginetest::rexMessageSeen();
    }
    void TearDown() override { Responder_c::takeKeptMessages(); }
    // The responder in use (the last rig's): shows boxes only while a
    // window is on the screen.
    static ScriptedResponder_c& windowed(ProductEditorRig& rig) {
        rig.rig.responder.showOnlyInWindows(true);
        rig.rig.responder.clear();
        return rig.rig.responder;
    }
};

TEST_F(VandrelTold, ABankCutInHalfBeforeTheEditorOpensIsShownInItsWindowOnce) {
    ProductEditorRig rig;
    ScriptedResponder_c& user = windowed(rig);
    Vandrel_c& e = rig.engine();
    const std::vector<uint8_t> bank = bankOf(e);
    ASSERT_FALSE(bank.empty());

    testing::internal::CaptureStderr();
    EXPECT_EQ(restore(e, cutInHalf(bank)), 0) << "the host is told the state was not taken";
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("[Kelvara] Saved Sound Load Error: The sound saved in this project for this QDV could not "
                        "be loaded: the saved state is damaged."),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("(damaged chunk: breaks off at byte "), std::string::npos) << said;
    EXPECT_TRUE(user.messages().empty()) << "shown with no window on the screen";

    // The host's window that holds the editor names the track.
    user.setWindowTitle(ownerOf(e), "Drums: QDV (by Kelvara) [LXVST]");
    ASSERT_TRUE(rig.open());
    EXPECT_TRUE(user.messages().empty()) << "shown before the window was drawn";
    rig.idle();
    const std::vector<MessageBox_t> shown = user.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].heading, "Saved Sound Load Error");
    EXPECT_EQ(shown[0].text.rfind("The sound saved in this project for this QDV in the window \"Drums: QDV (by "
                                  "Kelvara) [LXVST]\" could not be loaded: the saved state is damaged.\n",
                                  0),
              0u)
        << shown[0].text;
    EXPECT_NE(shown[0].text.find("\n\n(damaged chunk: breaks off at byte "), std::string::npos) << shown[0].text;
    EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(shown[0].owner, ownerOf(e)) << "tied to the instance's window";
    // The window opened and drawn is no change: the host's save still gets
    // the state it gave.
    rig.idle();
    EXPECT_TRUE(bankOf(e) == cutInHalf(bank));

    // Once: not at the next idle, nor in the next window.
    rig.idle();
    rig.close();
    ASSERT_TRUE(rig.open());
    rig.idle();
    EXPECT_EQ(user.messages().size(), 1u);

    // Told while the window is on the screen: shown at once.
    EXPECT_EQ(restore(e, cutInHalf(bank)), 0);
    EXPECT_EQ(user.messages().size(), 2u);
    rig.close();
}

// Two instances: the first's state is refused, and a preferences line that
// cannot be read is met, before any window; the second's window shows the
// line (a fact of the machine) and not the first's refusal, which waits for
// the first's own window. Several messages kept for one window come in one
// box.
TEST_F(VandrelTold, AnInstancesMessageWaitsForItsOwnWindowAndTheMachinesForTheFirst) {
    ProductEditorRig first, second;
    ScriptedResponder_c& user = windowed(second);
    Vandrel_c& drums = first.engine();
    const std::vector<uint8_t> bank = bankOf(drums);
    EXPECT_EQ(restore(drums, cutInHalf(bank)), 0);
    // A program state (the edited pad's) refused too: a second message of
    // the first instance.
    void* program = nullptr;
    const VstInt32 programSize = drums.getChunk(&program, true);
    ASSERT_GT(programSize, 8);
    std::vector<uint8_t> cutProgram(static_cast<uint8_t*>(program),
                                    static_cast<uint8_t*>(program) + programSize / 2);
    EXPECT_EQ(drums.dispatcher(effSetChunk, 1, static_cast<VstIntPtr>(cutProgram.size()), cutProgram.data(), 0.0f),
              0);

    const std::string prefs = Preferences_c::shared().filePath();
    const std::string line = "i QDVHandEdit eleven";
    std::ofstream(prefs, std::ios::app) << line << "\n";
    int value = 0;
    OsLib_c::recallLong("QDVMidiPad", &value);
    EXPECT_TRUE(user.messages().empty());

    ASSERT_TRUE(second.open());
    second.idle();
    std::vector<MessageBox_t> shown = user.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].heading, "Preferences");
    EXPECT_NE(shown[0].text.find(line), std::string::npos) << shown[0].text;
    EXPECT_EQ(shown[0].owner, ownerOf(second.engine()));

    ASSERT_TRUE(first.open());
    first.idle();
    shown = user.messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].heading, "Kelvara QDV Error Messages");
    EXPECT_EQ(shown[1].text.rfind("Saved Sound Load Error\nThe sound saved in this project for this QDV could not be "
                                  "loaded: the saved state is damaged.",
                                  0),
              0u)
        << shown[1].text;
    EXPECT_NE(shown[1].text.find("\n\nKelvara Load Error\n"), std::string::npos) << shown[1].text;
    EXPECT_EQ(shown[1].text.find("Preferences"), std::string::npos) << "the machine's fact shown twice";
    EXPECT_EQ(shown[1].owner, ownerOf(drums));
    first.idle();
    second.idle();
    EXPECT_EQ(user.messages().size(), 2u);
    first.close();
    second.close();

    // The line stays in the file as the user wrote it.
    std::ifstream in(prefs);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(line + "\n"), std::string::npos);
    Preferences_c::shared().remove("QDVHandEdit");
}

// An instance removed before its window ever opened: what was kept for it
// goes with it; the next instance's window shows none of it.
TEST_F(VandrelTold, AnInstanceThatGoesTakesItsKeptMessagesAlong) {
    auto gone = std::make_unique<ProductEditorRig>();
    windowed(*gone);
    EXPECT_EQ(restore(gone->engine(), cutInHalf(bankOf(gone->engine()))), 0);
    gone.reset();
    EXPECT_TRUE(Responder_c::takeKeptMessages().empty()) << "kept for an instance that is gone";
    ProductEditorRig next;
    ScriptedResponder_c& user = windowed(next);
    ASSERT_TRUE(next.open());
    next.idle();
    EXPECT_TRUE(user.messages().empty());
    next.close();
}

// A start-up kit that cannot be read (its file cut in half): every instance
// starts with empty pads and tells it; the first window shows it, once.
TEST_F(VandrelTold, ADamagedStartUpKitIsShownByTheFirstWindowOnce) {
    ProductEditorRig first(false), second(false);
    ScriptedResponder_c& user = windowed(second);
    const std::filesystem::path kits = first.engine().getKitFolder().c_str();
    std::filesystem::create_directories(kits);
    for (const auto& entry : std::filesystem::directory_iterator(kits))
        std::filesystem::remove_all(entry.path());
    std::ifstream factory(std::string(editortest::resourceFolder()) + "/QDV Factory Kit.QD_V_Kit", std::ios::binary);
    const std::string kit((std::istreambuf_iterator<char>(factory)), std::istreambuf_iterator<char>());
    ASSERT_GT(kit.size(), 1000u);
    // In the factory kit's place: the start-up kit whether the machine's
    // settings name it or the first kit of the folder is taken.
    const std::filesystem::path damaged = kits / "QDV Factory Kit.QD_V_Kit";
    std::ofstream(damaged, std::ios::binary) << kit.substr(0, kit.size() / 2);

    first.openEngine();
    second.openEngine();
    EXPECT_TRUE(user.messages().empty());
    ASSERT_TRUE(first.open());
    first.idle();
    ASSERT_TRUE(second.open());
    second.idle();
    first.idle();
    // One box: the start-up kit's refusal, once (beside what the library's
    // scan found of the same file, where this process scanned).
    const std::vector<MessageBox_t> shown = user.messages();
    ASSERT_EQ(shown.size(), 1u);
    const std::string whole = shown[0].heading + "\n" + shown[0].text;
    const std::string refusal =
        "Kelvara QDV Error loading kit\nThis file is no kit the instrument can read:\n" + damaged.string() + "\n";
    const size_t at = whole.find(refusal);
    EXPECT_NE(at, std::string::npos) << whole;
    EXPECT_EQ(whole.find(refusal, at + 1), std::string::npos) << "told twice: " << whole;
    EXPECT_EQ(shown[0].owner, ownerOf(first.engine()));
    first.close();
    second.close();
    std::filesystem::remove(damaged);
}

} // namespace
