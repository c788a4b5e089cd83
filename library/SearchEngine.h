#pragma once
// The library search engine over one record kind: the kind's records (its
// input), numbered search slots that each keep criteria and the sorted
// result of the last search, and, shared by every engine of the kind in the
// process, the journal through which a save tells the other engines of an
// added record and of the record it replaced, and the saver that writes
// into the cache file what the last engine destroyed changed when the
// library is unloaded.
//
// A cache file is shared by every instance of both plug-ins in every
// process: an engine writes only what it changed since it read the file
// (records added, read again or saved, and records dropped), into the file
// as it is then, under the lock file beside it (mergeIntoCache); a record
// another instance changed meanwhile is never put back from an older copy.
//
// Records are held by shared pointers to constant records: a result, or a
// copy of one kept by a list view, stays valid after the engine's input
// changes; it may only be out of date, which the slot's flag tells.

#include "base/FileLock_c.h"
#include "base/Lock_c.h"
#include "base/Path_c.h"
#include "base/WriteFailure.h"
#include "library/LibrarianCriteria.h"
#include "library/LibraryCache.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Tool::Search {

// The "less" relation of the result order: the names with A to Z
// lower-cased, compared byte by byte as unsigned values, a prefix first.
template <class Item>
bool sortFunction(const Item* a, const Item* b) {
    const Kel::String_c& x = a->getItemName();
    const Kel::String_c& y = b->getItemName();
    const size_t common = std::min(x.size(), y.size());
    for (size_t i = 0; i < common; ++i) {
        const auto cx = static_cast<unsigned char>(Kel::lowerByte(x[i]));
        const auto cy = static_cast<unsigned char>(Kel::lowerByte(y[i]));
        if (cx != cy)
            return cx < cy;
    }
    return x.size() < y.size();
}

// A search result: records in the order of the sort, shared by every slot
// and list view that holds a copy, so that a copy costs one reference and
// never one per record. A held copy never changes: a new search makes a new
// list.
template <class Item>
class Results_c {
public:
    using ItemRef = std::shared_ptr<const Item>;
    using List = std::vector<ItemRef>;
    using const_iterator = typename List::const_iterator;

    Results_c() = default;
    explicit Results_c(List records) {
        if (!records.empty())
            list.reset(new List(std::move(records)));  // not make_shared: see Engine_c::share
    }

    size_t size() const { return list ? list->size() : 0; }
    bool empty() const { return size() == 0; }
    const ItemRef& operator[](size_t i) const { return (*list)[i]; }
    const_iterator begin() const { return list ? list->begin() : const_iterator(); }
    const_iterator end() const { return list ? list->end() : const_iterator(); }
    void clear() { list.reset(); }

    // The list to change in place; copied first when another holder shares
    // it, so no holder sees a change.
    List& edit() {
        if (!list)
            list.reset(new List());
        else if (list.use_count() > 1)
            list.reset(new List(*list));
        return *list;
    }

    // The same records in the same order.
    friend bool operator==(const Results_c& a, const Results_c& b) {
        return a.list == b.list || (a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin()));
    }

private:
    std::shared_ptr<List> list;
};

// The scan's listing of a folder: one element per file name, case ignored.
using ScanSet_t = std::set<Tool::Disk::Path4Scan_c, Tool::Disk::Path4Scan_c::LessFunctor>;

// What comparing the input with a folder's listing changed.
struct CompareResult_c {
    uint32_t removed = 0;  // records whose file is gone
    uint32_t added = 0;    // listed files without a record
};

template <class Item, class Criteria>
class Engine_c {
public:
    using ItemRef = std::shared_ptr<const Item>;
    using Results = Results_c<Item>;

    // One place of the editor that shows a result list.
    class Slot_c {
    public:
        Slot_c() { criteria.reset(); }
        Results results;    // in the order of sortResults
        Criteria criteria;
        bool valid = false;  // results answer criteria for the current input
    };

