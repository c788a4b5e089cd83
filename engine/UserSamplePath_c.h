#pragma once
// A user sample folder: its path and the name the sample browsers show. Its
// one-line text form (the sample folder list file) is the path, byte for
// byte, "|" and the name; an empty field is written as one blank. A name
// never carries "|" or a line end into the line: they are written, and
// read, as blanks. A path holding either has no text form (fitsALine).

#include "base/Path_c.h"
#include "base/String_c.h"

#include <cstddef>
#include <string>
#include <vector>

class UserSamplePath_c {
public:
    UserSamplePath_c() = default;
    UserSamplePath_c(const Tool::Disk::Path_c& path, const Kel::String_c& name) : path(path), name(name) {}

    // "path|name": the path's text, the name as cleanName leaves it.
    Kel::String_c store() const;
    // Reads a line of the text form: split at every "|" with empty pieces
    // dropped, it must give exactly two pieces (the path, as it stands, and
    // the name, cleaned) and a path that is not blank. False, and both
    // emptied, otherwise.
    bool restore(const Kel::String_c& line);

    // A line of a folder list file that restore refuses (or one longer than
    // the reader takes), as it was without its line feed, and how many
    // taken lines stood before it.
    struct RefusedLine_t {
        size_t takenBefore = 0;
        std::string text;
        bool operator==(const RefusedLine_t& other) const = default;
    };

    // The entries of a folder list file's bytes, in file order: every line
    // (ended by a line feed, or the last one by the end) that restore takes;
    // lines longer than maxLine bytes are skipped whole. The lines skipped
    // go to `refused` when it is given.
    static std::vector<UserSamplePath_c> readList(const char* data, size_t size, size_t maxLine,
                                                  std::vector<RefusedLine_t>* refused = nullptr);
    // The file's text for a list: one line per entry, each refused line
    // back after as many entries as stood before it when it was read (after
    // the last entry when the list has become shorter), as it was.
    static std::string writeList(const std::vector<UserSamplePath_c>& list, const std::vector<RefusedLine_t>& refused);

    // A name as the text form can hold it: "|" and line ends become
    // blanks, then leading and trailing blanks go.
    static Kel::String_c cleanName(const Kel::String_c& text);
    // True when the text form can hold the path as it is: it holds no "|"
    // and no line end. A path is never changed to fit: a folder whose path
    // does not is refused.
    static bool fitsALine(const Tool::Disk::Path_c& path);

    bool operator==(const UserSamplePath_c& other) const = default;

    Tool::Disk::Path_c path;
    Kel::String_c name;
};
