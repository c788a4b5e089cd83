#pragma once
// The host's window for a unit's views under X11: a top-level window the
// views are shown in (its id is the host's view parent while it is up),
// resized to follow a view's frame, and the child windows a view made in it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct xcb_connection_t;

namespace auhost {

class ViewWindow {
public:
    ViewWindow() = default;
    ~ViewWindow();
    ViewWindow(const ViewWindow&) = delete;
    ViewWindow& operator=(const ViewWindow&) = delete;

    // Makes and maps a window of this size; false with the reason when
    // there is no X display.
    bool open(int width, int height, std::string* why);
    void close();
    bool isOpen() const { return window != 0; }
    uint32_t id() const { return window; }
    void resize(int width, int height);
    // The sizes of the window's children, as the server has them.
    std::vector<std::pair<int, int>> children();

private:
    void sync();

    ::xcb_connection_t* c = nullptr;
    uint32_t window = 0;
};

} // namespace auhost
