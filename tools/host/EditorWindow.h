#pragma once
// The editor of a plug-in in a real window, as a host shows it: a top-level
// X window of the editor's size (getRect) whose id goes to the editor's
// open; idles at 25 Hz; clicks and keys made through the XTEST extension, so
// they reach the editor as a user's do; the window's pixels read back from
// the server; the children left in the window after close.
//
// Keys typed over the editor that the editor leaves to the host reach the
// host's window, as they reach a host's: each is reported ("host key:") and
// handed to the plug-in through effEditKeyDown, as hosts that forward keys
// do, with the plug-in's answer.

#include "tools/host/PluginHost.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace qdvhost {

struct WindowClick {
    int x = 0;
    int y = 0;
    int button = 1;  // X button number: 1 left, 2 middle, 3 right, 4 and 5 the wheel
};

// Parses "X,Y" or "X,Y,BUTTON"; false for anything else.
bool parseWindowClick(const std::string& text, WindowClick& click);

// A key typed through XTEST: a printable character ("7", "a", "-") or the
// name of a key ("space", "Return", "Escape", "Tab", "BackSpace", "Delete",
// "Left", "Right", "Up", "Down").
struct WindowKey {
    std::string name;
    uint32_t keysym = 0;
};

// The key of a name; false for a name not in the list above.
bool parseWindowKey(const std::string& text, WindowKey& key);

// One step of a session: a click, or a key pressed and released.
struct WindowAction {
    bool isKey = false;
    WindowClick click;
    WindowKey key;
};

// One report line of the editor's rectangle as the host asks it now:
// "editor<when>: W x H", or "editor<when>: none" when the plug-in gives none.
void reportEditorSize(PluginHost& host, std::ostream& report, const char* when);

struct WindowSession {
    std::vector<WindowAction> actions;  // in order, after the first idle
    int idleMs = 400;          // how long the window stays up, at least
    std::string shotPath;      // where the PNG of the window's pixels goes; empty: none
    // When set, the actions wait (the window idling) until it gives true,
    // at most idleMs: a test lets the plug-in open, then acts when another
    // instance has done its part.
    std::function<bool()> startWhen;
    // When set, the window stays up after the actions only until it gives
    // true (at most idleMs): a test waits for what the plug-in does at
    // its idles (a file panel's answer taken) without a fixed time.
    std::function<bool()> until;
};

class EditorWindow {
public:
    static constexpr int IdleIntervalMs = 40;  // 25 Hz

    EditorWindow() = default;
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Opens the editor in a new window: the first idle, the clicks and keys
    // (each followed by a few idles), idles for the session's time, the
    // shot, the close. Tells what it saw in the report. False with the
    // reason when there is no display, no XTEST for the clicks and keys, the
    // plug-in has no editor size or its open answered false, or the shot
    // cannot be written.
    bool run(PluginHost& host, const WindowSession& session, std::ostream& report, std::string* why);

private:
    struct Server;
    Server* server = nullptr;
};

} // namespace qdvhost
