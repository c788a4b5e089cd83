// The product editor in a real X window taking sample files from another
// program over XDND (qdv-xdnd-peer, our own XDND source): two WAV files
// dropped onto the name of the sampler's layer row 2 load layers 2 and 3
// of the edited pad in drop order (their "Filename" set), the row marked
// while the drag is over it and unmarked after the drop; two folders and a
// file dropped on the setup page's list of sample folders add the two
// folders in drop order; the first sample among files dropped on the pad
// page's waveform display loads into the layer it shows, and a drop with
// no sample changes nothing.
#include "editor/CSampleDisplayQD_c.h"
#include "editor/SampleBrowserSetup_c.h"
#include "editor/SampleDropArea.h"
#include "editor/VandrelEditor_c.h"
#include "editor/VandrelFrames.h"
#include "engine/VandrelCmdCodes.h"
#include "engine/VandrelIds.h"
#include "engine/tests/EngineRig.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/cairo/PngBitmap.h"
#include "platform/gui/x11/UriList.h"
#include "platform/gui/x11/X11Frame.h"
#include "platform/gui/x11/tests/X11TestServer.h"
#include "platform/gui/x11/tests/XdndPeerProcess.h"
#include "samples/WaveRAM2_c.h"
#include "samples/tests/SampleMemoryTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace VSTGUI;
using x11test::TestServer;
using x11test::windowHandle;

using x11test::Peer;

class VandrelDropWindow : public testing::Test {
protected:
    static constexpr int FarCorner = 4000;
    // The edited pad's "Gen 0 Type"; its lowest value is the sampler.
    static constexpr int GeneratorType = 5230;

    static void SetUpTestSuite() {
        setenv("QDV_RESOURCES", QDV_RESOURCE_FOLDER, 1);
        VSTGUI::installX11WindowLayer();
    }
    void SetUp() override {
        CBitmap::setSource(pngFolderSource(QDV_RESOURCE_FOLDER));
        // The engine's owner: its VST 2 base deletes the editor with it.
        editor = new VandrelEditor_c(rig.engine.get());
        rig.engine->setVandrelEditor(editor);
        Vandrel_c& e = *rig.engine;
        e.open();
        e.setSampleRate(enginetest::EngineRig::Rate);
        e.setBlockSize(enginetest::EngineRig::Block);
        e.resume();
        e.setEditIns(0);
        e.setParameterAutomated(VandrelId::EditPage, 0.0f);
        e.setParameterAutomated(GeneratorType, 0.0f);
    }
    void TearDown() override {
        editor->close();
        if (server.connected())
            server.moveTo(server.root(), FarCorner, FarCorner);
    }
    // Idles the editor until the condition holds.
    bool idleUntil(const std::function<bool()>& condition) {
        return x11test::idleUntil([this] { editor->idle(); }, condition);
    }
    std::string layerFile(int layer) {
        Tool::Disk::Path_c path;
        rig.engine->getSampleMemory().getParaPath(rig.engine->getEditIns(),
                                                  WaveRAM2_c::layerPara(layer, WaveRAM2_c::Filename), &path);
        return path.c_str();
    }

    qdvtest::TempDir dir;
    enginetest::EngineRig rig{VandrelLayoutVST, nullptr, false};
    VandrelEditor_c* editor = nullptr;
    TestServer server;
};

TEST_F(VandrelDropWindow, FilesDroppedOnRowTwosNameLoadItsLayers) {
    QDV_NEED_DISPLAY(server);
    ERect* r = nullptr;
    ASSERT_TRUE(editor->getRect(&r));
    const xcb_window_t host = server.topLevel(0, 0, r->right - r->left, r->bottom - r->top);
    ASSERT_TRUE(editor->open(windowHandle(host)));
    editor->idle();
    ASSERT_EQ(server.children(host).size(), 1u);
    ASSERT_EQ(rig.engine->getParaVal(VandrelId::VelZone), 0);

    auto* area = dynamic_cast<GUI::SampleDropArea*>(editor->getEditRecord(VandrelId::layerRow(2, 0)).control);
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(editor->getExchFrame(VandrelFrame::SampleTable)->isAttached(editor->getFrame()))
        << "the layer table is shown";
    CPoint middle((area->getViewSize().left + area->getViewSize().right) / 2,
                  (area->getViewSize().top + area->getViewSize().bottom) / 2);
    area->localToFrame(middle);

    const std::vector<std::string> files = {dir.file("kick one.wav"), dir.file("snare\xc3\xa9.wav")};
    for (const std::string& f : files)
        sampletest::writeWav(f, 2000, 1, 44100, sampletest::sine100);
    Peer source({"--wait", "source", std::to_string(int(middle.x)), std::to_string(int(middle.y)),
                 fileUriOfPath(files[0]), fileUriOfPath(files[1])});
    // Marked once the source hears that the drop would be taken.
    ASSERT_TRUE(idleUntil([&] { return source.saidLine("status 1") || source.status() >= 0; })) << source.said();
    EXPECT_TRUE(area->isMarked());
    source.go();
    ASSERT_TRUE(idleUntil([&] { return source.status() >= 0; })) << source.said();
    EXPECT_EQ(source.status(), 0) << source.said();
    EXPECT_TRUE(source.saidLine("finished 1")) << source.said();
    EXPECT_EQ(layerFile(1), "");
    EXPECT_EQ(layerFile(2), files[0]);
    EXPECT_EQ(layerFile(3), files[1]);
    EXPECT_EQ(layerFile(4), "");
    EXPECT_TRUE(idleUntil([&] { return !area->isMarked(); })) << "the drag's leave takes the mark away";
    EXPECT_NE(std::string(area->getDispText().c_str()).find("kick one"), std::string::npos);
}

