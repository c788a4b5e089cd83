// The drum machine's editor in an X window, as the VST deliverable makes
// and a host shows it: qdv-host opens QDV-VST.so's editor at 953 x 612 and
// shows pad page 0 with the factory kit as the stored page picture has it;
// a hundred open, idle and close cycles of an instance made by the
// deliverable's factory leave no window and no descriptor behind; an
// instance closed by its host with the window open takes the window with
// it; two instances' windows share the pictures; an open without a close
// before it leaves one window, and close and open work after it.
#include "engine/tests/RexSeen.h"
#include "base/Preferences_c.h"
#include "platform/gui/cairo/PngBitmap.h"
#include "platform/gui/x11/tests/X11TestServer.h"
#include "shells/vst/VandrelFactory.h"
#include "Source/Synth/tests/plugin/QuietHost.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using x11test::openDescriptors;
using x11test::windowHandle;

const std::string kResources = QDV_RESOURCE_FOLDER;
constexpr int Width = 953, Height = 612;

// An instance of QDV-VST as a host makes and starts it.
struct Instance {
    AudioEffect* effect = nullptr;
    explicit Instance(VandrelLayout_t layout = VandrelLayoutVST) {
        effect = createVandrelInstance(&plugintest::quietHost, layout);
        if (!effect)
            return;
        call(effOpen);
        AEffect* record = effect->getAeffect();
        record->dispatcher(record, effSetSampleRate, 0, 0, nullptr, 44100.0f);
        record->dispatcher(record, effSetBlockSize, 0, 256, nullptr, 0.0f);
        record->dispatcher(record, effMainsChanged, 0, 1, nullptr, 0.0f);
    }
    ~Instance() { close(); }
    // Through the AEffect record, as a host calls (effClose deletes there).
    VstIntPtr call(VstInt32 opcode, void* pointer = nullptr) {
        AEffect* record = effect->getAeffect();
        return record->dispatcher(record, opcode, 0, 0, pointer, 0.0f);
    }
    // Idles until the server has shown what the window drew (the expose
    // of the newly mapped window comes back at a later idle).
    void showUp(x11test::TestServer& server) {
        for (int k = 0; k < 3; ++k) {
            call(effEditIdle);
            server.sync();
        }
    }
    void close() {
        if (effect)
            call(effClose);
        effect = nullptr;
    }
};

class VstEditorWindow : public testing::Test {
protected:
    static void SetUpTestSuite() { setenv("QDV_RESOURCES", QDV_RESOURCE_FOLDER, 1); }
    // Not a fresh machine without the REX library, whose message would come
    // over the windows the tests look at.
    void SetUp() override { ASSERT_TRUE(enginetest::rexMessageSeen()); }
    x11test::TestServer server;
};

