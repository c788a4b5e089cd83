#pragma once
// What one library scan has to tell the user, gathered while it runs and
// told in one message box at its end, after every lock is released: the
// folders that are missing or cannot be read, cache files that were not
// read or had damaged lines, cache files that could not be written, the
// files the engine refused, and the file names the library cannot keep.
// A scan that finds nothing to tell shows nothing.

#include "library/LibraryCache.h"

#include <string>
#include <vector>

namespace Tool::Search {

class ScanReport_c {
public:
    // Every library message of the scan carries this title.
    static constexpr const char* Title = "Kelvara QDV Error!";
    // Names listed by name in the message; more are counted.
    static constexpr size_t NamesShown = 5;
    // A name as it can stand on one line of a message: line ends and other
    // control characters spelt out.
    static std::string shown(const std::string& name);

    // A complete paragraph of fixed text (the folder messages, a failed
    // cache write).
    void addParagraph(std::string text);
    // A library folder that exists but cannot be listed: its library is
    // left as its cache has it.
    void addUnreadableFolder(const char* kindWord, const std::string& folder, int error);
    // A cache file that was not read, or was read with lines left out
    // (damaged or repeated ones, whose files are read again, and blank
    // ones). Nothing for a missing cache or a clean one.
    void addCacheRead(const char* kindWord, const std::string& cachePath, const CacheReadReport_c& read);
    // A file the engine refused; `told` is what the engine said about it
    // (its first message), possibly empty.
    void addRefusedFile(const char* kindWord, const std::string& name, const std::string& told);
    // A file that was read, but about which the engine had something to
    // say (`told`, its first message).
    void addRemark(const char* kindWord, const std::string& name, const std::string& told);
    // A listed file whose name the library cannot keep (a line end, a
    // character that path cleaning changes, an empty name).
    void addUnusableName(const char* kindWord, const std::string& name);
    // Further such files, counted but not named.
    void addUnnamedUnusable(size_t count) { unusable.count += count; }
    // Files of a library folder past the listing's limit, which the
    // library leaves out.
    void addLeftOut(const char* kindWord, const std::string& folder, size_t count, int limit);

    // An entry of a library file's name that is no regular file.
    void addNotRegular(const char* kindWord, const std::string& name);
    // Further such entries, counted but not named (a listing keeps the
    // names of only so many).
    void addUnnamedNotRegular(size_t count) { notRegular.count += count; }

    bool empty() const {
        return paragraphs.empty() && refused.count == 0 && remarked.count == 0 && unusable.count == 0 &&
               notRegular.count == 0;
    }
    size_t refusedCount() const { return refused.count; }
    size_t unusableCount() const { return unusable.count; }
    // The message's text: the paragraphs in the order they came, then the
    // refused files, the files read with remarks, the unusable names, the
    // entries that are no files. Empty when empty().
    std::string text() const;
    // Shows text() in one message box (nothing when empty) and forgets
    // everything. A scan runs when the instance starts, before any window:
    // the box then also waits for the first editor window of the process.
    void tell();

private:
    // Files of one sort: how many, the first NamesShown of them ("Pad:
    // name") and the first thing the engine said about one.
    struct Files_t {
        size_t count = 0;
        std::vector<std::string> names;
        std::string firstTold;
        void add(const char* kindWord, const std::string& name, const std::string& told = {});
        // The listed names, one a line, then the count of the rest.
        void appendTo(std::string& out) const;
    };

    std::vector<std::string> paragraphs;
    Files_t refused;
    Files_t remarked;
    Files_t unusable;
    Files_t notRegular;
};

} // namespace Tool::Search
