#pragma once
// File URIs as drags carry them (the "text/uri-list" form: one URI a line,
// lines ending in CR LF, "#" lines comments). Dropped lists come from
// other programs and are read as outside input: only "file://" URIs of
// this host (an empty host or "localhost") name files; their percent
// escapes are decoded, and a URI with a bad escape, an escaped zero byte,
// a control character, a query or a fragment names none.

#include <string>
#include <string_view>
#include <vector>

namespace VSTGUI {

// The path a file URI names; false (path untouched) for anything else.
bool filePathOfUri(std::string_view uri, std::string& path);
// The paths of the list's file URIs, in list order; other lines are left
// out.
std::vector<std::string> filePathsOfUriList(std::string_view list);
// An absolute path as a file URI with an empty host: every byte but
// letters, digits, "-", ".", "_", "~" and "/" percent-escaped.
std::string fileUriOfPath(std::string_view path);

} // namespace VSTGUI
