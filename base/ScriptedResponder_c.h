#pragma once
// A responder for tests and demos: it records everything shown and answers
// from queues of scripted answers. An empty queue answers as the default
// responder does: the default button, a cancelled panel, a refused drag.
// It stands for a user before a screen; as the user of a host whose windows
// come and go (showOnlyInWindows), it shows a message only while an editor
// window is on the screen, so that what a start tells waits for the first.
//
//     ScriptedResponder_c script;
//     ScopedResponder_c use(script);
//     script.pressButton("No");
//     EXPECT_FALSE(OsLib_c::askUser("Clear Sample", "Unload?"));
//     EXPECT_EQ(script.messages().back().heading, "Clear Sample");

#include "base/Responder_c.h"

#include <deque>
#include <mutex>
#include <utility>

class ScriptedResponder_c : public Responder_c {
public:
    // The next box is answered with the button of this title; a title the
    // box does not have presses the default button.
    void pressButton(const std::string& title);
    // The next panel answers this path; the empty text cancels it.
    void chooseFile(const std::string& path);
    // The next drag is accepted or refused.
    void answerDrag(bool accept);
    // Messages are shown now only while an editor window is on the screen
    // (Responder_c::windowsShown); off at first: always.
    void showOnlyInWindows(bool on);
    // The title the host gave the window of an instance's editor (empty:
    // none), as windowTitleOf answers it.
    void setWindowTitle(const void* owner, const std::string& title);

    std::vector<MessageBox_t> messages() const;
    std::vector<FileDialogRequest_t> dialogs() const;
    std::vector<DragRequest_t> drags() const;
    void clear();

    int showMessage(const MessageBox_t& box) override;
    std::string runFileDialog(const FileDialogRequest_t& request) override;
    bool startDrag(const DragRequest_t& request) override;
    bool showsNow() const override;
    std::string windowTitleOf(const void* owner) const override;

private:
    mutable std::mutex mutex;
    std::deque<std::string> buttonAnswers;
    std::deque<std::string> fileAnswers;
    std::deque<bool> dragAnswers;
    std::vector<MessageBox_t> shownMessages;
    std::vector<FileDialogRequest_t> shownDialogs;
    std::vector<DragRequest_t> shownDrags;
    bool inWindowsOnly = false;
    std::vector<std::pair<const void*, std::string>> windowTitles;
};
