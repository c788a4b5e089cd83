#pragma once
// Doubles for the sample browser tests: the drum engine recording the
// audition requests and load commands the lists send it (with the
// editor-work count during each), an editor that builds the pad pair, the
// loop folder list and the folder setup list at each open the way the
// product editor's pages do and hands them the engine's folders, and
// folders of empty files made on the disk.

#include "base/ScriptedResponder_c.h"
#include "editor/SampleBrowserSetup_c.h"
#include "editor/SampleBrowser_c.h"
#include "editor/SampleDirBrowser_c.h"
#include "editor/SampleGUIItem_c.h"
#include "editor/tests/WaveDisplayTestSupport.h"
#include "platform/gui/CTextLabel.h"
#include "platform/gui/testing/GuiTestDriver.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace browsertest {

using namespace VSTGUI;

// What the engine was asked: an audition (its file, empty to stop) or a
// load (the list's name and slot), with the editor-work count during it.
struct Sent {
    std::string kind;  // "preview" or "load"
    std::string text;  // the file, or the list's name
    int slot = -1;
    int64_t busy = 0;
    bool operator==(const Sent& o) const { return kind == o.kind && text == o.text && slot == o.slot; }
};

inline std::ostream& operator<<(std::ostream& os, const Sent& s) {
    return os << "{" << s.kind << " '" << s.text << "' " << s.slot << "}";
}

class BrowserEngine : public wavetest::SpyEngine {
public:
    using SpyEngine::SpyEngine;
    bool processGUICmd(int command, int instrument, int value, void* data) override {
        if (command == GUI::SampleBrowser_c::LoadSelectionCommand) {
            const auto* name = static_cast<const Kel::String_c*>(data);
            sent.push_back({"load", name ? std::string(*name) : std::string(), instrument, getGuiBusy()});
            if (getVandrelEditor() != nullptr)
                for (const Tool::Disk::Path_c& f : getVandrelEditor()->getSelectedPSD())
                    loadedSelection.push_back(f.c_str());
        }
        return SpyEngine::processGUICmd(command, instrument, value, data);
    }
    void ProductSpecificUpdate(int entry, PSUData_i* data) override {
        if (const auto* preview = dynamic_cast<const GUI::SamplePreviewItem_c*>(data)) {
            // Recorded only: the files here are empty stand-ins.
            sent.push_back({"preview", preview->file.c_str(), -1, getGuiBusy()});
            return;
        }
        SpyEngine::ProductSpecificUpdate(entry, data);
    }
    std::vector<Sent> sent;
    std::vector<std::string> loadedSelection;
};

// The test window with the browser views over the engine.
class BrowserEditor : public wavetest::WaveEditor {
public:
    static constexpr CRect PadFolderRect{10, 20, 116, 220};
    static constexpr CRect PadFileRect{120, 20, 407, 220};
    static constexpr CRect LoopFolderRect{10, 230, 120, 370};
    static constexpr CRect SetupRect{420, 20, 879, 163};
    static constexpr CRect LabelRect{120, 4, 520, 18};
    static constexpr int RowWidth = 270, IconSide = 9;
    static constexpr int ListTag = 5564;

    explicit BrowserEditor(Vandrel_c* e) : WaveEditor(e), engine(e) {}
    ~BrowserEditor() override { close(); }

    bool open(void* window) override {
        if (!WaveEditor::open(window))
            return false;
        CFrame* f = getFrame();
        padFiles = new GUI::SampleBrowser_c(int(PadFileRect.left), int(PadFileRect.top), int(PadFileRect.width()),
                                            int(PadFileRect.height()), f, nullptr, this, ListTag,
                                            GUI::PadSampleBrowserIdString);
        padFiles->setBitmaps(rowPicture, selectedRowPicture, icon, selectedIcon);
        padFiles->setSlotsNumber(Vandrel_c::Pads);
        padFiles->setExtensions(Tool::Disk::Extension_c("wav aif aiff"));
        padFiles->setDefaultDirectory(engine->getFirstSamplePath());
        padFolders = new GUI::SampleDirBrowser_c(int(PadFolderRect.left), int(PadFolderRect.top),
                                                 int(PadFolderRect.width()), int(PadFolderRect.height()), f, nullptr,
                                                 this, ListTag);
        padFolders->setSlotsNumber(Vandrel_c::Pads);
        padFolders->setFileList(padFiles);
        padFolders->setBitmaps(rowPicture, selectedRowPicture);
        padFolders->setDirList(engine->getUserSampleFolders());
        loopFolders = new GUI::SampleDirBrowser_c(int(LoopFolderRect.left), int(LoopFolderRect.top),
                                                  int(LoopFolderRect.width()), int(LoopFolderRect.height()), f,
                                                  nullptr, this, ListTag);
        loopFolders->setDirList(engine->getUserSampleFolders());
        setup = new GUI::SampleBrowserSetup_c(int(SetupRect.left), int(SetupRect.top), int(SetupRect.width()),
                                              int(SetupRect.height()), f, nullptr, this, ListTag);
        setup->setBitmaps(rowPicture, selectedRowPicture, removeIcon);
        setup->setSamplePaths(engine->getUserSampleFolders());
        label = new CTextLabel(LabelRect);
        padFiles->setPathLabel(label);
        for (CView* v : std::initializer_list<CView*>{padFiles, padFolders, loopFolders, setup, label})
            getMainFrame()->addView(v);
        return true;
    }
    void close() override {
        padFiles = nullptr;
        padFolders = loopFolders = nullptr;
        setup = nullptr;
        label = nullptr;
        WaveEditor::close();
    }
    void updateSamplePaths() override { GUI::updateSamplePaths(*engine, setup, padFolders, loopFolders); }
    std::vector<Tool::Disk::Path_c> getSelectedPSD() override {
        return padFiles ? padFiles->getSelectedSamplePaths() : std::vector<Tool::Disk::Path_c>();
    }
    void gotoParentPSD() override {
        if (padFiles)
            padFiles->gotoParentDir();
    }

