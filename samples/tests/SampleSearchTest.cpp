// The sample memory's search for moved samples: the search folders and the
// order of the path tails, the Latin-1 retry, relative names, the questions
// and the file dialog of a missing sample, and the supported file types.
#include "Source/Synth/Synth.h"
#include "base/ScriptedResponder_c.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/LateResponder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>
#include <vector>

using namespace sampletest;
using W = WaveRAM2_c;
namespace fs = std::filesystem;

namespace {

class SampleSearch : public ::testing::Test {
protected:
    qdvtest::TempDir dir;
    Memory m;
    ScriptedResponder_c script;
    ScopedResponder_c use{script};
    Synth engine;

    void SetUp() override { m.ram->setSynthPtr(&engine); }
    std::string sample(const std::string& relative) {
        const std::string path = dir.file(relative);
        writeWav(path, 300, 1, 44100, sine100);
        return path;
    }
    // Whether a shown box has this text as heading or body.
    bool shown(const std::string& text) {
        const auto messages = script.messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const MessageBox_t& b) { return b.heading.find(text) != std::string::npos ||
                                                               b.text.find(text) != std::string::npos; });
    }
};

TEST_F(SampleSearch, TailsAreTriedFromTheFileNameUpBelowEachFolderInTurn) {
    const Tool::Disk::Path_c missing("/Volumes/Old/Kits/Rock/Samples/kick.wav");
    const std::string root = "Users/me/Kits";
    const char* tails[] = {"kick.wav",           "Samples/kick.wav",           "Rock/Samples/kick.wav",
                           "Kits/Rock/Samples/kick.wav", "Old/Kits/Rock/Samples/kick.wav",
                           "Volumes/Old/Kits/Rock/Samples/kick.wav"};
    m.ram->setSearchPath(Tool::Disk::Path_c(dir.file("empty")));
    m.ram->addSearchPath(Tool::Disk::Path_c(dir.file(root)));
    Tool::Disk::Path_c found;
    EXPECT_FALSE(m.ram->autoLocateSample(missing, found));
    // Placed from the longest tail down, each new copy is the one found.
    for (int k = 5; k >= 0; --k) {
        const std::string expected = sample(root + "/" + tails[k]);
        ASSERT_TRUE(m.ram->autoLocateSample(missing, found)) << tails[k];
        EXPECT_EQ(found, Tool::Disk::Path_c(expected)) << tails[k];
    }
    // An earlier folder wins over a shorter tail below a later one.
    const std::string first = sample("empty/Kits/Rock/Samples/kick.wav");
    ASSERT_TRUE(m.ram->autoLocateSample(missing, found));
    EXPECT_EQ(found, Tool::Disk::Path_c(first));
}

// A file of the missing sample's name anywhere below a search folder, down
// to the walk's depth, is found: of several, the one whose folders are most
// like the missing path's; the first in the order of names of equals.
TEST_F(SampleSearch, AFileOfTheNameBelowASearchFolderIsFoundWithinTheWalksDepth) {
    m.ram->setSearchPath(Tool::Disk::Path_c(dir.file("Library")));
    std::string deepest = "Library";
    for (int k = 0; k < W::WalkDepth; ++k)
        deepest += "/level " + std::to_string(k + 1);
    struct Case_t {
        const char* missing;
        std::vector<std::string> files;  // below the temporary folder
        int found;                       // which one, -1: none
    } const cases[] = {
        {"/Old/My Kit/kick.wav", {"Library/A/Other Kit/kick.wav", "Library/B/My Kit/kick.wav"}, 1},
        {"/Old/Kits/kick.wav", {"Library/A/Other Kit/kick.wav", "Library/B/My Kit/kick.wav"}, 0},
        {"/Old/kick.wav", {deepest + "/kick.wav"}, 0},
        {"/Old/kick.wav", {deepest + "/one more/kick.wav"}, -1},
        {"/Old/kick.aiff", {"Library/A/kick.wav"}, -1},
    };
    for (const Case_t& c : cases) {
        SCOPED_TRACE(c.missing);
        fs::remove_all(dir.file("Library"));
        fs::create_directories(dir.file("Library"));
        for (const std::string& file : c.files)
            sample(file);
        Tool::Disk::Path_c found;
        EXPECT_EQ(m.ram->autoLocateSample(Tool::Disk::Path_c(c.missing), found), c.found >= 0);
        if (c.found >= 0) {
            EXPECT_EQ(found, Tool::Disk::Path_c(dir.file(c.files[static_cast<size_t>(c.found)])));
        }
    }
}

