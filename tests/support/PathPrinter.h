#pragma once
// Paths print as quoted text in test failure messages.
#include "base/Path_c.h"

#include <ostream>
#include <string>

namespace Tool::Disk {
inline void PrintTo(const Path_c& p, std::ostream* os) { *os << '\'' << static_cast<const std::string&>(p) << '\''; }
} // namespace Tool::Disk
