#pragma once
// The surface of a unit as qdv-auhost reaches it: a table of properties
// (scope, element, size, writable, expected status of the info and of the
// read) and of calls (a script line and the start of the unit's answer),
// run through the host against a unit library. The sine device's table is
// in PropertyTableTest.cpp; another unit's test includes this header and
// runs its own table the same way.
#include "tools/auhost/tests/AuHostRun.h"

#include <algorithm>
#include <string>
#include <vector>

namespace auhosttest {

struct PropertyRow {
    const char* property;  // a name of the script or a number
    const char* scope;
    unsigned element;
    int infoStatus;
    unsigned size;         // when infoStatus is 0
    int writable;          // when infoStatus is 0
    int getStatus;
    const char* getArgs = "";     // e.g. "param 0 value 0.5", "as address"
    const char* shows = nullptr;  // text the read's answer holds
};

struct CallRow {
    const char* command;  // a script line (or, when not scripted, a line the report holds)
    const char* answer;   // the start of its answer in the report
    bool scripted = true;
};

struct UnitTable {
    std::vector<CallRow> before;  // calls made first
    std::vector<PropertyRow> properties;
    std::vector<CallRow> after;   // calls made last
};

inline std::string infoAnswer(const PropertyRow& r) {
    std::string a = "status " + std::to_string(r.infoStatus);
    if (r.infoStatus == 0)
        a += " size " + std::to_string(r.size) + " writable " + std::to_string(r.writable);
    return a;
}

inline std::string label(const char* command, const PropertyRow& r) {
    std::string l = std::string(command) + " " + r.property + " " + r.scope + " " + std::to_string(r.element);
    if (command[0] == 'g' && r.getArgs[0])
        l += std::string(" ") + r.getArgs;
    return l;
}

// Runs the table through the host against the unit, in order, and checks
// every row.
inline void runUnitTable(const std::string& tool, const std::string& unit, const UnitTable& table,
                         const std::string& options = "") {
    qdvtest::TempDir dir;
    std::string script;
    for (const CallRow& c : table.before)
        if (c.scripted)
            script += std::string(c.command) + "\n";
    for (const PropertyRow& r : table.properties)
        script += label("info", r) + "\n" + label("get", r) + "\n";
    for (const CallRow& c : table.after)
        if (c.scripted)
            script += std::string(c.command) + "\n";
    dir.write("table.txt", script);
    const ToolRun run = runTool(tool, quote(unit) + " --script " + quote(dir.file("table.txt")) + " " + options, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> report = lines(run.out);
    size_t at = 0;
    auto expect = [&](const std::string& l, const std::string& start, const char* holds) {
        size_t found = at;
        const std::string a = answer(report, l, at, &found);
        EXPECT_TRUE(found >= at && found < report.size() && report[found].rfind(l, 0) == 0) << l << ": not reported";
        EXPECT_EQ(a.rfind(start, 0), 0u) << l << ": answered \"" << a << "\", expected \"" << start << "...\"";
        if (holds) {
            EXPECT_NE(a.find(holds), std::string::npos) << l << ": \"" << a << "\" does not hold \"" << holds << "\"";
        }
        at = found + 1;
    };
    auto expectCall = [&](const CallRow& c) {
        if (c.scripted) {
            expect(c.command, c.answer, nullptr);
            return;
        }
        const auto line = std::find(report.begin() + static_cast<std::ptrdiff_t>(std::min(at, report.size())),
                                    report.end(), c.command);
        EXPECT_NE(line, report.end()) << "the report does not hold \"" << c.command << "\" after line " << at;
        at = static_cast<size_t>(line - report.begin()) + 1;
    };
    for (const CallRow& c : table.before)
        expectCall(c);
    for (const PropertyRow& r : table.properties) {
        expect(label("info", r), infoAnswer(r), nullptr);
        expect(label("get", r), "status " + std::to_string(r.getStatus), r.shows);
    }
    for (const CallRow& c : table.after)
        expectCall(c);
}

} // namespace auhosttest