TEST_F(SampleSearch, APathThatIsNotUtf8IsTriedAgainAsLatin1) {
    const std::string utf8 = sample("Kits/caf\xC3\xA9.wav");
    m.ram->setSearchPath(Tool::Disk::Path_c(dir.file("Kits")));
    Tool::Disk::Path_c found;
    ASSERT_TRUE(m.ram->autoLocateSample(Tool::Disk::Path_c("/Old/caf\xE9.wav"), found));
    EXPECT_EQ(found, Tool::Disk::Path_c(utf8));
}

// A path written on another system ("C:\Kits\Rock\kick.wav") that leads
// nowhere here is read as that system meant it: its tails are tried below
// the search folders. A name that holds those bytes on this disk is taken
// as it is written first.
TEST_F(SampleSearch, APathWrittenOnAnotherSystemIsSearchedAsItWasMeant) {
    m.ram->setSearchPath(Tool::Disk::Path_c(dir.file("Kits")));
    Tool::Disk::Path_c found;
    const Tool::Disk::Path_c written("C:\\Kits\\Rock\\kick.wav");
    EXPECT_FALSE(m.ram->autoLocateSample(written, found));
    const std::string below = sample("Kits/Rock/kick.wav");
    ASSERT_TRUE(m.ram->autoLocateSample(written, found));
    EXPECT_EQ(found, Tool::Disk::Path_c(below));
    const std::string beside = sample("Kits/kick.wav");
    ASSERT_TRUE(m.ram->autoLocateSample(written, found));
    EXPECT_EQ(found, Tool::Disk::Path_c(beside));
    const std::string asWritten = sample("Kits/C:\\Kits\\Rock\\kick.wav");
    ASSERT_TRUE(m.ram->autoLocateSample(written, found));
    EXPECT_EQ(found, Tool::Disk::Path_c(asWritten));
    // Loaded into a layer, which then names the file found.
    fs::remove(asWritten);
    m.load(0, 0, written);
    EXPECT_EQ(m.sample(0, 0).frames, 300);
    EXPECT_EQ(m.ram->getSampleFilename(0, 0), Tool::Disk::Path_c(beside));
    EXPECT_TRUE(script.messages().empty());
}

// With no window on the screen no question is asked (it would get its
// default answer unseen): the missing sample keeps its name in its layer,
// shows as missing, and is noted with the folders searched for the load's
// report.
TEST_F(SampleSearch, WithNoWindowAMissingSampleIsNotedAndKeptNotAsked) {
    script.showOnlyInWindows(true);
    m.ram->setSearchPath(Tool::Disk::Path_c(dir.file("Kits")));
    m.ram->addSearchPath(Tool::Disk::Path_c(dir.file("Library")));
    const std::string gone = dir.file("Away/kick.wav");
    m.load(2, 1, gone);
    EXPECT_TRUE(script.messages().empty());
    EXPECT_TRUE(script.dialogs().empty());
    EXPECT_EQ(m.sample(2, 1).frames, 0);
    EXPECT_EQ(m.ram->getSampleFilename(2, 1), Tool::Disk::Path_c(gone));
    EXPECT_EQ(m.ram->getTrouble(2, 1), WaveRAM2_c::NotFound);
    EXPECT_TRUE(m.ram->InsMissesSamples(2));
    EXPECT_TRUE(m.ram->InsNamesSamples(2));
    Kel::String_c shown;
    m.ram->getDisplay(2, W::layerPara(1, W::Filename), shown);
    EXPECT_EQ(std::string(shown), "missing: kick.wav");
    const auto notes = m.ram->takeUntoldMissing();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].slot, 2);
    EXPECT_EQ(notes[0].layer, 1);
    EXPECT_EQ(notes[0].named, Tool::Disk::Path_c(gone));
    const std::vector<Tool::Disk::Path_c> searched = {Tool::Disk::Path_c(dir.file("Kits")),
                                                      Tool::Disk::Path_c(dir.file("Library"))};
    EXPECT_EQ(notes[0].searched, searched);
    EXPECT_TRUE(m.ram->takeUntoldMissing().empty());
    // Back where it is named, it loads and shows as loaded.
    sample("Away/kick.wav");
    m.ram->loadSamples(2, 2);
    EXPECT_EQ(m.sample(2, 1).frames, 300);
    EXPECT_EQ(m.ram->getTrouble(2, 1), WaveRAM2_c::NoTrouble);
    m.ram->getDisplay(2, W::layerPara(1, W::Filename), shown);
    EXPECT_EQ(std::string(shown), "kick.wav");
}

