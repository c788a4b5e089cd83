// Every command a user runs answers -h and --help alike: help on standard
// output, nothing on standard error, exit code 0, and no work done; a
// command line it cannot take is told on standard error with exit code 1.
#include "tools/tests/ToolRun.h"

namespace {

using namespace tooltest;

struct HelpCase {
    // The command runs exactly as given. Built tools come from a macro path, and scripts from
    // QDV_SOURCE_FOLDER joined to a literal by string-literal concatenation, so each entry is a
    // single path.
    const char* command;
    const char* usage;  // the start of the help
};

// Entries under #ifdef exist only when the build defines that macro, so the table and the runs
// below grow or shrink with the build.
const HelpCase kCommands[] = {
    {QDV_HOST_TOOL, "usage: qdv-host"},
    {QDV_RENDER_TOOL, "usage: qdv-render"},
    {QDV_GROOVE_TOOL, "usage: qdv-bench-groove"},
    {QDV_ONSETS_TOOL, "usage: qdv-probe-onsets"},
    {QDV_FLOOR_TOOL, "usage: qdv-floor-mixer"},
#ifdef QDV_KERNEL_CHECK_TOOL
    {QDV_KERNEL_CHECK_TOOL, "usage: qdv-kernel-check"},
#endif
    {QDV_FACTORY_TOOL, "usage: qdv-factory-kit"},
    {QDV_AUHOST_TOOL, "usage: qdv-auhost"},
#ifdef QDV_AU_GROOVE_TOOL
    {QDV_AU_GROOVE_TOOL, "usage: qdv-au-groove"},
#endif
    {QDV_AU_ICON_TOOL, "usage: qdv-au-icon"},
    {QDV_XDND_PEER_TOOL, "usage: qdv-xdnd-peer"},
    {QDV_BITMAPS_TOOL, "usage: qdv-bitmaps"},
    {QDV_SHOT_TOOL, "usage: qdv-window-shot"},
    {QDV_COMPARE_TOOL, "usage: qdv-picture-compare"},
    {QDV_SOURCE_FOLDER "/scripts/run.sh", "usage: scripts/run.sh"},
    {QDV_SOURCE_FOLDER "/scripts/test.sh", "usage: [FUZZ_SECONDS=240] [QDV_JOBS=N] scripts/test.sh"},
    {QDV_SOURCE_FOLDER "/scripts/build.sh", "usage: scripts/build.sh"},
    {QDV_SOURCE_FOLDER "/scripts/deps.sh", "usage: scripts/deps.sh"},
    {QDV_SOURCE_FOLDER "/scripts/fuzz.sh", "usage: scripts/fuzz.sh"},
    {QDV_SOURCE_FOLDER "/scripts/xvfb.sh", "usage: scripts/xvfb.sh"},
    {QDV_SOURCE_FOLDER "/scripts/renew-sound-references.sh", "usage: scripts/renew-sound-references.sh"},
    {QDV_SOURCE_FOLDER "/bench/compare.sh", "usage: bench/compare.sh"},
    {QDV_SOURCE_FOLDER "/bench/au_compare.sh", "usage: bench/au_compare.sh"},
    {QDV_SOURCE_FOLDER "/tools/tests/host_ids.sh", "usage: tools/tests/host_ids.sh"},
    {QDV_SOURCE_FOLDER "/resources/tests/install_check.sh", "usage: resources/tests/install_check.sh"},
    {QDV_SOURCE_FOLDER "/samples/tests/fixtures/make-fixtures.sh", "usage: samples/tests/fixtures/make-fixtures.sh"},
    {QDV_SOURCE_FOLDER "/engine/tests/data/make_directory_table.py", "usage: python3 make_directory_table.py"},
    {QDV_SOURCE_FOLDER "/tools/tests/ardour_channels.sh", "usage: tools/tests/ardour_channels.sh"},
    {QDV_SOURCE_FOLDER "/tools/tests/ardour_install.sh", "usage: tools/tests/ardour_install.sh"},
    {QDV_SOURCE_FOLDER "/tools/tests/host_editor.sh", "usage: tools/tests/host_editor.sh"},
    {QDV_SOURCE_FOLDER "/tools/tests/host_editor_qdv.sh", "usage: tools/tests/host_editor_qdv.sh"},
    {QDV_SOURCE_FOLDER "/tools/tests/host_panel_qdv.sh", "usage: tools/tests/host_panel_qdv.sh"},
    {QDV_SOURCE_FOLDER "/tools/tests/host_question_qdv.sh", "usage: tools/tests/host_question_qdv.sh"},
    {QDV_SOURCE_FOLDER "/tools/tests/host_scan.sh", "usage: tools/tests/host_scan.sh"},
};

// Every entry is run twice, once per spelling, so a command that only handles one of -h and --help
// fails here.
TEST(CommandHelp, HelpGoesToStandardOutputWithExitCodeZero) {
    for (const HelpCase& c : kCommands) {
        for (const char* option : {"-h", "--help"}) {
            SCOPED_TRACE(std::string(c.command) + " " + option);
            // A fresh folder for each run keeps whatever one command leaves behind from reaching
            // the next.
            qdvtest::TempDir dir;
            // Single quotes around the path keep a source folder with spaces in it as one word on
            // the command line.
            const ToolRun r = run(std::string("'") + c.command + "' " + option, dir);
            EXPECT_EQ(r.exitCode, 0);
            // rfind with position 0 can only match at the start, so this yields 0 only when
            // standard output begins with the usage text. For example, "usage: qdv-host ..." gives
            // 0, and "\nusage: qdv-host" gives npos.
            EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out;
            EXPECT_EQ(r.err, "");
        }
    }
}

// A refusal must meet all four checks below at once: exit 1, the message and a usage line on
// standard error, and empty standard output.
TEST(CommandHelp, AnArgumentACommandCannotTakeIsToldWithExitCodeOne) {
    qdvtest::TempDir dir;
    // The command is a std::string because several cases build it at run time around
    // dir.file("g"). The message is a fragment looked for anywhere in standard error, not a whole
    // line.
    const struct {
        std::string command;
        const char* message;
    } cases[] = {
        {std::string("'") + QDV_GROOVE_TOOL + "'", "the first argument names the folder to write"},
        {std::string("'") + QDV_GROOVE_TOOL + "' '" + dir.file("g") + "' --bpm 90", "unknown argument --bpm"},
        {std::string("'") + QDV_GROOVE_TOOL + "' '" + dir.file("g") + "' --seconds", "--seconds needs a value"},
        {std::string("'") + QDV_GROOVE_TOOL + "' '" + dir.file("g") + "' --seconds 0", "--seconds takes a length"},
        {std::string("'") + QDV_GROOVE_TOOL + "' '" + dir.file("g") + "' --seed x", "--seed takes a whole number"},
        {"'" QDV_SOURCE_FOLDER "/scripts/run.sh' now", "scripts/run.sh takes no arguments"},
        {"'" QDV_SOURCE_FOLDER "/scripts/test.sh' all", "scripts/test.sh takes no arguments"},
        {"'" QDV_SOURCE_FOLDER "/scripts/deps.sh' everything", "scripts/deps.sh: unknown argument everything"},
        {"'" QDV_SOURCE_FOLDER "/scripts/fuzz.sh' long", "scripts/fuzz.sh: SECONDS is a whole number, not long"},
        {"'" QDV_SOURCE_FOLDER "/scripts/build.sh' fast", "scripts/build.sh: unknown build kind: fast"},
        {"'" QDV_SOURCE_FOLDER "/scripts/renew-sound-references.sh' tsan",
         "scripts/renew-sound-references.sh: unknown build kind: tsan"},
        {std::string("'") + QDV_FACTORY_TOOL + "'", "usage: qdv-factory-kit"},
#ifdef QDV_AU_GROOVE_TOOL
        {std::string("'") + QDV_AU_GROOVE_TOOL + "' '" + dir.file("g") + "'", "usage: qdv-au-groove"},
#endif
        {std::string("'") + QDV_AU_ICON_TOOL + "'", "usage: qdv-au-icon"},
        {std::string("'") + QDV_AU_ICON_TOOL + "' --bogus", "usage: qdv-au-icon"},
        {"'" QDV_SOURCE_FOLDER "/tools/tests/host_ids.sh' one.so", "usage: tools/tests/host_ids.sh"},
    };
    // All cases share one folder, so a single case that wrongly creates "g" also fails the check
    // on every case after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const ToolRun r = run(c.command, dir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Where the expected message is the usage line itself, as for qdv-factory-kit and
        // qdv-au-icon, this check and the one above test the same text.
        EXPECT_NE(r.err.find("usage: "), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        // The groove cases name "g" as the folder to write. A refused command line must leave it
        // uncreated.
        EXPECT_FALSE(exists(dir.file("g")));
    }
}

// A CI machine checks the sound references and never renews them: the
// script refuses before it builds anything, whatever CI holds. It runs from
// a copy in a folder of its own, which holds nothing it could build.
TEST(CommandHelp, RenewingTheSoundReferencesIsRefusedWhereCiIsSet) {
    qdvtest::TempDir dir;
    // mkdir returns 0 only if the folder is new, so a leftover folder stops the test here rather
    // than later.
    ASSERT_EQ(::mkdir(dir.file("scripts").c_str(), 0755), 0);
    const ToolRun copied =
        run("cp '" QDV_SOURCE_FOLDER "/scripts/renew-sound-references.sh' '" + dir.file("scripts/") + "'", dir);
    ASSERT_EQ(copied.exitCode, 0) << copied.err;
    // The empty assignment is included so that a refusal depending on CI having a value fails.
    for (const char* ci : {"CI=true", "CI=1", "CI="}) {
        SCOPED_TRACE(ci);
        // The leading assignment sets CI only in the environment of this one command.
        const ToolRun r = run(std::string(ci) + " '" + dir.file("scripts/renew-sound-references.sh") + "'", dir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("scripts/renew-sound-references.sh: refused where CI is set"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// A clone without the sanitizer build has nothing to fuzz: the script says
// which build it needs and fails, rather than report a run of no targets.
TEST(CommandHelp, FuzzingWithoutTheSanitizerBuildFails) {
    qdvtest::TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("scripts").c_str(), 0755), 0);
    const ToolRun copied = run("cp '" QDV_SOURCE_FOLDER "/scripts/fuzz.sh' '" + dir.file("scripts/") + "'", dir);
    ASSERT_EQ(copied.exitCode, 0) << copied.err;
    // The argument 10 is a valid SECONDS value, so the only reason left to fail is the missing
    // build/asan/fuzz folder beside the copy.
    const ToolRun r = run("'" + dir.file("scripts/fuzz.sh") + "' 10", dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("scripts/fuzz.sh: no fuzz targets in build/asan/fuzz: build them first with scripts/build.sh asan"),
              std::string::npos)
        << r.err;
    // The script may print other text, but not the summary line of a finished run.
    EXPECT_EQ(r.out.find("fuzz targets run"), std::string::npos) << r.out;
}

} // namespace
