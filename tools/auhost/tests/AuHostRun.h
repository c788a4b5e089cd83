#pragma once
// Running qdv-auhost as users and tests run it, and reading its report.
#include "tools/tests/ToolRun.h"

#include <sstream>
#include <string>
#include <vector>

namespace auhosttest {

using tooltest::exists;
using tooltest::ToolRun;

// A path as one word of a shell line.
inline std::string quote(const std::string& path) {
    std::string q;
    q.reserve(path.size() + 2);
    q += '\'';
    q += path;
    q += '\'';
    return q;
}

// Runs the tool with arguments as a shell line reads them.
inline ToolRun runTool(const std::string& tool, const std::string& args, const qdvtest::TempDir& dir) {
    return tooltest::run(quote(tool) + " " + args, dir);
}

// The report's lines.
inline std::vector<std::string> lines(const std::string& report) {
    std::vector<std::string> all;
    std::istringstream in(report);
    std::string one;
    while (std::getline(in, one))
        all.push_back(one);
    return all;
}

// The answer of the first step labelled label at or after line from (its
// index goes to *at); empty when there is none.
inline std::string answer(const std::vector<std::string>& report, const std::string& label, size_t from = 0,
                          size_t* at = nullptr) {
    const std::string head = label + ": ";
    for (size_t i = from; i < report.size(); ++i)
        if (report[i].rfind(head, 0) == 0) {
            if (at)
                *at = i;
            return report[i].substr(head.size());
        }
    return "";
}

} // namespace auhosttest
