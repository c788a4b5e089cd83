// qdv-auhost run as users run it, against the sine device: help, faults of
// the command line, scripts and state files refused with their place before
// anything runs, outputs whole or untouched; the sound of notes at their
// offsets in the WAV file; state round-tripping through a file; host
// callbacks answering what the script set or missing; MIDI output and
// property notices in the report; the headless view with its run loop.
#include "tools/auhost/AuScript.h"
#include "tools/auhost/tests/AuHostRun.h"
#include "tools/host/WavFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

namespace {

using auhosttest::answer;
using auhosttest::exists;
using auhosttest::lines;
using auhosttest::quote;
using auhosttest::ToolRun;

// Runs the built qdv-auhost as a shell command against the sine device and checks its exit code,
// its error text and its report. Most tests write a script into a fresh TempDir through play,
// which names the sine unit first and passes --script, while host adds only the quoted tool path.
// Reports are split into lines and read with answer, which takes the text after "label: " of the
// first matching step, or with seen, which picks key=value pairs out of the device's own text
// report. Ordered expectations search for each line after the previous match, so other lines may
// fall between them.
const std::string kTool = QDV_AUHOST_TOOL;
const std::string kUnit = QDV_AU_SINE_UNIT;

// args go unchanged after the quoted tool path, so a caller quotes any path in them that may hold
// spaces.
ToolRun host(const std::string& args, const qdvtest::TempDir& dir) { return auhosttest::runTool(kTool, args, dir); }

// Runs a script (written to the folder) against the sine device.
ToolRun play(const std::string& script, const qdvtest::TempDir& dir, const std::string& more = "") {
    // The script always goes to script.txt, so a later play in the same folder overwrites the
    // script before it.
    dir.write("script.txt", script);
    // more goes last, after the script, so a test can add --out or other options there; an empty
    // more leaves only a trailing space on the shell line.
    return host(quote(kUnit) + " --script " + quote(dir.file("script.txt")) + " " + more, dir);
}

// A report line's "key=value" of the device's own report property.
std::string seen(const std::string& report, const std::string& key) {
    // The key is matched with its "=" so that a longer value starting with the same word is not
    // taken for it.
    const std::string head = key + "=";
    for (const std::string& l : lines(report)) {
        const size_t at = l.find(head);
        // A key counts only at the start of the line or right after a double quote, so a key that
        // ends a longer key, such as "version" inside "host-version", is not taken for it.
        if (at != std::string::npos && (at == 0 || l[at - 1] == '"'))
            return l.substr(at + head.size());
    }
    // Empty when no line holds the key, which none of the expected values in these tests equals.
    return "";
}

TEST(AuHostTool, HelpListsEveryOptionAndScriptCommand) {
    qdvtest::TempDir dir;
    for (const char* option : {"-h", "--help"}) {
        const ToolRun r = host(option, dir);
        // Both spellings of help must exit 0 with nothing on stderr and print the usage line
        // first.
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("usage: qdv-auhost", 0), 0u);
        for (const char* o : {"--script", "--out", "--wav-format", "--report", "--entry", "--type", "--subtype",
                              "--manufacturer", "--window", "--COMMAND"})
            EXPECT_NE(r.out.find(o), std::string::npos) << o;
        // Each script command must begin an indented line (a line feed, then two spaces), not
        // merely occur somewhere in the text.
        for (const std::string& c : auhost::auScriptCommandNames())
            EXPECT_NE(r.out.find("\n  " + c), std::string::npos) << c;
        // Property names are listed with their numbers in parentheses where the help gives them.
        for (const char* p : {"stream-format", "cocoa-ui (31)", "parameter-string-from-value (33)",
                              "parameter-clump-name (35)", "midi-output-callback-info (47)", "midi-output-callback (48)"})
            EXPECT_NE(r.out.find(p), std::string::npos) << p;
        EXPECT_NE(r.out.find("exit codes:"), std::string::npos);
    }
}

