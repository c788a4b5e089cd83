#pragma once
// qdv-xdnd-peer (our own XDND source and target of the window tests) run
// beside a test as a child process: its standard output read as it comes,
// a line written to its standard input on demand. QDV_XDND_PEER names the
// program.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace x11test {

class Peer {
public:
    explicit Peer(std::vector<std::string> args) {
        args.insert(args.begin(), QDV_XDND_PEER);
        int out[2], in[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        if (::pipe2(in, O_CLOEXEC) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            return;
        }
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], 1);
            ::dup2(in[0], 0);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(in[0]);
        output = out[0];
        input = in[1];
        ::fcntl(output, F_SETFL, O_NONBLOCK);
    }
    ~Peer() {
        if (pid > 0 && !done) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (output >= 0)
            ::close(output);
        if (input >= 0)
            ::close(input);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Everything it wrote so far.
    const std::string& said() {
        char buffer[4096];
        ssize_t n = 0;
        while (output >= 0 && (n = ::read(output, buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(n));
        return text;
    }
    bool saidLine(const std::string& start) {
        const std::string& all = said();
        return all.rfind(start, 0) == 0 || all.find("\n" + start) != std::string::npos;
    }
    // Its exit status once it ended; -1 while it runs.
    int status() {
        if (!done && pid > 0) {
            int s = 0;
            if (::waitpid(pid, &s, WNOHANG) == pid) {
                done = true;
                exitCode = WIFEXITED(s) ? WEXITSTATUS(s) : 128;
            }
        }
        return done ? exitCode : -1;
    }
    void go() { (void)!::write(input, "\n", 1); }
    // The window id after "ready ".
    uint32_t readyWindow() {
        const size_t at = said().find("ready ");
        return at == std::string::npos ? 0 : uint32_t(std::stoul(text.substr(at + 6), nullptr, 16));
    }

private:
    pid_t pid = -1;
    int output = -1, input = -1;
    std::string text;
    bool done = false;
    int exitCode = -1;
};

// Runs one idle step of the window until the condition holds (ten seconds at
// most: the other program answers in its own time).
inline bool idleUntil(const std::function<void()>& idle, const std::function<bool()>& condition) {
    for (int i = 0; i < 2000; ++i) {
        idle();
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

} // namespace x11test
