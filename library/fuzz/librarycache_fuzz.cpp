// Any bytes read as a pad, a loop and a kit cache file: no crash, no record
// whose path leaves its folder, and every record taken writes a line that
// reads back as the same record.
#include "library/SearchEngine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <type_traits>
#include <unistd.h>

namespace {

using namespace Tool::Search;

// The bytes live in a memory file, named through /proc: a regular file that
// never touches the disk.
int memoryFile() {
    static const int fd = ::memfd_create("qdv-cache-fuzz", MFD_CLOEXEC);
    return fd;
}

template <class Engine>
void readAs(const Tool::Disk::Path_c& path) {
    using Item = std::remove_const_t<typename Engine::ItemRef::element_type>;
    {
        Engine engine(2);
        CacheReadReport_c report;
        if (!engine.readInputFromDisk(path, &report) || report.reason != CacheReadReport_c::Read)
            std::abort();
        if (report.linesTaken != engine.getInput().size())
            std::abort();
        for (const auto& item : engine.getInput()) {
            if (item->path.isAbsolute() || !Line::isInsideFolder(item->path))
                std::abort();
            const Kel::String_c line = item->dumpToString();
            if (line.find('\n') != Kel::String_c::npos)
                std::abort();
            Item back;
            if (!back.restoreFromString(line) || !(back == *item) || back.path != item->path ||
                back.dumpToString() != line)
                std::abort();
        }
        // Every record is listed once by an empty search.
        if (engine.performSearch(0).size() != engine.getInput().size())
            std::abort();
    }
    // Nothing is written when the fuzzer ends.
    LockGuard_c guard(Engine::CacheSaver.lock);
    Engine::CacheSaver.cachePath = Tool::Disk::Path_c();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memoryFile();
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    const Tool::Disk::Path_c path(("/proc/self/fd/" + std::to_string(fd)).c_str());
    readAs<PadEngine_c>(path);
    readAs<LoopEngine_c>(path);
    readAs<KitEngine_c>(path);
    return 0;
}