    // The process's cache saver of this kind: receives the list of every
    // engine destroyed and writes the last one to the cache path when the
    // library is unloaded.
    class Captain_c {
    public:
        Captain_c() = default;
        // Writes the list to the cache path, all at once; nothing without a
        // path or with an empty list (the old file then stays). A failure
        // is told on standard error alone: the process is ending.
        ~Captain_c() {
            std::string why;
            if (!cachePath.empty() && !items.empty() && !mergeIntoCache(cachePath, known, items, false, &why))
                WriteFailure::tellOnceOnStandardError(Cache::NotSavedTitle, cachePath.c_str(), why);
        }
        Captain_c(const Captain_c&) = delete;
        Captain_c& operator=(const Captain_c&) = delete;

        Lock_c lock;  // guards items and known
        std::vector<ItemRef> items;
        // The records of the cache file as that engine last read or wrote
        // it: what its list is compared with.
        std::vector<ItemRef> known;
        Tool::Disk::Path_c cachePath;  // set by readInputFromDisk
    };

    // A journal entry of an addition, with the engine that posted it.
    struct PostedItem_c {
        ItemRef item;
        uint64_t poster = 0;
    };
    // A journal entry of a removal: the record's name, and how many
    // additions had been posted before it, so that every engine applies
    // additions and removals in the order they were posted.
    struct PostedRemoval_c {
        Kel::String_c name;
        size_t additionsBefore = 0;
    };

    explicit Engine_c(int slotCount) : slots(slotCount > 0 ? static_cast<size_t>(slotCount) : 0) {}

    // Takes in what the journal holds, hands the input (and the records it
    // was read as) to the saver.
    virtual ~Engine_c() {
        updateInputData();
        LockGuard_c guard(CacheSaver.lock);
        CacheSaver.items = input;
        CacheSaver.known = known;
    }
    Engine_c(const Engine_c&) = delete;
    Engine_c& operator=(const Engine_c&) = delete;

    unsigned getSlotCount() const { return static_cast<unsigned>(slots.size()); }
    // The slot as it stands (no search is run); an empty slot for an index
    // at or above the slot count.
    const Slot_c& getSlot(unsigned slot) const { return slot < slots.size() ? slots[slot] : noSlot; }
    const std::vector<ItemRef>& getInput() const { return input; }

    // New criteria for a slot; criteria equal to the slot's keep its result.
    // An index at or above the slot count does nothing.
    void setSearchCriteria(unsigned slot, const Criteria& criteria) {
        if (slot >= slots.size() || slots[slot].criteria == criteria)
            return;
        slots[slot].criteria = criteria;
        slots[slot].valid = false;
    }

    // The slot's result for the current input, searched again only when
    // out of date. An index at or above the slot count gets an empty result.
    const Results& performSearch(unsigned slot) {
        updateInputData();
        if (slot >= slots.size())
            return noSlot.results;
        Slot_c& s = slots[slot];
        if (s.valid)
            return s.results;
        s.results.clear();
        if (input.empty()) {
            s.valid = true;
            return s.results;
        }
        // A slot with equal criteria already answered: its result is taken.
        for (const Slot_c& other : slots) {
            if (other.valid && other.criteria == s.criteria) {
                s.results = other.results;
                s.valid = true;
                return s.results;
            }
        }
        if (s.criteria.isPatternEmpty()) {
            s.results = Results(input);
        } else {
            std::vector<ItemRef> found;
            for (const ItemRef& item : input)
                if (s.criteria.checkItem(*item))
                    found.push_back(item);
            s.results = Results(std::move(found));
        }
        s.valid = true;
        sortResults(static_cast<int>(slot));
        return s.results;
    }

    // Adds a copy of the record; unless quiet, posts it to the journal for
    // the other engines of the kind (the content scan adds quietly).
    void addInputItem(const Item& item, bool quiet) {
        ItemRef added = share(item);
        append(added);
        invalidateSlots();
        if (quiet)
            return;
        LockGuard_c guard(NewItemsLock);
        NewInputItems.push_back(PostedItem_c{std::move(added), serial});
    }

    // Posts the removal of the record of this name (case ignored) to every
    // engine of the kind, this one included, at its next update: a save over
    // an existing file posts it before the new record.
    static void postRemoval(const Kel::String_c& name) {
        LockGuard_c guard(NewItemsLock);
        DeletedInputItems.push_back(PostedRemoval_c{name, NewInputItems.size()});
    }

