// The library scan's one message: what it gathered, put into words.

#include "library/ScanReport.h"

#include "base/OsLib_c.h"

#include <algorithm>
#include <system_error>

namespace Tool::Search {

namespace {

// "1 file" or "3 files".
std::string counted(size_t count, const char* one, const char* many) {
    // counted(1, "file", "files") gives "1 file"; a count of 0 takes the plural form: "0 files".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

// Line ends become the two visible characters "\n" or "\r", and any other byte below 0x20 becomes
// "?", so "a\tb" shows as "a?b". Bytes from 0x80 up pass unchanged, which keeps UTF-8 names whole.
std::string ScanReport_c::shown(const std::string& name) {
    std::string out;
    for (const char c : name) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (static_cast<unsigned char>(c) < 0x20)
            out += '?';
        else
            out += c;
    }
    return out;
}

void ScanReport_c::Files_t::add(const char* kindWord, const std::string& name, const std::string& told) {
    // The first non-empty text told is kept; an empty one leaves the slot open for a later file.
    if (firstTold.empty())
        firstTold = told;
    // Every file is counted, but only the first NamesShown names are kept to be listed.
    ++count;
    if (names.size() < NamesShown)
        names.push_back(std::string(kindWord) + ": " + shown(name));
}

void ScanReport_c::Files_t::appendTo(std::string& out) const {
    for (const std::string& name : names)
        out += "  " + name + "\n";
    // With 12 files counted and 10 names kept, the list ends in "... and 2 more".
    if (count > names.size())
        out += "  ... and " + std::to_string(count - names.size()) + " more\n";
}

void ScanReport_c::addParagraph(std::string text) { paragraphs.push_back(std::move(text)); }

void ScanReport_c::addUnreadableFolder(const char* kindWord, const std::string& folder, int error) {
    // The error number is put into words by the generic category, as strerror would.
    paragraphs.push_back(std::string("The Librarian ") + kindWord + " Directory:\n" + folder + "\ncannot be read (" +
                         std::generic_category().message(error) + "). Its library stays as it was.\n");
}

void ScanReport_c::addCacheRead(const char* kindWord, const std::string& cachePath, const CacheReadReport_c& read) {
    // A cache that does not exist gives no paragraph at all.
    if (read.reason == CacheReadReport_c::Missing)
        return;
    if (read.reason != CacheReadReport_c::Read) {
        paragraphs.push_back(std::string("The Librarian ") + kindWord + " cache file:\n" + cachePath +
                             "\ncould not be read (" + read.describeReason() +
                             "). The files of its folder are read again.\n");
        return;
    }
    // Blank lines name no file: nothing of theirs is read again.
    const unsigned damaged = read.linesSkipped - std::min(read.blankLines, read.linesSkipped);
    if (damaged > 0)
        paragraphs.push_back(counted(damaged, "line", "lines") + " of the Librarian " + kindWord + " cache file:\n" +
                             cachePath + "\n" + (damaged == 1 ? "was" : "were") +
                             " damaged or repeated and left out. Their files are read again.\n");
    if (read.blankLines > 0)
        paragraphs.push_back(counted(read.blankLines, "blank line", "blank lines") + " of the Librarian " + kindWord +
                             " cache file:\n" + cachePath + "\n" + (read.blankLines == 1 ? "was" : "were") +
                             " left out.\n");
}

void ScanReport_c::addLeftOut(const char* kindWord, const std::string& folder, size_t count, int limit) {
    // Nothing was left out, so no paragraph is added.
    if (count == 0)
        return;
    paragraphs.push_back(std::string("The library lists at most ") + std::to_string(limit) + " " + kindWord +
                         " files, the first by name (letter case ignored). The Librarian " + kindWord +
                         " Directory:\n" + folder + "\nholds more: " + counted(count, "file is", "files are") +
                         " left out.\n");
}

void ScanReport_c::addRefusedFile(const char* kindWord, const std::string& name, const std::string& told) {
    refused.add(kindWord, name, told);
}

void ScanReport_c::addRemark(const char* kindWord, const std::string& name, const std::string& told) {
    remarked.add(kindWord, name, told);
}

void ScanReport_c::addUnusableName(const char* kindWord, const std::string& name) { unusable.add(kindWord, name); }

void ScanReport_c::addNotRegular(const char* kindWord, const std::string& name) { notRegular.add(kindWord, name); }

std::string ScanReport_c::text() const {
    std::string out;
    // Each paragraph ends in a line feed, so the one put before the next paragraph leaves a blank
    // line between them.
    for (const std::string& paragraph : paragraphs) {
        if (!out.empty())
            out += "\n";
        out += paragraph;
    }
    // The file sections always come after the paragraphs and in this order: refused, remarked,
    // unusable names, entries that are not files. Each section starts with a blank line when text
    // comes before it.
    if (refused.count > 0) {
        if (!out.empty())
            out += "\n";
        out += "The library could not read " + counted(refused.count, "file", "files") +
               (refused.count == 1 ? "; it is" : "; they are") +
               " left out and tried again at the next start:\n";
        refused.appendTo(out);
        // Only the first reason is given; the others are not kept, whatever they said.
        if (!refused.firstTold.empty())
            out += std::string(refused.count == 1 ? "The reason:\n" : "The first reason given:\n") +
                   refused.firstTold + "\n";
    }
    if (remarked.count > 0) {
        if (!out.empty())
            out += "\n";
        out += "The library read " + counted(remarked.count, "file", "files") + " with a remark:\n";
        remarked.appendTo(out);
        if (!remarked.firstTold.empty())
            out += std::string(remarked.count == 1 ? "The remark:\n" : "The first remark:\n") + remarked.firstTold +
                   "\n";
    }
    if (unusable.count > 0) {
        if (!out.empty())
            out += "\n";
        out += "The library cannot keep " + counted(unusable.count, "file", "files") +
               " by name: a name that holds a line end or the character |, or nothing before its extension, "
               "cannot stand in a line of its cache file. Rename " +
               (unusable.count == 1 ? "it" : "them") + " to use " + (unusable.count == 1 ? "it" : "them") + ":\n";
        unusable.appendTo(out);
    }
    if (notRegular.count > 0) {
        if (!out.empty())
            out += "\n";
        out += "The library leaves out " + counted(notRegular.count, "entry", "entries") +
               " named like a library file but " + (notRegular.count == 1 ? "is" : "are") +
               " no plain file (a link, a folder, a device or a pipe):\n";
        notRegular.appendTo(out);
    }
    return out;
}

void ScanReport_c::tell() {
    // The report is shown machine-wide only when it holds something, but it is reset to a fresh
    // one either way, so the next scan starts empty.
    if (!empty())
        OsLib_c::tellMachineWide(Title, text().c_str());
    *this = ScanReport_c();
}

} // namespace Tool::Search