// A file the search finds that cannot be read leaves the layer naming the
// sample as it was named, not the file found.
TEST_F(SampleSearch, AFoundFileThatCannotBeReadLeavesTheLayersName) {
    m.ram->setSearchPath(Tool::Disk::Path_c(dir.file("Kits")));
    fs::create_directories(dir.file("Kits"));
    dir.write("Kits/kick.wav", "RIFF....WAVEjunk");
    Tool::Disk::Path_c found;
    ASSERT_TRUE(m.ram->autoLocateSample(Tool::Disk::Path_c("/Gone/Kits/kick.wav"), found));
    m.ram->setFlagAskForMissing(false);
    m.load(0, 0, "/Gone/Kits/kick.wav");
    EXPECT_EQ(m.sample(0, 0).frames, 0);
    EXPECT_EQ(m.ram->getSampleFilename(0, 0), Tool::Disk::Path_c("/Gone/Kits/kick.wav"));
    EXPECT_EQ(m.ram->getTrouble(0, 0), WaveRAM2_c::NotFound);
}

// Declining to locate a file asks no more about it in the load: the other
// layers that name it (a loop's slices) stay missing unasked. Whether to
// go on asking comes when another missing file does.
TEST_F(SampleSearch, ADeclinedFileIsNotAskedAboutAgainInTheLoad) {
    const std::string gone = dir.file("Away/break.wav");
    {
        const WaveRAM2_c::Load_c load(*m.ram);
        script.pressButton("No");
        for (int slot = 51; slot < 55; ++slot)
            m.load(slot, 0, gone);
        EXPECT_EQ(script.messages().size(), 1u);
        EXPECT_TRUE(m.ram->getFlagAskForMissing());
        script.pressButton("Yes");
        script.pressButton("No");
        m.load(3, 0, dir.file("Away/other.wav"));
        ASSERT_EQ(script.messages().size(), 3u) << "another file is asked about";
        EXPECT_EQ(script.messages()[1].heading, "Sample Missing");
        EXPECT_EQ(script.messages()[2].text, dir.file("Away/other.wav") +
                                                 " not found! Do you want to manually locate this sample?");
    }
    for (int slot = 51; slot < 55; ++slot)
        EXPECT_EQ(m.ram->getSampleFilename(slot, 0), Tool::Disk::Path_c(gone));
    // The next load asks afresh.
    m.ram->setFlagAskForMissing(true);
    script.pressButton("No");
    m.load(55, 0, gone);
    EXPECT_EQ(script.messages().size(), 4u);
}

TEST_F(SampleSearch, AMissingSampleIsLoadedFromTheSearchFolders) {
    const std::string moved = sample("New/Pads/snare.wav");
    m.ram->setSearchPath(Tool::Disk::Path_c(dir.file("New")));
    m.load(3, 1, "/Gone/Pads/snare.wav");
    EXPECT_EQ(m.sample(3, 1).frames, 300);
    EXPECT_EQ(m.ram->getSampleFilename(3, 1), Tool::Disk::Path_c(moved));
    EXPECT_TRUE(script.messages().empty());
    ASSERT_EQ(m.receiver.infos.size(), 1u);
    EXPECT_EQ(m.receiver.infos[0].maxSampleRate, 44100);
}

TEST_F(SampleSearch, ARelativeNameIsFoundOnlyBelowTheSearchFolders) {
    sample("cwd/Pads/1/kick.wav");
    const std::string library = sample("library/Pads/1/kick.wav");
    const fs::path previous = fs::current_path();
    fs::current_path(dir.file("cwd"));
    m.ram->setFlagAskForMissing(false);
    m.load(0, 0, "Pads/1/kick.wav");
    EXPECT_EQ(m.sample(0, 0).frames, 0);
    EXPECT_TRUE(script.messages().empty());  // not reported as unreadable either
    m.ram->setSearchPath(Tool::Disk::Path_c(dir.file("library")));
    m.load(0, 0, "Pads/1/kick.wav");
    fs::current_path(previous);
    EXPECT_EQ(m.sample(0, 0).frames, 300);
    EXPECT_EQ(m.sample(0, 0).info.getFilename(), Tool::Disk::Path_c(library));
}