    // Applies the journal entries this engine has not applied yet, in the
    // order they were posted: the engine's own additions are in its input
    // already; each removal takes the first record of its name.
    void updateInputData() {
        LockGuard_c guard(NewItemsLock);
        const size_t removals = DeletedInputItems.size();
        const size_t additions = NewInputItems.size();
        if (removals == deletedItemsSeen && additions == newItemsSeen)
            return;
        bool changed = false;
        size_t next = newItemsSeen;
        const auto addUpTo = [&](size_t end) {
            for (; next < end; ++next) {
                if (NewInputItems[next].poster != serial) {
                    append(NewInputItems[next].item);
                    changed = true;
                }
            }
        };
        for (size_t r = deletedItemsSeen; r < removals; ++r) {
            addUpTo(std::max(next, DeletedInputItems[r].additionsBefore));
            removeFirstNamed(DeletedInputItems[r].name);
            changed = true;
        }
        addUpTo(additions);
        deletedItemsSeen = static_cast<uint32_t>(removals);
        newItemsSeen = static_cast<uint32_t>(additions);
        if (changed)
            invalidateSlots();
    }

    // Sorts the slot's results by name (sortFunction); equal names come in
    // no defined order.
    virtual void sortResults(int slot) {
        if (slot < 0 || static_cast<size_t>(slot) >= slots.size())
            return;
        if (slots[static_cast<size_t>(slot)].results.empty())
            return;
        std::vector<ItemRef>& results = slots[static_cast<size_t>(slot)].results.edit();
        // The order of sortFunction, found on keys held side by side: the
        // first 16 lower-cased bytes of each name, as two big-endian numbers
        // (shorter names padded with zeros), and only where those are equal
        // the names themselves.
        struct Keyed {
            uint64_t high;
            uint64_t low;
            const Item* item;
            size_t index;
        };
        std::vector<Keyed> keyed(results.size());
        for (size_t i = 0; i < results.size(); ++i) {
            const Kel::String_c& name = results[i]->getItemName();
            uint64_t part[2] = {0, 0};
            const size_t n = std::min<size_t>(name.size(), 16);
            for (size_t b = 0; b < n; ++b)
                part[b / 8] |= uint64_t{static_cast<unsigned char>(Kel::lowerByte(name[b]))} << (56 - 8 * (b % 8));
            keyed[i] = Keyed{part[0], part[1], results[i].get(), i};
        }
        std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            if (a.high != b.high)
                return a.high < b.high;
            if (a.low != b.low)
                return a.low < b.low;
            return sortFunction(a.item, b.item);
        });
        std::vector<ItemRef> sorted;
        sorted.reserve(results.size());
        for (const Keyed& k : keyed)
            sorted.push_back(std::move(results[k.index]));
        results.swap(sorted);
    }

    // Marks every slot out of date (the save glue does before it posts a
    // removal).
    void invalidateSlots() {
        for (Slot_c& s : slots)
            s.valid = false;
    }

    // Before a scan fills the engine: every slot's criteria reset, results
    // emptied and marked out of date, the input emptied. Journal entries
    // already applied stay applied.
    void emptyEngine() {
        resetSlots();
        clearInput();
        resetSlots();
    }

    // Replaces the input by the records of the cache file at `path`; the
    // path becomes the saver's. True when the file was read (an empty file
    // too); `report` (if any) tells why a file was not read and which lines
    // were skipped. Of two lines for one path (case ignored) the first
    // counts.
    bool readInputFromDisk(const Tool::Disk::Path_c& path, CacheReadReport_c* report = nullptr) {
        {
            LockGuard_c guard(CacheSaver.lock);
            CacheSaver.cachePath = path;
        }
        clearInput();
        invalidateSlots();
        CacheReadReport_c local;
        CacheReadReport_c& r = report != nullptr ? *report : local;
        r = CacheReadReport_c();
        Cache::LineReader_c lines(path.c_str(), r);
        // The paths taken so far, case ignored: an open-addressing table of
        // positions in the input (plus one; 0 is free), at most half full,
        // with each taken record's path hash beside the input. It grows with
        // the records taken, never with the lines read: a file of line feeds
        // costs no memory.
        size_t tableSize = 16;
        std::vector<uint32_t> table(tableSize, 0);
        std::vector<uint64_t> hashes;
        const auto slotOf = [&](uint64_t hash) {
            size_t at = static_cast<size_t>(hash) & (tableSize - 1);
            while (table[at] != 0)
                at = (at + 1) & (tableSize - 1);
            return at;
        };
        std::unique_ptr<Item> item;
        std::string_view line;
        while (lines.next(line)) {
            if (!item)
                item.reset(new Item());
            if (!item->restoreFromString(Kel::String_c(line))) {
                ++r.linesSkipped;
                continue;
            }
            const uint64_t hash = hashNoCase(item->path);
            size_t at = static_cast<size_t>(hash) & (tableSize - 1);
            bool duplicate = false;
            for (; table[at] != 0 && !duplicate; at = (at + 1) & (tableSize - 1)) {
                const size_t taken = table[at] - 1;
                duplicate = hashes[taken] == hash && equalNoCase(input[taken]->path, item->path);
            }
            if (duplicate) {
                ++r.duplicates;
                ++r.linesSkipped;
                continue;
            }
            if (2 * (hashes.size() + 1) > tableSize) {
                tableSize *= 2;
                table.assign(tableSize, 0);
                for (size_t taken = 0; taken < hashes.size(); ++taken)
                    table[slotOf(hashes[taken])] = static_cast<uint32_t>(taken + 1);
                at = slotOf(hash);
            }
            table[at] = static_cast<uint32_t>(input.size() + 1);
            hashes.push_back(hash);
            append(ItemRef(item.release()));
            ++r.linesTaken;
        }
        if (r.reason != CacheReadReport_c::Read) {
            // A file that failed, or grew too large, while it was read is
            // not read at all.
            const CacheReadReport_c::Reason_t why = r.reason;
            clearInput();
            known.clear();
            r = CacheReadReport_c();
            r.reason = why;
            return false;
        }
        known = input;
        return true;
    }

    // Replaces the file at `path` with the input's lines, all at once: a
    // failed write leaves the old file as it was. True when written.
    bool dumpInputToDisk(const Tool::Disk::Path_c& path) const {
        return Cache::replaceFile(path.c_str(), cacheText(input));
    }

    // Writes what the input changed since the cache was read into the file
    // at `path` as it is now (mergeIntoCache), all at once: a failed write
    // leaves the old file as it was. True when the file holds the changes;
    // otherwise `why` (where given) says why, as the user is told. With
    // `rewrite` the file is written even when the input changed nothing:
    // the lines of it no record could be read from go.
    bool mergeInputIntoDisk(const Tool::Disk::Path_c& path, bool rewrite = false, std::string* why = nullptr) {
        if (!mergeIntoCache(path, known, input, rewrite, why))
            return false;
        known = input;
        return true;
    }

    // What an engine changed in a cache file, made to the file as it is:
    // under the lock file beside it ("Cache.q5cf.lock"), the file is read
    // again; a record whose path `now` holds with another line than `known`
    // (added, read again or saved since the file was read) takes that
    // path's place, unless the file's record of the path changed meanwhile
    // too (another instance saved it: the path's record goes, and the next
    // scan reads its file again); a path `known` held and `now` does not
    // goes; every other record of the file stays where it is, and the new
    // ones follow in their order. Nothing is written when nothing changed,
    // unless `rewrite`. True when the file holds the result; otherwise
    // `why` (where given) says why: its lock file, or the write.
    static bool mergeIntoCache(const Tool::Disk::Path_c& path, const std::vector<ItemRef>& known,
                               const std::vector<ItemRef>& now, bool rewrite = false, std::string* why = nullptr) {
        std::unordered_map<std::string, std::string> before, after;
        for (const ItemRef& item : known)
            before.emplace(pathKey(item->path), std::string(item->dumpToString()));
        std::vector<std::pair<std::string, std::string>> changed;
        for (const ItemRef& item : now) {
            std::string key = pathKey(item->path);
            std::string line = item->dumpToString();
            if (!after.emplace(key, line).second)
                continue;
            const auto was = before.find(key);
            if (was == before.end() || was->second != line)
                changed.emplace_back(std::move(key), std::move(line));
        }
        bool dropped = false;
        for (const auto& [key, line] : before)
            dropped = dropped || after.count(key) == 0;
        if (changed.empty() && !dropped && !rewrite)
            return true;

        FileLock_c fileLock(std::string(path.c_str()) + ".lock");
        if (!fileLock.held()) {
            if (why != nullptr)
                *why = WriteFailure::reasonOf(fileLock);
            return false;
        }
        std::unordered_map<std::string, const std::string*> mine;
        for (const auto& [key, line] : changed)
            mine.emplace(key, &line);
        std::string text;
        std::unordered_set<std::string> placed;
        CacheReadReport_c report;
        Cache::LineReader_c lines(path.c_str(), report);
        std::string_view line;
        Item item;
        while (lines.next(line)) {
            const std::string stored(line);
            if (!item.restoreFromString(Kel::String_c(stored)))
                continue;
            const std::string key = pathKey(item.path);
            if (!placed.insert(key).second)
                continue;
            const auto was = before.find(key);
            const bool kept = after.count(key) != 0;
            const auto ours = mine.find(key);
            if (ours != mine.end()) {
                // Ours when the file still holds what this engine read.
                if (was == before.end() || was->second == stored) {
                    text += *ours->second;
                    text.push_back('\n');
                }
            } else if (kept || was == before.end()) {
                text += stored;
                text.push_back('\n');
            }
        }
        // A file that cannot be read (damaged, or no file of ours) is made
        // anew from this engine's records, as a scan makes it.
        if (report.reason != CacheReadReport_c::Read && report.reason != CacheReadReport_c::Missing)
            return Cache::replaceFile(path.c_str(), cacheText(now), why);
        for (const auto& [key, newLine] : changed) {
            // A record the file lost meanwhile that this engine had read
            // is another instance's removal: it stays out.
            if (placed.count(key) != 0 || before.count(key) != 0)
                continue;
            text += newLine;
            text.push_back('\n');
        }
        return Cache::replaceFile(path.c_str(), text, why);
    }

    // Brings the input in line with a folder's listing: removes the records
    // whose file is not listed (case ignored) and puts into `fresh` the
    // listed files that have no record. The records left keep their order.
    CompareResult_c compareUpdate(const ScanSet_t& disk, ScanSet_t& fresh) {
        return keepRecords(disk, fresh,
                           [&](const Tool::Disk::Path4Scan_c& key, const Tool::Disk::Path_c&, KeySet_t& keys) {
                               if (disk.count(key) == 0)
                                   return false;
                               keys.insert(key.getKey());
                               return true;
                           });
    }

    // Brings the input in line with its folder listed anew: a record stays
    // when its file is listed (case ignored), is not in `stale` (files to be
    // read again) and is the first record of its path; a record whose file
    // the listing left out past its limit stays while `stillThere(path)`
    // says so (the run that saved such a file lists it). The listed files
    // left without a record go into `fresh`. The records kept keep their
    // order.
    template <class StillThere>
    CompareResult_c refreshInput(const ScanSet_t& disk, const ScanSet_t& stale, StillThere stillThere,
                                 ScanSet_t& fresh) {
        return keepRecords(disk, fresh,
                           [&](const Tool::Disk::Path4Scan_c& key, const Tool::Disk::Path_c& path, KeySet_t& keys) {
                               const bool listed = disk.count(key) != 0;
                               return (listed ? stale.count(key) == 0 : stillThere(path)) &&
                                      keys.insert(key.getKey()).second;
                           });
    }

    // The cache file's text of a list: each record's line and "\n".
    static std::string cacheText(const std::vector<ItemRef>& items) {
        std::string text;
        text.reserve(items.size() * 96);  // a typical line, so that the text seldom moves
        for (const ItemRef& item : items) {
            text += item->dumpToString();
            text.push_back('\n');
        }
        return text;
    }

    // Shared by every engine of the kind in the process. The journal only
    // grows; NewItemsLock guards both of its lists.
    inline static std::vector<PostedItem_c> NewInputItems;
    inline static std::vector<PostedRemoval_c> DeletedInputItems;
    inline static Lock_c NewItemsLock;
    inline static Captain_c CacheSaver;

