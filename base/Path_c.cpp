/*
 * Implements the path operations declared with Path_c. Each constructor and text assignment goes
 * through assignText, which stores the bytes and sets the absolute flag from a leading "/". The
 * queries slice the text at its last "." or "/" and wrap the slice in a new Path_c. separatorsRead
 * maps foreign separators and reserved characters before a path is built, and Extension_c splits
 * one blank-separated text into its entries.
 */
#include "base/Path_c.h"

namespace Tool::Disk {

const Path_c Path_c::EmptyPath;

void Path_c::assignText(const std::string& text) {
    std::string::operator=(text);
    // "/a" is absolute, while "a/b" and the empty text are not.
    absolute = !empty() && front() == '/';
}

Path_c::Path_c(const char* text) { assignText(text ? text : ""); }

Path_c separatorsRead(const std::string& text) {
    std::string read;
    read.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        // Worked case: "C:\a?" becomes "C/a_", with the colon dropped, the backslash made "/" and
        // "?" made "_".
        case '*': case '|': case '"': case '?': read.push_back('_'); break;
        case ':': break;
        case '\\': read.push_back('/'); break;
        default: read.push_back(c); break;
        }
    }
    return Path_c(read);
}

Path_c::Path_c(const Kel::String_c& text) { assignText(text); }

Path_c& Path_c::operator=(const char* text) {
    assignText(text ? text : "");
    return *this;
}

Path_c& Path_c::convertToRelative() {
    if (absolute) {
        erase(0, 1);
        absolute = false;
    }
    return *this;
}

Kel::String_c Path_c::getExt() const {
    const size_t dot = rfind('.');
    // A final dot gives no extension, so "a." yields empty and "a.txt" yields "txt".
    if (dot == npos || dot + 1 >= size())
        return {};
    return Kel::String_c(substr(dot + 1));
}

Path_c Path_c::getExtStripped() const {
    const size_t dot = rfind('.');
    const size_t slash = rfind('/');
    // A dot counts only after the last "/", so "dir.d/file" stays as it is while "dir/f.txt"
    // becomes "dir/f".
    if (dot != npos && (slash == npos || dot > slash))
        return Path_c(Kel::String_c(substr(0, dot)));
    return Path_c(static_cast<const Kel::String_c&>(*this));
}

void Path_c::changeExtension(const char* extension) {
    *this = getExtStripped();
    append(".");
    append(extension ? extension : "");
}

Path_c Path_c::getParent() const {
    // The root, the empty path and a bare name with no "/" are their own parents; "/a" gives the
    // empty path.
    if (isRoot() || empty())
        return *this;
    const size_t slash = rfind('/');
    if (slash == npos)
        return *this;
    return Path_c(Kel::String_c(substr(0, slash)));
}

Path_c Path_c::getLeaf() const {
    const size_t slash = rfind('/');
    if (slash == npos)
        return *this;
    return Path_c(Kel::String_c(substr(slash + 1)));
}

Path_c Path_c::getTopLevelStripped() const {
    const std::string rest = absolute ? substr(1) : std::string(*this);
    const size_t slash = rest.find('/');
    // "/top/rest/x" gives "rest/x"; "top" and "top/" give the empty path.
    if (slash == npos || slash + 1 >= rest.size())
        return {};
    return Path_c(Kel::String_c(rest.substr(slash + 1)));
}

bool Path_c::isIdenticalPath(const Path_c& other) const { return compare(other, false) == 0; }

bool Path_c::isAtOrBelowPath(const Path_c& other) const {
    if (isIdenticalPath(other))
        return true;
    // The parents (getParent, climbed to the end) are the texts before each
    // "/", from the right, down to the root, which is its own parent. Only
    // the one as long as `other` can be it: looked at in one pass, where a
    // climb would copy each parent.
    const size_t at = other.size();
    // Worked case: for "/a/b" below "/a", at is 2 and the "/" there passes, so "/a" is compared
    // with other.
    if (at >= size() || (*this)[at] != '/')
        return false;
    // The climb of "/a/b" ends at "" (the parent of "/a"); that of "//a" at
    // the root "/", and the root has no parent at all.
    if (at == 0 && (isRoot() || (size() > 1 && (*this)[1] == '/')))
        return false;
    return Kel::String_c(substr(0, at)).compare(other, false) == 0;
}

Path_c& Path_c::operator/=(const Path_c& b) {
    // An absolute b replaces the whole path, and an empty b leaves it unchanged.
    if (b.absolute) {
        *this = b;
    } else if (!b.empty()) {
        push_back('/');
        append(b);
    }
    return *this;
}

Kel::String_c Path_c::createCFURL() const {
    if (!isUTF8Compliant())
        return {};
    static const char* hex = "0123456789ABCDEF";
    Kel::String_c url("file://");
    for (unsigned char c : *this) {
        // Each byte outside the unreserved set becomes "%" and two upper-case hex digits, so a
        // space becomes "%20".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            url.push_back(hex[c >> 4]);
            url.push_back(hex[c & 15]);
        }
    }
    return url;
}

bool Path_c::LexLessFunctor_c::operator()(const Path_c& a, const Path_c& b) const {
    return a.compare(b, false) < 0;
}

Path_c operator/(const Path_c& a, const Path_c& b) {
    if (b.isAbsolute())
        return b;
    if (b.empty())
        return a;
    if (a.empty())
        return b;
    // "a/" joined with "b" gives "a/b" with no doubled separator.
    if (a.back() == '/')
        return Path_c(Kel::String_c(a) + b);
    return Path_c(Kel::String_c(a) + '/' + b);
}

void Extension_c::setExtensions(const char* text) { setExtensions(Kel::String_c(text ? text : "")); }

void Extension_c::setExtensions(const Kel::String_c& text) {
    // The source text is kept for getSource and for copying from another Extension_c.
    source = text;
    source.tokenize(list, ' ');
}

} // namespace Tool::Disk
