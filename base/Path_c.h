#pragma once
// File paths: text with "/" as separator and an absolute flag. A path built
// from text keeps it byte for byte: every byte but "/" and the zero may
// stand in a file name, and a name the file system, a panel, a stored
// setting or a file of the user's gave is the name of that file. Where a
// name is made from something else (a name the user typed, a foreign kit's
// text written on another system), its maker reads it first.

#include "base/String_c.h"

#include <vector>

namespace Tool::Disk {

class Path_c : public Kel::String_c {
public:
    Path_c() = default;
    Path_c(const char* text);
    Path_c(const Kel::String_c& text);
    Path_c(const std::string& text) : Path_c(Kel::String_c(text)) {}
    Path_c(const Path_c&) = default;
    Path_c& operator=(const Path_c&) = default;
    Path_c& operator=(const char* text);

    static const Path_c EmptyPath;
    static constexpr char PathSeparator = '/';

    bool isAbsolute() const { return absolute; }
    bool isRoot() const { return absolute && *this == "/"; }
    bool isPath() const { return find('/') != npos; }
    Path_c& convertToRelative();

    Kel::String_c getExt() const;
    Path_c getExtStripped() const;
    void changeExtension(const char* extension);
    Path_c getParent() const;
    Path_c getLeaf() const;
    Path_c getTopLevelStripped() const;

    bool isIdenticalPath(const Path_c& other) const;
    bool isAtOrBelowPath(const Path_c& other) const;

    // Grows the path by one component, "/" and its text, with no look at
    // what either ends with (see operator/ for the join of a folder and a
    // name).
    Path_c& operator/=(const Path_c& b);

    // The file URL of the path: "file://" and the percent-escaped
    // UTF-8 text; empty when the text is not valid UTF-8.
    Kel::String_c createCFURL() const;

    // Orders paths by their lower-cased texts; paths differing only in case
    // are one.
    struct LexLessFunctor_c {
        bool operator()(const Path_c& a, const Path_c& b) const;
    };

private:
    void assignText(const std::string& text);
    bool absolute = false;
};

// A folder and a name joined: b when it is absolute; the other one when
// either is empty; else a, "/" unless a ends with one, and b.
Path_c operator/(const Path_c& a, const Path_c& b);

// A path written on another system, as such systems mean it and as this
// one read every path before it kept names byte for byte: backslashes
// are separators ("/"), colons (of drive letters and of old volume paths)
// are dropped, and "*", "|", '"' and "?", which no name of those systems
// holds, stand for "_".
Path_c separatorsRead(const std::string& text);

// A list of file extensions (or dialog patterns such as "*.fxp") parsed from
// one blank-separated text.
class Extension_c {
public:
    Extension_c() = default;
    Extension_c(const Kel::String_c& source) { setExtensions(source); }
    Extension_c(const char* source) { setExtensions(source); }
    Extension_c(const Extension_c&) = default;
    Extension_c& operator=(const Extension_c&) = default;

    void setExtensions(const char* source);
    void setExtensions(const Kel::String_c& source);
    void setExtensions(const Extension_c& other) { setExtensions(other.source); }

    Kel::String_c operator[](unsigned i) const { return i < list.size() ? list[i] : Kel::String_c(); }
    size_t size() const { return list.size(); }
    bool empty() const { return list.empty(); }
    const std::vector<Kel::String_c>& entries() const { return list; }
    const Kel::String_c& getSource() const { return source; }

private:
    std::vector<Kel::String_c> list;
    Kel::String_c source;
};

// A path with its lower-cased text, for sets kept in case-insensitive order.
class Path4Scan_c : public Path_c {
public:
    Path4Scan_c(const Path_c& path) : Path_c(path), key(Kel::String_c(path).toLower()) {}
    const Kel::String_c& getKey() const { return key; }

    struct LessFunctor {
        bool operator()(const Path4Scan_c& a, const Path4Scan_c& b) const {
            return a.key.std::string::compare(b.key) < 0;
        }
    };

private:
    Kel::String_c key;
};

} // namespace Tool::Disk
