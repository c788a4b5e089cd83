// qdv-dialog-standin: the dialog program of the responder tests, started in
// zenity's place. It records what it was started with into the file named
// by QDV_STANDIN_LOG ("DISPLAY=" and the display, then every argument, each
// followed by a zero byte; written whole beside it, then renamed into place,
// so a test that sees the log sees all of it) and answers as the file named by
// QDV_STANDIN_SCRIPT says (read when it starts, before the log is
// written): its first line is the action, the rest the bytes written to
// standard output first.
//   exit N        ends with status N
//   kill          ends by SIGKILL
//   flood         writes 64 KiB more, then ends with status 0
//   await PATH    ends with status 0 once PATH exists (ten seconds at most)
// Without a script it ends with status 0 at once.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    // The script is read before the log is written: a test that sees the
    // log may script the next start at once.
    const char* scriptPath = std::getenv("QDV_STANDIN_SCRIPT");
    std::string script;
    if (scriptPath) {
        std::ifstream in(scriptPath, std::ios::binary);
        script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (const char* log = std::getenv("QDV_STANDIN_LOG")) {
        const std::string part = std::string(log) + ".part";
        {
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            const char* display = std::getenv("DISPLAY");
            out << "DISPLAY=" << (display ? display : "") << '\0';
            for (int i = 1; i < argc; ++i)
                out << argv[i] << '\0';
        }
        std::rename(part.c_str(), log);
    }
    if (!scriptPath)
        return 0;
    const size_t end = script.find('\n');
    const std::string action = script.substr(0, end);
    const std::string output = end == std::string::npos ? std::string() : script.substr(end + 1);
    std::fwrite(output.data(), 1, output.size(), stdout);
    std::fflush(stdout);
    if (action.rfind("exit ", 0) == 0)
        return std::atoi(action.c_str() + 5);
    if (action == "kill")
        std::raise(SIGKILL);
    if (action == "flood") {
        const std::string block(1024, 'x');
        for (int i = 0; i < 64; ++i)
            std::fwrite(block.data(), 1, block.size(), stdout);
        std::fflush(stdout);
        return 0;
    }
    if (action.rfind("await ", 0) == 0) {
        struct stat info {};
        for (int i = 0; i < 2000 && ::stat(action.c_str() + 6, &info) != 0; ++i)
            ::usleep(5000);
        return 0;
    }
    return 0;
}
