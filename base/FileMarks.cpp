// The process's marks on the machine's shared files, lent by a program to
// the plug-in copies it loads (see FileMarks.h).
#include "base/FileMarks.h"

#include "base/Utilities.h"

#include <cstddef>
#include <cstdint>
#include <dlfcn.h>
#include <mutex>
#include <type_traits>

namespace {

// The operations of the lent function.
enum Operation_t : int { Mark, Marked, Unmark, Clear };

// A small set of digests that allocates nothing.
class DigestSet_t {
public:
    static constexpr size_t Capacity = 256;

    constexpr DigestSet_t() = default;

    bool insert(uint64_t digest) {
        std::lock_guard<std::mutex> guard(lock);
        if (find(digest) < count || count == Capacity)
            return count == Capacity;  // full: the caller acts as for a new one
        digests[count++] = digest;
        return true;
    }
    bool contains(uint64_t digest) {
        std::lock_guard<std::mutex> guard(lock);
        return find(digest) < count;
    }
    void erase(uint64_t digest) {
        std::lock_guard<std::mutex> guard(lock);
        if (const size_t at = find(digest); at < count)
            digests[at] = digests[--count];
    }
    void clear() {
        std::lock_guard<std::mutex> guard(lock);
        count = 0;
    }

private:
    size_t find(uint64_t digest) const {
        size_t at = 0;
        while (at < count && digests[at] != digest)
            ++at;
        return at;
    }

    std::mutex lock;
    uint64_t digests[Capacity] = {};
    size_t count = 0;
};

static_assert(std::is_trivially_destructible_v<DigestSet_t>, "the marks must outlive every static destructor");

constexpr int SetCount = 2;
constinit DigestSet_t sets[SetCount];

int apply(int set, int operation, uint64_t digest) {
    if (set < 0 || set >= SetCount)
        return 0;
    DigestSet_t& marks = sets[set];
    switch (operation) {
    case Mark:
        return marks.insert(digest) ? 1 : 0;
    case Marked:
        return marks.contains(digest) ? 1 : 0;
    case Unmark:
        marks.erase(digest);
        return 0;
    case Clear:
        marks.clear();
        return 0;
    default:
        return 0;
    }
}

using Lent_t = int (*)(int, int, uint64_t);

// The program's marks where it lends them (in the program itself, this
// copy's own), else this copy's; looked up once.
int onMarks(FileMarks::Set_t set, Operation_t operation, const std::string& file) {
    static const Lent_t marks = [] {
        void* lent = ::dlsym(RTLD_DEFAULT, FileMarks::LentName);
        return lent != nullptr ? reinterpret_cast<Lent_t>(lent) : &apply;
    }();
    return marks(static_cast<int>(set), operation, fnv1a(file));
}

} // namespace

// Exported only by a program linked to lend it (qdv_lend_file_marks): a
// plug-in exports nothing but its entry.
extern "C" __attribute__((visibility("default"))) int QDVFileMarks1(int set, int operation, uint64_t digest) {
    return apply(set, operation, digest);
}

namespace FileMarks {

bool mark(Set_t set, const std::string& file) { return onMarks(set, Mark, file) != 0; }

bool marked(Set_t set, const std::string& file) { return onMarks(set, Marked, file) != 0; }

void unmark(Set_t set, const std::string& file) { onMarks(set, Unmark, file); }

void clear(Set_t set) { onMarks(set, Clear, std::string()); }

} // namespace FileMarks