TEST_F(VstEditorWindow, QdvHostShowsTheEditorAtItsSizeWithTheFactoryKitOnPadPageZero) {
    QDV_NEED_DISPLAY(server);
    qdvtest::TempDir dir;
    const std::string line = std::string("'") + QDV_HOST_TOOL + "' '" + QDV_VST_PLUGIN +
                             "' --transport stop --window --seconds 0.05 --shot '" + dir.file("shot.png") + "' >'" +
                             dir.file("out.txt") + "' 2>'" + dir.file("err.txt") + "'";
    const int status = std::system(line.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.read("err.txt");
    const std::string out = dir.read("out.txt");
    for (const char* expected : {"editor: 953 x 612\n", "editor open: 1\n", "editor window: 953 x 612\n",
                                 "editor windows after close: 0\n"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << out;

    VSTGUI::CBitmap::Image_t shot, reference;
    std::string why;
    ASSERT_TRUE(VSTGUI::loadPngFile(dir.file("shot.png"), shot, why)) << why;
    ASSERT_TRUE(VSTGUI::loadPngFile(QDV_PAGE_REFERENCES "/edit-pads0.png", reference, why)) << why;
    const qdvtest::PictureDifference difference = qdvtest::comparePictures(
        shot.pixels.data(), shot.width, shot.height, reference.pixels.data(), reference.width, reference.height);
    EXPECT_TRUE(difference.matches()) << difference.describe();
}

TEST_F(VstEditorWindow, AHundredOpenIdleCloseCyclesLeaveNothingBehind) {
    QDV_NEED_DISPLAY(server);
    Instance instance;
    ASSERT_NE(instance.effect, nullptr);
    const xcb_window_t host = server.topLevel(0, 0, Width, Height);
    // The first open reads what stays read.
    ASSERT_EQ(instance.call(effEditOpen, windowHandle(host)), 1);
    instance.call(effEditIdle);
    instance.call(effEditClose);
    server.sync();
    const int descriptors = openDescriptors();
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(instance.call(effEditOpen, windowHandle(host)), 1);
        instance.call(effEditIdle);
        instance.call(effEditIdle);
        instance.call(effEditClose);
    }
    server.sync();
    EXPECT_TRUE(server.children(host).empty());
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(VstEditorWindow, AnInstanceClosedWithItsWindowOpenTakesTheWindowAndTwoWindowsSharePictures) {
    QDV_NEED_DISPLAY(server);
    const xcb_window_t firstHost = server.topLevel(0, 0, Width, Height);
    Instance first, second;
    ASSERT_TRUE(first.effect && second.effect);
    // Each window read while nothing covers it: both show the same pixels,
    // the second's from the pictures the first read.
    ASSERT_EQ(first.call(effEditOpen, windowHandle(firstHost)), 1);
    first.showUp(server);
    ASSERT_EQ(server.children(firstHost).size(), 1u);
    EXPECT_EQ(server.size(server.children(firstHost)[0]), std::make_pair(Width, Height));
    const xcb_window_t firstWindow = server.children(firstHost)[0];
    std::vector<uint32_t> firstPixels;
    // Drawn: no longer the black of a fresh window.
    ASSERT_TRUE(x11test::TestServer::eventually([&] {
        first.call(effEditIdle);
        firstPixels = server.pixels(firstWindow, Width, Height);
        return firstPixels[size_t(Width) * 300 + 300] != 0;
    }));
    // The second window over the first.
    const xcb_window_t secondHost = server.topLevel(0, 0, Width, Height);
    ASSERT_EQ(second.call(effEditOpen, windowHandle(secondHost)), 1);
    second.showUp(server);
    ASSERT_EQ(server.children(secondHost).size(), 1u);
    const xcb_window_t secondWindow = server.children(secondHost)[0];
    EXPECT_TRUE(x11test::TestServer::eventually([&] {
        second.call(effEditIdle);
        return server.pixels(secondWindow, Width, Height) == firstPixels;
    }));
    // The host ends the first instance without closing its editor.
    first.close();
    server.sync();
    EXPECT_TRUE(server.children(firstHost).empty());
    second.call(effEditIdle);
    second.call(effEditClose);
    server.sync();
    EXPECT_TRUE(server.children(secondHost).empty());
}

// A host may send effEditOpen again without effEditClose between (into
// the same window, or into another one it moved the editor to): the first
// window goes through the editor's own close, with the pages and what the
// editor keeps across closes, and one window shows the pages again. Under
// AddressSanitizer a page view kept from the first window would be found.
TEST_F(VstEditorWindow, ASecondOpenWithoutACloseShowsOneWindowAndCloseThenOpenWork) {
    QDV_NEED_DISPLAY(server);
    const struct {
        const char* what;
        VandrelLayout_t layout;
        bool anotherWindow;
    } cases[] = {
        {"QDV-VST, the same window", VandrelLayoutVST, false},
        {"QDV-VST32, the same window", VandrelLayoutVST32, false},
        {"QDV-VST, another window", VandrelLayoutVST, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Instance instance(c.layout);
        ASSERT_NE(instance.effect, nullptr);
        const xcb_window_t first = server.topLevel(0, 0, Width, Height);
        const xcb_window_t second = c.anotherWindow ? server.topLevel(0, 0, Width, Height) : first;
        ASSERT_EQ(instance.call(effEditOpen, windowHandle(first)), 1);
        instance.call(effEditIdle);
        ASSERT_EQ(instance.call(effEditOpen, windowHandle(second)), 1);
        instance.showUp(server);
        ASSERT_EQ(server.children(second).size(), 1u) << "one window";
        if (c.anotherWindow) {
            EXPECT_TRUE(server.children(first).empty()) << "the first window went";
        }
        const xcb_window_t shown = server.children(second)[0];
        EXPECT_EQ(server.size(shown), std::make_pair(Width, Height));
        // The pages are drawn in it.
        EXPECT_TRUE(x11test::TestServer::eventually([&] {
            instance.call(effEditIdle);
            return server.pixels(shown, Width, Height)[size_t(Width) * 300 + 300] != 0;
        }));
        instance.call(effEditClose);
        server.sync();
        EXPECT_TRUE(server.children(second).empty());
        ASSERT_EQ(instance.call(effEditOpen, windowHandle(first)), 1);
        instance.showUp(server);
        EXPECT_EQ(server.children(first).size(), 1u);
        instance.call(effEditClose);
        server.sync();
        EXPECT_TRUE(server.children(first).empty());
    }
}

} // namespace