protected:
    std::vector<Slot_c> slots;

private:
    std::vector<ItemRef> input;
    // The records of the cache file as this engine last read or wrote it.
    std::vector<ItemRef> known;
    uint32_t newItemsSeen = 0;     // entries of NewInputItems applied
    uint32_t deletedItemsSeen = 0;  // entries of DeletedInputItems applied
    // Beside each record of the input, its name's hash with A to Z
    // lower-cased: a removal looks for its name in this array, not through
    // every record.
    std::vector<uint64_t> nameKeys;

    // The keys (case ignored) of the records a comparison keeps.
    using KeySet_t = std::unordered_set<std::string>;
    // The input keeps the records `keep(key, path, keys)` says to keep, in
    // their order (`keep` adds the key of each record it keeps to `keys`);
    // the listed files whose key no kept record has go into `fresh`.
    template <class Keep>
    CompareResult_c keepRecords(const ScanSet_t& disk, ScanSet_t& fresh, Keep keep) {
        fresh.clear();
        CompareResult_c result;
        std::vector<ItemRef> kept;
        std::vector<uint64_t> keptKeys;
        kept.reserve(input.size());
        keptKeys.reserve(input.size());
        KeySet_t keys;
        for (size_t i = 0; i < input.size(); ++i) {
            const Tool::Disk::Path4Scan_c key(input[i]->path);
            if (keep(key, input[i]->path, keys)) {
                kept.push_back(std::move(input[i]));
                keptKeys.push_back(nameKeys[i]);
            } else {
                ++result.removed;
            }
        }
        input.swap(kept);
        nameKeys.swap(keptKeys);
        for (const Tool::Disk::Path4Scan_c& listed : disk)
            if (keys.count(listed.getKey()) == 0)
                fresh.insert(listed);
        result.added = static_cast<uint32_t>(fresh.size());
        if (result.removed != 0)
            invalidateSlots();
        return result;
    }

    // Not make_shared: its type tag is a symbol that the dynamic loader
    // keeps unique across the process, and a library holding one can never
    // be unloaded, so its savers would never write at unload.
    static ItemRef share(const Item& item) { return ItemRef(new Item(item)); }

    // A record's path as a key, A to Z lower-cased.
    static std::string pathKey(const Kel::String_c& path) {
        std::string key(path.c_str());
        for (char& c : key)
            c = Kel::lowerByte(c);
        return key;
    }

    // FNV-1a of the text with A to Z lower-cased.
    static uint64_t hashNoCase(const Kel::String_c& text) {
        uint64_t hash = 14695981039346656037ull;
        for (char c : text)
            hash = (hash ^ static_cast<unsigned char>(Kel::lowerByte(c))) * 1099511628211ull;
        return hash;
    }

    void resetSlots() {
        for (Slot_c& s : slots) {
            s.criteria.reset();
            s.results.clear();
            s.valid = false;
        }
    }

    // The input changes only through these three, which keep nameKeys
    // beside it.
    void append(ItemRef item) {
        nameKeys.push_back(hashNoCase(item->getItemName()));
        input.push_back(std::move(item));
    }
    void clearInput() {
        input.clear();
        nameKeys.clear();
    }
    void removeFirstNamed(const Kel::String_c& name) {
        const uint64_t key = hashNoCase(name);
        for (size_t i = 0; i < input.size(); ++i) {
            if (nameKeys[i] == key && equalNoCase(input[i]->getItemName(), name)) {
                input.erase(input.begin() + static_cast<std::ptrdiff_t>(i));
                nameKeys.erase(nameKeys.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }

    // Tells this engine's own journal entries from the others'; never
    // reused, unlike an address.
    inline static std::atomic<uint64_t> nextSerial{1};
    const uint64_t serial = nextSerial.fetch_add(1);
    const Slot_c noSlot;
};

using PadEngine_c = Engine_c<LibrarianPadItem_c, LibrarianPadCriteria_c>;
using LoopEngine_c = Engine_c<LibrarianLoopItem_c, LibrarianLoopCriteria_c>;
using KitEngine_c = Engine_c<LibrarianKitItem_c, LibrarianKitCriteria_c>;
using MidiEngine_c = Engine_c<LibrarianMidiItem_c, LibrarianMidiCriteria_c>;

extern template class Engine_c<LibrarianPadItem_c, LibrarianPadCriteria_c>;
extern template class Engine_c<LibrarianLoopItem_c, LibrarianLoopCriteria_c>;
extern template class Engine_c<LibrarianKitItem_c, LibrarianKitCriteria_c>;
extern template class Engine_c<LibrarianMidiItem_c, LibrarianMidiCriteria_c>;

} // namespace Tool::Search