TEST_F(SampleSearch, NoThenNoSilencesLaterMissingSamplesButNotUnreadableOnes) {
    {
        const WaveRAM2_c::Load_c load(*m.ram);
        script.pressButton("No");
        m.load(0, 0, dir.file("gone1.wav"));
        EXPECT_TRUE(shown(" not found! Do you want to manually locate this sample?"));
        EXPECT_EQ(script.messages().size(), 1u) << "whether to go on was asked with none left";
        script.pressButton("No");
        m.load(0, 1, dir.file("gone2.wav"));
        EXPECT_TRUE(shown("Do you want to display this message for other missing samples?"));
        EXPECT_FALSE(m.ram->getFlagAskForMissing());
        EXPECT_EQ(script.messages().size(), 2u);
        EXPECT_TRUE(script.dialogs().empty());

        dir.write("broken.wav", "RIFF....WAVEjunk");
        m.load(0, 2, dir.file("broken.wav"));
        EXPECT_EQ(script.messages().size(), 2u) << "told when the load ends";
    }
    ASSERT_EQ(script.messages().size(), 3u);
    const MessageBox_t box = script.messages().back();
    EXPECT_EQ(box.heading, "File Error - Load failed");
    EXPECT_EQ(box.text, "This sample file could not be loaded:\n" + dir.file("broken.wav") +
                            " (slot 0 layer 3): WAV chunk header cut short\n"
                            "Each layer keeps the file's name, and plays nothing until it loads.");
    // The layers keep their names, and show why they play nothing.
    EXPECT_EQ(m.ram->getSampleFilename(0, 2), Tool::Disk::Path_c(dir.file("broken.wav")));
    Kel::String_c shown;
    m.ram->getDisplay(0, W::layerPara(2, W::Filename), shown);
    EXPECT_EQ(std::string(shown), "unreadable: broken.wav");
    m.ram->getDisplay(0, W::layerPara(1, W::Filename), shown);
    EXPECT_EQ(std::string(shown), "missing: gone2.wav");
    // Every attempt was reported.
    EXPECT_EQ(m.receiver.infos.size(), 3u);
}

// A file name holding control characters (Linux allows all but "/" and
// NUL) is shown with them escaped in every message about the sample: the
// question about a missing one, an unreadable one and one cut short.
TEST_F(SampleSearch, ControlCharactersOfASampleNameAreShownEscaped) {
    script.pressButton("No");
    const std::string name = "ki\x1B[2J\nck.wav", shownName = "ki\\x1B[2J\\x0Ack.wav";
    m.load(0, 0, dir.file(name));
    dir.write(name, "RIFF....WAVEjunk");
    m.load(0, 1, dir.file(name));
    dir.write(name, cutSampleFiles()[0].bytes);
    m.load(0, 2, dir.file(name));
    const auto messages = script.messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].text, dir.file(shownName) + " not found! Do you want to manually locate this sample?");
    EXPECT_NE(messages[1].text.find("\n" + dir.file(shownName) + " (slot 0 layer 2): "), std::string::npos)
        << messages[1].text;
    EXPECT_EQ(messages[2].heading, "File Error - Sample cut short");
    EXPECT_EQ(messages[2].text.rfind(dir.file(shownName) + " is cut short: ", 0), 0u) << messages[2].text;
}

// A sample file cut short loads the frames it holds into the layer and the
// user is told: the file, what it claims, what it holds and what plays. A
// tool that tells the kit's samples itself turns the message off.
TEST_F(SampleSearch, ASampleCutShortLoadsWhatItHoldsAndIsTold) {
    int layer = 0;
    for (const CutSampleFile& c : cutSampleFiles()) {
        SCOPED_TRACE(c.what);
        script.clear();
        dir.write(c.name, c.bytes);
        m.load(2, layer, dir.file(c.name));
        EXPECT_EQ(m.sample(2, layer).frames, c.frames);
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].heading, "File Error - Sample cut short");
        EXPECT_EQ(script.messages()[0].text, dir.file(c.name) + " is cut short: it claims " + std::to_string(c.claimed) +
                                                 " bytes of sound, but holds " + std::to_string(c.held) + ". Its " +
                                                 std::to_string(c.frames) + " frames are played.");
        ++layer;
    }
    script.clear();
    m.ram->setFlagTellCutSamples(false);
    dir.write("again.wav", cutSampleFiles()[0].bytes);
    m.load(3, 0, dir.file("again.wav"));
    EXPECT_EQ(m.sample(3, 0).frames, cutSampleFiles()[0].frames);
    EXPECT_TRUE(script.messages().empty());
}