TEST(AuHostTool, FaultsAreToldWithTheirPlaceAndNothingRuns) {
    // Each case must fail before any step runs: no report file appears and old.txt keeps its text,
    // even in the case whose script would save state over it.
    qdvtest::TempDir dir;
    dir.write("old.txt", "kept");
    // The explicit length keeps the embedded zero bytes that the C-string constructor would stop
    // at.
    dir.write("bad.austate", std::string("QDVAUST1D\x02\x00\x00\x00T", 14));
    dir.write("saves.txt", "save-state " + dir.file("old.txt") + "\n");
    dir.write("bad.txt", "max-frames 512\non 0 1 60 100\nrender 0 65\nrender 0 64 smpte 7 0\n");
    dir.write("good.txt", "render 0 64\n");
    // The rate's bytes followed as a value's address.
    dir.write("stray.txt", "render 0 64\nget sample-rate global 0 as text\n");
    dir.write("restores.txt", "render 0 64\nrestore-state " + dir.file("bad.austate") + "\n");
    // A script far larger than any: its length is checked before it is read.
    dir.write("huge.txt", "");
    // truncate grows the empty file to 1 << 30 bytes (1 GiB) without writing them, far past the
    // 16777216-byte limit the expected error names.
    ASSERT_EQ(::truncate(dir.file("huge.txt").c_str(), off_t{1} << 30), 0);
    // Every case names a report file too (after the unit), which must not appear.
    const std::string unit = quote(kUnit) + " --report " + quote(dir.file("report.txt"));
    // The exit codes the cases expect: 1 for faults of the command line and of the script's text,
    // 2 for a library that cannot be loaded or has no such entry, and 3 for files that cannot be
    // read or written.
    const struct {
        std::string args;
        int exitCode;
        std::string err;
    } cases[] = {
        {"", 1, "the first argument names the unit"},
        {"--report " + quote(dir.file("report.txt")), 1, "the first argument names the unit"},
        {unit + " --bogus 1", 1, "--bogus: unknown command \"bogus\""},
        {unit + " --script", 1, "--script needs a value"},
        {unit + " extra", 1, "bad option extra"},
        {unit + " --type aumu", 1, "--type, --subtype and --manufacturer go together"},
        {unit + " --wav-format mp3", 1, "--wav-format takes float, pcm24 or pcm16"},
        {unit + " --script " + quote(dir.file("bad.txt")), 1, "bad.txt: line 4: bad or missing values for \"render\""},
        {unit + " --script " + quote(dir.file("stray.txt")), 1, "stray.txt: line 2: bad or missing values for \"get\""},
        {unit + " --script " + quote(dir.file("missing.txt")), 3, "cannot read"},
        {unit + " --script /dev/zero", 3, "cannot read /dev/zero: it is not a regular file"},
        {unit + " --script " + quote(dir.file("huge.txt")), 3, "huge.txt: it is larger than 16777216 bytes"},
        {unit + " --script " + quote(dir.file("restores.txt")), 3,
         "bad.austate: byte 9: a count of 2 that the 1 bytes left cannot hold (line 2)"},
        {quote(dir.file("nothing.so")) + " --report " + quote(dir.file("report.txt")) + " --script " +
             quote(dir.file("good.txt")),
         2, "nothing.so"},
        {unit + " --entry NoSuchEntry --script " + quote(dir.file("good.txt")), 2, "the library has no entry \"NoSuchEntry\""},
        {unit + " --script " + quote(dir.file("good.txt")) + " --out " + quote(dir.path()), 3, "it is a folder"},
        {unit + " --script " + quote(dir.file("saves.txt")) + " --out " + quote(dir.file("old.txt")), 1,
         "are one file: it cannot hold two outputs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = host(c.args, dir);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        // Only a substring of stderr is matched, so the message may carry the full path in front
        // of the expected text.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // Checked after every case, so any case that writes the report early fails here under its
        // own trace.
        EXPECT_FALSE(exists(dir.file("report.txt")));
        EXPECT_EQ(dir.read("old.txt"), "kept");
    }
}

// A unit file that is no regular file is refused before it is loaded: a
// FIFO would hold the host forever waiting for a writer.
TEST(AuHostTool, AUnitThatIsNoRegularFileIsRefusedAtOnce) {
    qdvtest::TempDir dir;
    // A named pipe stands where a unit library is expected; opening it for reading would block
    // until a writer came.
    ASSERT_EQ(::mkfifo(dir.file("unit.so").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("bundle").c_str(), 0700), 0);
    // The bundle's Info.txt names unit.so as its executable, so the host reaches the pipe only
    // through the bundle, and the expected error names bundle/unit.so.
    dir.write("bundle/Info.txt", "identifier: org.qdv.test.sine\nexecutable: unit.so\nentry: QDVSineEntry\n"
                                 "type: aumu\nsubtype: Sine\nmanufacturer: QDVt\nname: QDV: Sine Test\n");
    ASSERT_EQ(::mkfifo(dir.file("bundle/unit.so").c_str(), 0600), 0);
    const struct {
        std::string args;
        std::string err;
    } cases[] = {
        {quote(dir.file("unit.so")) + " --entry QDVSineEntry --type aumu --subtype Sine --manufacturer QDVt",
         dir.file("unit.so") + ": it is not a regular file"},
        {quote(dir.file("bundle")), dir.file("bundle/unit.so") + ": it is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // A host that waits is ended by the time-out, which fails the case.
        const ToolRun r = tooltest::run("timeout 120 " + quote(kTool) + " " + c.args, dir);
        // Exit code 2 is the loading fault, as for the missing library in the faults test.
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

TEST(AuHostTool, ARefusedStateEndsTheRunAndWritesNothing) {
    qdvtest::TempDir dir;
    // A well-formed file whose state the unit refuses (no "sinedata").
    const std::string file = std::string("QDVAUST1D\x01\x00\x00\x00T\x07\x00\x00\x00versionI", 26) + std::string(8, '\0');
    dir.write("other.austate", file);
    // out.wav holds placeholder text so the test can tell the file was left untouched, not just
    // that it exists.
    dir.write("out.wav", "kept");
    const ToolRun r = play("render 0 64\nrestore-state " + dir.file("other.austate") + "\nrender 64 64\n", dir,
                       "--out " + quote(dir.file("out.wav")));
    EXPECT_EQ(r.exitCode, 3);
    // The error names the script line and its command; the render after the refused restore never
    // runs.
    EXPECT_NE(r.err.find("line 2 (restore-state"), std::string::npos) << r.err;
    // -10851 is kAudioUnitErr_InvalidPropertyValue, the status the unit gives for a state it
    // refuses.
    EXPECT_NE(r.err.find("the unit refused the state of " + dir.file("other.austate") + ": status -10851"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(dir.read("out.wav"), "kept");
}

TEST(AuHostTool, NotesAreHeardAtTheirOffsetsInTheWavFile) {
    qdvtest::TempDir dir;
    // Channel 1 on bus 0 (channels 0 and 1), channel 10 on bus 9 (mono,
    // channel 17 of the file: 16 stereo channels, then bus 8 is 16).
    const ToolRun r = play("max-frames 512\ninitialize\non 100 1 69 127\non 300 10 81 64\nrender 0 512\n"
                       "off 0 1 69\nrender 512 512\nrender 512 512\nblocks 2 512\n",
                       dir, "--out " + quote(dir.file("out.wav")));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    qdvhost::WavData wav;
    std::string error;
    ASSERT_TRUE(qdvhost::readWav(dir.file("out.wav"), wav, &error)) << error;
    // No samplerate step is given, so the file carries the unit's default rate.
    EXPECT_EQ(wav.sampleRate, 44100.0);
    ASSERT_EQ(wav.channels.size(), 24u);
    // Five cycles: the repeated stamp is a second copy of the same block.
    ASSERT_EQ(wav.channels[0].size(), 5u * 512);
    const std::vector<float>& a4 = wav.channels[0];
    const std::vector<float>& a5 = wav.channels[17];
    // The note-on is at offset 100, so every frame before it is silent.
    for (size_t f = 0; f < 100; ++f)
        ASSERT_EQ(a4[f], 0.0f) << f;
    // At full velocity 127 the amplitude is 0.25, and the first frame falls on the sine's quarter
    // cycle, its peak: 0.25 * sin(pi/2) = 0.25.
    EXPECT_NEAR(a4[100], 0.25f, 1e-6);
    // Bus 0 is stereo, and its right channel carries the same sample as its left.
    EXPECT_EQ(wav.channels[1][100], a4[100]);
    EXPECT_EQ(a5[299], 0.0f);
    // Velocity 64 scales the peak by 64/127: 0.25 * 64 / 127 is about 0.126.
    EXPECT_NEAR(a5[300], 0.25f * 64 / 127, 1e-6);
    // A4 at 440 Hz: the phase at frame 100 + n is a quarter cycle plus n steps.
    for (size_t n : {1, 50, 411})
        EXPECT_NEAR(a4[100 + n], 0.25 * std::sin(2 * M_PI * (0.25 + 440.0 * n / 44100.0)), 2e-5) << n;
    for (size_t n : {1, 100, 211})
        EXPECT_NEAR(a5[300 + n], 0.25 * 64 / 127 * std::sin(2 * M_PI * (0.25 + 880.0 * n / 44100.0)), 2e-5) << n;
    // The note-off at offset 0 of the second block; the repeat is a copy.
    for (size_t f = 512; f < 1024; ++f)
        ASSERT_EQ(a4[f], 0.0f) << f;
    // Frames 512 to 1023 of channel 17 are compared with frames 1024 to 1535.
    for (size_t f = 512; f < 1024; ++f)
        ASSERT_EQ(a5[f], a5[f + 512]) << f;
    const std::vector<std::string> report = lines(r.out);
    // The peak is A4's 0.25 at full velocity; A5 stays below it at about 0.126.
    EXPECT_EQ(answer(report, "render 0 512"), "0 (16 buses, 24 channels, peak 0.25)");
    // The blocks step starts at 1024, the end of the last render (512 + 512), not at the 1536
    // frames rendered so far.
    EXPECT_EQ(answer(report, "blocks 2 512"), "0 (2 renders from sample 1024)");
}

TEST(AuHostTool, StateRoundTripsThroughAFile) {
    qdvtest::TempDir dir;
    const std::string file = dir.file("kit state.austate");
    // The state file's name holds a space, which save-state and restore-state keep because their
    // path runs to the line's end.
    ToolRun r = play("set 64004 global 0 f64 452.5\nparameter 0 global 0 0.25\nname output 4 Toms\nsave-state " + file +
                     "\nset 64004 global 0 f64 420\nrestore-state " + file + "\nget 64004 global 0 as f64\n",
                 dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(answer(lines(r.out), "get 64004 global 0 as f64"), "status 0 452.5");
    ASSERT_TRUE(exists(file));
    // A new run, a new unit: the file brings the state back.
    r = play("restore-state " + file + "\nget 64004 global 0 as f64\nparameter 0 global 0\nget element-name output 4\n",
             dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto report = lines(r.out);
    EXPECT_EQ(answer(report, "restore-state " + file), "0");
    EXPECT_EQ(answer(report, "get 64004 global 0 as f64"), "status 0 452.5");
    // parameter with no value reads the value back; 0.25 was saved in the first run.
    EXPECT_EQ(answer(report, "parameter 0 global 0"), "0 value 0.25");
    EXPECT_EQ(answer(report, "get element-name output 4"), "status 0 \"Toms\"");
}

// A value the unit hands over is released however the script shows it (the
// sanitizer build's leak check ends a run that keeps one).
TEST(AuHostTool, AValueShownAsBytesOrANumberIsReleased) {
    qdvtest::TempDir dir;
    const ToolRun r = play("name output 2 Snare\nget class-info global 0 as hex\nget class-info global 0 as u32\n"
                           "get element-name output 2 as address\nget element-name output 2 as f64\n"
                           "get element-name output 2\n",
                           dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto report = lines(r.out);
    // class-info is handed over as an address, so the hex answer is 8 bytes, the address's size,
    // not the contents of the state.
    EXPECT_EQ(answer(report, "get class-info global 0 as hex").rfind("status 0 8 bytes: ", 0), 0u);
    EXPECT_EQ(answer(report, "get element-name output 2 as address"), "status 0 an address");
    EXPECT_EQ(answer(report, "get element-name output 2"), "status 0 \"Snare\"") << "the unit's own still holds";
}

TEST(AuHostTool, CallbacksAnswerWhatTheScriptSetOrAreMissing) {
    qdvtest::TempDir dir;
    // Before callbacks all no callbacks are set, so the first report shows each of them with
    // status -10863.
    const ToolRun r = play("host-id com.example.daw\nhost-version 6.4.1\ninitialize\nrender 0 64\n"
                       "get 64002 global 0 as text\n"
                       "callbacks all\ntempo 133\nbeat 8.5\nsignature 7 8\nbar 7\nnext-beat 123\ntransport play changed\n"
                       "cycle 4 12\nrender 64 64\nget 64002 global 0 as text\n"
                       "callbacks beat-tempo\ntransport stop\nrender 128 64\nget 64002 global 0 as text\n"
                       "callbacks transport\ntimeline 99\nrender 192 64\nget 64002 global 0 as text\n",
                       dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string& out = r.out;
    std::vector<std::string> reports;
    // Each report runs from its "as text: status 0 \"" answer up to the quote and line feed that
    // close it; the search for that end starts 20 characters in, past the opening quote.
    for (size_t at = out.find("as text: status 0 \""); at != std::string::npos;
         at = out.find("as text: status 0 \"", at + 1))
        reports.push_back(out.substr(at, out.find("\"\n", at + 20) - at));
    // Four text gets give four reports, one for each phase of the callbacks.
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(seen(reports[0], "host-identifier"), "com.example.daw");
    EXPECT_EQ(seen(reports[0], "host-version"), "6.4.1");
    EXPECT_EQ(seen(reports[0], "beat-and-tempo"), "-10863");
    EXPECT_EQ(seen(reports[0], "musical-time"), "-10863");
    EXPECT_EQ(seen(reports[0], "transport"), "-10863");
    EXPECT_EQ(seen(reports[1], "beat-and-tempo"), "0 beat 8.5 tempo 133");
    EXPECT_EQ(seen(reports[1], "musical-time"), "0 next-beat 123 signature 7/8 bar 7");
    // sample 64 is the start of the render the report follows (render 64 64).
    EXPECT_EQ(seen(reports[1], "transport"), "0 playing 1 changed 1 sample 64 cycling 1 cycle 4-12");
    EXPECT_EQ(seen(reports[2], "beat-and-tempo"), "0 beat 8.5 tempo 133");
    // callbacks beat-tempo leaves only that callback set, so transport reports -10863 again
    // although a stop was set.
    EXPECT_EQ(seen(reports[2], "transport"), "-10863");
    EXPECT_EQ(seen(reports[3], "beat-and-tempo"), "-10863");
    // sample 99 comes from timeline 99, not from the render at 192; the cycle set earlier still
    // holds.
    EXPECT_EQ(seen(reports[3], "transport"), "0 playing 0 changed 0 sample 99 cycling 1 cycle 4-12");
    // The counts follow the reports that had each callback set: beat-and-tempo in reports 1 and 2,
    // musical-time in 1, transport in 1 and 3.
    EXPECT_NE(out.find("host callbacks asked: beat-and-tempo 2, musical-time 1, transport 2"), std::string::npos) << out;
}

TEST(AuHostTool, MidiOutputAndNoticesGoToTheReport) {
    qdvtest::TempDir dir;
    // Channel 4 gives status 0x93 for note-on and 0x83 for note-off, note 64 gives 0x40 and
    // velocity 90 gives 0x5a; an off with no velocity sends 64 (0x40).
    const ToolRun r = play("listen midi-output-callback\nlisten element-name\ninitialize\nmidi-out on\n"
                       "on 17 4 64 90\nrender 2048 256\noff 5 4 64\nrender none 256\nmidi-out off\n"
                       "on 0 4 64 90\nrender 2560 256\nname output 9 Perc\nunlisten element-name\nname output 9 none\n",
                       dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // After midi-out off the third render sends no MIDI, and after unlisten the second rename
    // gives no notice, hence 2 packet lists and 3 notices.
    const auto report = lines(r.out);
    // A notice comes while the call that caused it runs, before its answer.
    const std::vector<std::string> expected = {
        "notice: midi-output-callback global 0",
        "midi-out on: 0",
        "midi out 0: 93 40 5a at 17 (render at 2048)",
        "render 2048 256: 0 (16 buses, 24 channels, peak 0.1771653593)",
        "midi out 0: 83 40 40 at 5",
        "notice: midi-output-callback global 0",
        "midi-out off: 0",
        "render 2560 256: 0 (16 buses, 24 channels, peak 0.1771653593)",
        "notice: element-name output 9",
        "name output 9 Perc: 0",
        "name output 9 none: 0",
        "midi out: 2 packet lists",
        "notices: 3",
    };
    // at holds the index just past the last match, so each expected line must come after the one
    // before it.
    size_t at = 0;
    for (const std::string& e : expected) {
        const auto found = std::find(report.begin() + static_cast<std::ptrdiff_t>(at), report.end(), e);
        ASSERT_NE(found, report.end()) << "no \"" << e << "\" after line " << at << " in\n" << r.out;
        at = static_cast<size_t>(found - report.begin()) + 1;
    }
}

TEST(AuHostTool, AHeadlessViewRunsOnTheUnitsRunLoopAndTellsItsSize) {
    qdvtest::TempDir dir;
    const ToolRun r = play("view open\npump 60\nset 64003 global 0 u32 400 u32 300\nget 64002 global 0 as text\n"
                       "view close\nget 64002 global 0 as text\nview open\nclose\n",
                       dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto report = lines(r.out);
    // The view opens at 320 x 200 and is headless because no --window was given.
    EXPECT_EQ(answer(report, "view open"), "class QDVSineViewFactory \"QDV Sine Test View\" version 0, 320 x 200 headless");
    // The timer fires at the first pump and every 50 ms after.
    const std::string pumped = answer(report, "pump 60");
    // 60 ms of pumping with a 50 ms timer gives at least 2 calls: one at the start and one at 50
    // ms.
    EXPECT_GE(std::atoi(pumped.c_str()), 2) << pumped;
    EXPECT_NE(pumped.find(" timer calls"), std::string::npos) << pumped;
    // Setting 64003 to 400 and 300 reaches the view as a frame notice.
    EXPECT_NE(std::find(report.begin(), report.end(), "view frame: 400 x 300"), report.end()) << r.out;
    // views-open comes from the device's text report: 1 while the view is open, 0 after view
    // close.
    EXPECT_NE(r.out.find("views-open=1"), std::string::npos);
    EXPECT_NE(r.out.find("views-open=0"), std::string::npos);
    // The second view open is never closed, and close must still answer 0.
    EXPECT_EQ(answer(report, "close"), "0");
}

TEST(AuHostTool, ABundleFolderAndAnExplicitEntryLoadTheSameUnit) {
    qdvtest::TempDir dir;
    // kUnit cut at its last slash is the folder that holds the library, and that folder is loaded
    // as a bundle.
    const std::string folder = kUnit.substr(0, kUnit.rfind('/'));
    dir.write("s.txt", "version\n");
    ToolRun r = host(quote(folder) + " --script " + quote(dir.file("s.txt")), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(answer(lines(r.out), "version"), "0x00010002");
    r = host(quote(kUnit) + " --entry QDVSineEntry --type aumu --subtype Sine --manufacturer QDVt --script " +
                 quote(dir.file("s.txt")) + " --report " + quote(dir.file("r.txt")),
             dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // With --report the report goes to the file and stdout stays empty.
    EXPECT_EQ(r.out, "");
    // The entry and identity given on the command line appear in the report's unit line.
    EXPECT_NE(dir.read("r.txt").find("unit: \"QDV: Sine Test\" aumu Sine QDVt entry QDVSineEntry"), std::string::npos);
}

} // namespace