// The pad page's waveform display takes files as the row of the layer it
// shows would: the first file of a type the sample memory reads loads into
// that layer; a drop without one changes nothing.
TEST_F(VandrelDropWindow, AFileDroppedOnThePadsWaveformLoadsIntoTheShownLayer) {
    QDV_NEED_DISPLAY(server);
    const std::string shown = dir.file("shown.wav"), next = dir.file("next.wav");
    for (const std::string& f : {shown, next})
        sampletest::writeWav(f, 2000, 1, 44100, sampletest::sine100);
    const std::string notes = dir.file("notes.txt"), picture = dir.file("cover.png");
    dir.write("notes.txt", "not a sample");
    dir.write("cover.png", "not a sample either");
    Vandrel_c& e = *rig.engine;
    const int pad = e.getEditIns();
    e.getSampleMemory().setParaPath(pad, WaveRAM2_c::layerPara(2, WaveRAM2_c::CmdLoadFilename),
                                    Tool::Disk::Path_c(shown));
    ASSERT_EQ(layerFile(2), shown);

    ERect* r = nullptr;
    ASSERT_TRUE(editor->getRect(&r));
    const xcb_window_t host = server.topLevel(0, 0, r->right - r->left, r->bottom - r->top);
    ASSERT_TRUE(editor->open(windowHandle(host)));
    // Layer 2 on the waveform page, asked for once the window is up.
    editor->idle();
    e.processGUICmd(VandrelCmd::ShowLayer, -1, 2, nullptr);
    editor->idle();
    ASSERT_EQ(e.getParaVal(VandrelId::SDSample), 2);
    ASSERT_TRUE(editor->getExchFrame(VandrelFrame::SampleDisplay)->isAttached(editor->getFrame()))
        << "the waveform page is shown";
    CControlKx* display = editor->getEditRecord(VandrelId::DisplaySets).control;
    ASSERT_NE(dynamic_cast<CSampleDisplayQD_c*>(display), nullptr);
    CPoint middle((display->getViewSize().left + display->getViewSize().right) / 2,
                  (display->getViewSize().top + display->getViewSize().bottom) / 2);
    display->localToFrame(middle);

    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::string layer2;
    } cases[] = {
        {"no sample among the files", {notes, picture}, shown},
        {"a sample after a file of no sample type", {notes, next, shown}, next},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"source", std::to_string(int(middle.x)), std::to_string(int(middle.y))};
        for (const std::string& f : c.files)
            args.push_back(fileUriOfPath(f));
        Peer source(args);
        ASSERT_TRUE(idleUntil([&] { return source.status() >= 0; })) << source.said();
        EXPECT_EQ(source.status(), 0) << source.said();
        EXPECT_EQ(layerFile(2), c.layer2);
        for (const int other : {0, 1, 3})
            EXPECT_EQ(layerFile(other), "") << "layer " << other;
        EXPECT_EQ(e.getParaVal(VandrelId::SDSample), 2);
    }
    editor->idle();
}

TEST_F(VandrelDropWindow, FoldersDroppedOnTheSetupPagesFolderListAreAdded) {
    QDV_NEED_DISPLAY(server);
    ERect* r = nullptr;
    ASSERT_TRUE(editor->getRect(&r));
    const xcb_window_t host = server.topLevel(0, 0, r->right - r->left, r->bottom - r->top);
    ASSERT_TRUE(editor->open(windowHandle(host)));
    constexpr int SetupPage = 9;
    Vandrel_c& e = *rig.engine;
    const int low = e.getParaLowValue(VandrelId::EditPage), high = e.getParaHighValue(VandrelId::EditPage);
    e.setParameterAutomated(VandrelId::EditPage, float(SetupPage - low) / float(high - low));
    editor->idle();
    CModulFrameKx* setup = editor->getExchFrame(VandrelFrame::Setup);
    ASSERT_TRUE(setup->isAttached(editor->getFrame())) << "the setup page is shown";
    GUI::SampleBrowserSetup_c* list = nullptr;
    for (int v = 0; v < setup->getNbViews(); ++v)
        if (auto* l = dynamic_cast<GUI::SampleBrowserSetup_c*>(setup->getView(v)))
            list = l;
    ASSERT_NE(list, nullptr);
    CPoint at(250, 30);
    list->localToFrame(at);

    const std::string kicks = dir.file("Kicks"), loops = dir.file("Loops \xc3\xa9"), file = dir.file("one.wav");
    ASSERT_EQ(::mkdir(kicks.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(loops.c_str(), 0755), 0);
    sampletest::writeWav(file, 2000, 1, 44100, sampletest::sine100);
    const std::vector<UserSamplePath_c> before = e.getUserSampleFolders();
    Peer source({"source", std::to_string(int(at.x)), std::to_string(int(at.y)), fileUriOfPath(kicks),
                 fileUriOfPath(file), fileUriOfPath(loops)});
    ASSERT_TRUE(idleUntil([&] { return source.status() >= 0; })) << source.said();
    EXPECT_EQ(source.status(), 0) << source.said();
    EXPECT_TRUE(source.saidLine("finished 1")) << source.said();
    std::vector<UserSamplePath_c> expected = before;
    expected.emplace_back(Tool::Disk::Path_c(kicks), "Kicks");
    expected.emplace_back(Tool::Disk::Path_c(loops), "Loops \xc3\xa9");
    EXPECT_EQ(e.getUserSampleFolders(), expected);
    editor->idle();
}

} // namespace
