#pragma once
// A responder with a window on the screen, which leaves its caller running:
// questions and panels are kept, and the test answers them later (or drops
// them, as a window that closes does).

#include "base/ScriptedResponder_c.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

class LateResponder : public ScriptedResponder_c {
public:
    std::vector<MessageBox_t> asked;
    std::vector<QuestionAnswer_t> questions;
    std::vector<PanelAnswer_t> panels;
    void startQuestion(const MessageBox_t& box, QuestionAnswer_t answer) override {
        asked.push_back(box);
        questions.push_back(std::move(answer));
    }
    void startFileDialog(const FileDialogRequest_t&, PanelAnswer_t answer) override {
        panels.push_back(std::move(answer));
    }
    // The first question waiting is answered with the button (0: "Yes").
    void press(int button) {
        ASSERT_FALSE(questions.empty());
        QuestionAnswer_t answer = std::move(questions.front());
        questions.erase(questions.begin());
        answer(button);
    }
    // The first panel waiting answers the path ("": cancelled).
    void choose(const std::string& path) {
        ASSERT_FALSE(panels.empty());
        PanelAnswer_t answer = std::move(panels.front());
        panels.erase(panels.begin());
        answer(path);
    }
};
