// The scripted responder of tests and demos.
#include "base/ScriptedResponder_c.h"

void ScriptedResponder_c::pressButton(const std::string& title) {
    std::lock_guard<std::mutex> guard(mutex);
    buttonAnswers.push_back(title);
}

void ScriptedResponder_c::chooseFile(const std::string& path) {
    std::lock_guard<std::mutex> guard(mutex);
    fileAnswers.push_back(path);
}

void ScriptedResponder_c::answerDrag(bool accept) {
    std::lock_guard<std::mutex> guard(mutex);
    dragAnswers.push_back(accept);
}

void ScriptedResponder_c::showOnlyInWindows(bool on) {
    std::lock_guard<std::mutex> guard(mutex);
    inWindowsOnly = on;
}

void ScriptedResponder_c::setWindowTitle(const void* owner, const std::string& title) {
    std::lock_guard<std::mutex> guard(mutex);
    std::erase_if(windowTitles, [owner](const auto& t) { return t.first == owner; });
    windowTitles.emplace_back(owner, title);
}

std::string ScriptedResponder_c::windowTitleOf(const void* owner) const {
    std::lock_guard<std::mutex> guard(mutex);
    for (const auto& [who, title] : windowTitles)
        if (who == owner)
            return title;
    return {};
}

bool ScriptedResponder_c::showsNow() const {
    bool windowsOnly = false;
    {
        std::lock_guard<std::mutex> guard(mutex);
        windowsOnly = inWindowsOnly;
    }
    return !windowsOnly || Responder_c::windowsShown() > 0;
}

std::vector<MessageBox_t> ScriptedResponder_c::messages() const {
    std::lock_guard<std::mutex> guard(mutex);
    return shownMessages;
}

std::vector<FileDialogRequest_t> ScriptedResponder_c::dialogs() const {
    std::lock_guard<std::mutex> guard(mutex);
    return shownDialogs;
}

std::vector<DragRequest_t> ScriptedResponder_c::drags() const {
    std::lock_guard<std::mutex> guard(mutex);
    return shownDrags;
}

void ScriptedResponder_c::clear() {
    std::lock_guard<std::mutex> guard(mutex);
    buttonAnswers.clear();
    fileAnswers.clear();
    dragAnswers.clear();
    shownMessages.clear();
    shownDialogs.clear();
    shownDrags.clear();
}

int ScriptedResponder_c::showMessage(const MessageBox_t& box) {
    std::lock_guard<std::mutex> guard(mutex);
    shownMessages.push_back(box);
    if (buttonAnswers.empty())
        return 0;
    const std::string title = buttonAnswers.front();
    buttonAnswers.pop_front();
    for (size_t i = 0; i < box.buttons.size(); ++i)
        if (box.buttons[i] == title)
            return int(i);
    return 0;
}

std::string ScriptedResponder_c::runFileDialog(const FileDialogRequest_t& request) {
    std::lock_guard<std::mutex> guard(mutex);
    shownDialogs.push_back(request);
    if (fileAnswers.empty())
        return {};
    std::string path = fileAnswers.front();
    fileAnswers.pop_front();
    return path;
}

bool ScriptedResponder_c::startDrag(const DragRequest_t& request) {
    std::lock_guard<std::mutex> guard(mutex);
    shownDrags.push_back(request);
    if (dragAnswers.empty())
        return false;
    const bool accept = dragAnswers.front();
    dragAnswers.pop_front();
    return accept;
}