TEST_F(SampleSearch, NoThenYesKeepsAsking) {
    const WaveRAM2_c::Load_c load(*m.ram);
    script.pressButton("No");
    m.load(0, 0, dir.file("gone1.wav"));
    EXPECT_TRUE(m.ram->getFlagAskForMissing());
    script.pressButton("Yes");
    script.pressButton("No");
    m.load(0, 1, dir.file("gone2.wav"));
    EXPECT_TRUE(m.ram->getFlagAskForMissing());
    // gone3 asks first whether to go on: No.
    script.pressButton("No");
    m.load(0, 2, dir.file("gone3.wav"));
    EXPECT_EQ(script.messages().size(), 4u) << "gone3 was asked about";
    EXPECT_EQ(script.messages().back().heading, "Sample Missing");
    EXPECT_FALSE(m.ram->getFlagAskForMissing());
}

TEST_F(SampleSearch, YesOpensTheDialogUntilAFileLoadsOrNoneIsChosen) {
    dir.write("junk.wav", "not a sample");
    const std::string chosen = sample("Elsewhere/found.wav");
    script.pressButton("Yes");
    script.chooseFile(dir.file("junk.wav"));
    script.chooseFile(chosen);
    m.load(5, 2, dir.file("Kit/missing.wav"));
    ASSERT_EQ(script.dialogs().size(), 2u);
    const FileDialogRequest_t request = script.dialogs()[0];
    EXPECT_EQ(request.mode, FileDialogRequest_t::Open);
    EXPECT_EQ(request.title, "Sample load");
    for (const char* type : {"wav", "aif", "aiff", "d4t"})
        EXPECT_NE(std::find(request.allowedTypes.begin(), request.allowedTypes.end(), type),
                  request.allowedTypes.end())
            << type;
    EXPECT_EQ(std::find(request.allowedTypes.begin(), request.allowedTypes.end(), "rex"), request.allowedTypes.end());

    EXPECT_EQ(m.sample(5, 2).frames, 300);
    EXPECT_EQ(m.ram->getSampleFilename(5, 2), Tool::Disk::Path_c(chosen));
    ASSERT_EQ(m.receiver.folders.size(), 1u);
    EXPECT_EQ(m.receiver.folders[0], Tool::Disk::Path_c(dir.file("Elsewhere")));
    EXPECT_TRUE(m.ram->getSearchPaths().empty()) << "the located folder joined the search folders";

    // Choosing nothing ends it, with the question whether to go on asking
    // when another sample is missing.
    const WaveRAM2_c::Load_c load(*m.ram);
    script.pressButton("Yes");
    script.chooseFile("");
    m.load(5, 4, dir.file("Kit/also-missing.wav"));
    script.pressButton("No");
    m.load(5, 5, dir.file("Kit/missing-too.wav"));
    EXPECT_EQ(m.sample(5, 4).frames, 0);
    EXPECT_EQ(script.messages().back().heading, "Sample Missing");
    EXPECT_FALSE(m.ram->getFlagAskForMissing());
}