    GUI::SampleBrowser_c* padFiles = nullptr;
    GUI::SampleDirBrowser_c* padFolders = nullptr;
    GUI::SampleDirBrowser_c* loopFolders = nullptr;
    GUI::SampleBrowserSetup_c* setup = nullptr;
    CTextLabel* label = nullptr;

private:
    static CBitmap* solid(int w, int h, CColor c) {
        return new CBitmap(w, h, std::vector<uint32_t>(size_t(w) * size_t(h), CBitmap::pixelOf(c)));
    }
    struct Held {
        explicit Held(CBitmap* b) : bitmap(b) {}
        ~Held() { bitmap->forget(); }
        operator CBitmap*() const { return bitmap; }
        CBitmap* bitmap;
    };
    Vandrel_c* engine;
    Held rowPicture{solid(RowWidth, 13, CColor(30, 30, 30))};
    Held selectedRowPicture{solid(RowWidth, 13, CColor(60, 60, 90))};
    Held icon{solid(IconSide, IconSide, CColor(0, 200, 0))};
    Held selectedIcon{solid(IconSide, IconSide, CColor(0, 250, 0))};
    Held removeIcon{solid(IconSide, IconSide, CColor(200, 0, 0))};
};

// The drum engine as a host sets it up with the test window open headless
// and the driver on it; the folders of the process and the folder list file
// are forgotten before and after.
struct BrowserRig {
    wavetest::WavePictures pictures;
    ScriptedResponder_c responder;
    ScopedResponder_c useResponder{responder};
    GuiTestDriver driver;
    std::unique_ptr<BrowserEngine> engine;
    BrowserEditor* editor = nullptr;  // the engine's
    qdvtest::TempDir dir;

    BrowserRig() {
        Vandrel_c::forgetProcessSampleFolders();
        engine = std::make_unique<BrowserEngine>(&plugintest::quietHost);
        std::remove(engine->getSamplesConfigPath().c_str());
        editor = new BrowserEditor(engine.get());
        engine->setVandrelEditor(editor);
        engine->open();
        engine->setSampleRate(44100.0f);
        engine->setBlockSize(256);
        engine->resume();
        driver.attach(editor);
        editor->open(nullptr);
    }
    ~BrowserRig() {
        const std::string config = engine->getSamplesConfigPath().c_str();
        engine->close();
        engine.reset();
        std::remove(config.c_str());
        Vandrel_c::forgetProcessSampleFolders();
    }
    BrowserRig(const BrowserRig&) = delete;
    BrowserRig& operator=(const BrowserRig&) = delete;

    // Folders and empty files below the rig's folder; the full path.
    std::string folder(const std::string& name) const {
        const std::string path = dir.file(name);
        ::mkdir(path.c_str(), 0755);
        return path;
    }
    std::string file(const std::string& name) const {
        const std::string path = dir.file(name);
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (fd >= 0)
            ::close(fd);
        return path;
    }

    // A point of a list, given in its own coordinates, in the frame's.
    static CPoint onFrame(const CView* list, CPoint local) { return list->localToFrame(local); }
    // The middle of a file row's icon, or a point on its name.
    static CPoint onIcon(const GUI::SampleBrowser_c* list, int row) {
        const CRect& r = list->getSampleRow(row)->getIconRect();
        return onFrame(list, CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    static CPoint onName(const GUI::BrowserContainer_i* list, int row) {
        const CRect& r = list->getRow(row)->getViewSize();
        return onFrame(list, CPoint(r.left + 60, (r.top + r.bottom) / 2));
    }
    // A click, then time enough that the next press makes no double click.
    void click(CPoint at, long buttons = kLButton) {
        driver.click(at, buttons);
        driver.advance(5000);
    }
    void doubleClick(CPoint at) {
        driver.click(at);
        driver.click(at);
        driver.advance(5000);
    }
    // The texts of the rows that show an entry, in row order.
    static std::vector<std::string> rowTexts(const GUI::BrowserContainer_i* list) {
        std::vector<std::string> texts;
        for (int i = 0; i < list->getRowCount() && !list->getRow(i)->isEmptyRow(); ++i)
            texts.push_back(list->getRow(i)->getDisplayString());
        return texts;
    }
    static std::vector<std::string> texts(const std::vector<Tool::Disk::Path_c>& paths) {
        return std::vector<std::string>(paths.begin(), paths.end());
    }
};

} // namespace browsertest
