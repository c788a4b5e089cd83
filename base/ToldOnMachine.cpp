// Machine-wide facts claimed once through sockets of the abstract namespace.
#include "base/ToldOnMachine.h"

#include "base/Disk.h"
#include "base/Utilities.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The sockets this library holds, closed when it is unloaded.
struct Held_t {
    std::mutex lock;
    int sockets[ToldOnMachine::MaxHeld] = {};
    int count = 0;

    constexpr Held_t() = default;
    ~Held_t() { letGo(); }
    void letGo() {
        for (int k = 0; k < count; ++k)
            ::close(sockets[k]);
        count = 0;
    }
};

constinit Held_t held;

// The user's configuration folder: facts of one user's files are that
// user's; a process given another folder (a test's own) tells its own.
std::string configFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/')
        return config;
    return Tool::Disk::homeFolder() + "/.config";
}

// The socket's name in the abstract namespace (it begins with a zero byte).
std::string nameOf(const std::string& fact) {
    const std::string who = std::to_string(::getuid()) + "\n" + configFolder() + "\n" + fact;
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(fnv1a(who)));
    return std::string(1, '\0') + "kelvara-qdv-told/" + digits;
}

} // namespace

namespace ToldOnMachine {

bool claim(const std::string& fact) {
    const std::string name = nameOf(fact);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());

    std::lock_guard<std::mutex> guard(held.lock);
    if (held.count == MaxHeld)
        return true;
    // Not inherited by the programs the plug-in starts (a dialog outliving
    // its host would hold the fact on).
    const int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return true;
    if (::bind(s, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const bool heldElsewhere = errno == EADDRINUSE;
        ::close(s);
        return !heldElsewhere;
    }
    held.sockets[held.count++] = s;
    return true;
}

void forget() {
    std::lock_guard<std::mutex> guard(held.lock);
    held.letGo();
}

} // namespace ToldOnMachine