// With a responder that does not wait, a load that meets missing samples
// ends at once with those layers empty; their questions come one after
// the other. A file located later is loaded into its layer then; a layer
// that took another file meanwhile is left alone, and a question that was
// ended unanswered leaves the next missing sample to be asked afresh.
TEST_F(SampleSearch, WithoutWaitingTheLoadEndsAndTheQuestionsComeOneAfterTheOther) {
    LateResponder late;
    ScopedResponder_c useLate(late);
    const std::string chosen = sample("Elsewhere/found.wav");
    m.load(3, 0, dir.file("Kit/first.wav"));
    m.load(3, 1, dir.file("Kit/second.wav"));
    EXPECT_EQ(m.sample(3, 0).frames, 0);
    EXPECT_EQ(m.sample(3, 1).frames, 0);
    ASSERT_EQ(late.asked.size(), 1u) << "the second question came before the first was answered";
    EXPECT_EQ(late.asked[0].heading, "File error");
    EXPECT_EQ(late.asked[0].text, dir.file("Kit/first.wav") + " not found! Do you want to manually locate this sample?");
    const size_t infos = m.receiver.infos.size();

    late.press(0);  // Yes: the panel
    ASSERT_EQ(late.panels.size(), 1u);
    late.choose(chosen);
    EXPECT_EQ(m.sample(3, 0).frames, 300);
    EXPECT_EQ(m.ram->getSampleFilename(3, 0), Tool::Disk::Path_c(chosen));
    EXPECT_GT(m.receiver.infos.size(), infos) << "the slot's samples were not told again";

    // The second layer's question came next; the layer takes another file
    // meanwhile: a late Yes changes nothing.
    ASSERT_EQ(late.asked.size(), 2u);
    EXPECT_EQ(late.asked[1].text, dir.file("Kit/second.wav") + " not found! Do you want to manually locate this sample?");
    const std::string other = sample("other.wav");
    m.load(3, 1, other);
    late.press(0);
    EXPECT_TRUE(late.panels.empty());
    EXPECT_EQ(m.ram->getSampleFilename(3, 1), Tool::Disk::Path_c(other));
    EXPECT_TRUE(m.ram->getFlagAskForMissing());

    // A question ended unanswered (its window closed): the next missing
    // sample is asked about.
    m.load(4, 0, dir.file("Kit/third.wav"));
    ASSERT_EQ(late.questions.size(), 1u);
    late.questions.clear();
    m.load(4, 1, dir.file("Kit/fourth.wav"));
    ASSERT_EQ(late.questions.size(), 1u);
    EXPECT_EQ(late.asked.back().text, dir.file("Kit/fourth.wav") + " not found! Do you want to manually locate this sample?");
}

// A sample waiting for its question is looked for again once the user has
// located another one: found below that folder, it loads unasked.
TEST_F(SampleSearch, ASampleWaitingIsFoundBelowAFolderLocatedMeanwhile) {
    LateResponder late;
    ScopedResponder_c useLate(late);
    const std::string first = sample("Moved/first.wav");
    sample("Moved/second.wav");
    {
        const WaveRAM2_c::Load_c load(*m.ram);
        m.load(3, 0, dir.file("Kit/first.wav"));
        m.load(3, 1, dir.file("Kit/second.wav"));
    }
    ASSERT_EQ(late.asked.size(), 1u);
    late.press(0);
    late.choose(first);
    EXPECT_EQ(m.sample(3, 0).frames, 300);
    EXPECT_EQ(m.sample(3, 1).frames, 300);
    EXPECT_EQ(m.ram->getSampleFilename(3, 1), Tool::Disk::Path_c(dir.file("Moved/second.wav")));
    EXPECT_EQ(late.asked.size(), 1u) << "the second sample was asked about";
}

TEST_F(SampleSearch, RexFilesAreRefusedUntilRexIsAvailable) {
    dir.write("loop.rx2", "REX2 data");
    m.ram->setFlagAskForMissing(false);
    m.load(0, 0, dir.file("loop.rx2"));
    EXPECT_EQ(m.sample(0, 0).frames, 0);
    EXPECT_EQ(m.ram->getSampleFilename(0, 0), Tool::Disk::Path_c(dir.file("loop.rx2")));
}

TEST(SampleTypes, SupportedExtensions) {
    WaveRAM2_c ram;
    struct Case {
        const char* ext;
        bool withoutRex, withRex;
    } const cases[] = {
        {"WAV", true, true}, {"wav", true, true}, {"Aiff", true, true}, {"aif", true, true},
        {"d4t", true, true}, {"d4u", false, false}, {"rex", false, true}, {"RX2", false, true},
        {"rcy", false, true}, {"", false, false},  {"mp3", false, false},
    };
    for (const Case& c : cases) {
        ram.setFlagRexAvailable(false);
        EXPECT_EQ(ram.isExtSupported(c.ext), c.withoutRex) << c.ext;
        ram.setFlagRexAvailable(true);
        EXPECT_EQ(ram.isExtSupported(c.ext), c.withRex) << c.ext;
    }
    ram.setFlagRexAvailable(false);
    EXPECT_EQ(ram.getSupportedFileTypes().getSource(), "wav aif aiff wav d4t");
    ram.setFlagRexAvailable(true);
    EXPECT_EQ(ram.getSupportedFileTypes().getSource(), "wav aif aiff wav d4t rex rx2 rcy");
}

} // namespace
