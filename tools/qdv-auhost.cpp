// qdv-auhost: loads an Audio Unit library of ours, plays a script of host
// calls to it (identity, formats, host callbacks, MIDI, renders at chosen
// time stamps, properties, listeners, MIDI output, state, the view) and
// reports what the unit answered, step by step; writes the renders to a
// WAV file and saved states to state files. Scripts and state files are
// read whole before the unit is loaded: a bad line or byte is refused with
// its place and nothing is run. Every failure is told on standard error
// with its reason and a non-zero exit code; the files it writes then keep
// what they held before.
#include "tools/auhost/AuHost.h"
#include "tools/auhost/StateFile.h"
#include "tools/files/RegularFile.h"
#include "tools/host/CommandStart.h"
#include "tools/host/OutputFile.h"
#include "tools/host/WavWriter.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

using namespace auhost;
using qdvhost::kExitFile;
using qdvhost::kExitLoad;
using qdvhost::kExitOk;
using qdvhost::kExitUsage;
using qdvhost::kExitWindow;
using qdvhost::kGoOn;

namespace {

// Writes the help to whichever stream it is handed, so one text serves both a help request and a
// usage error. The command list, the names and the example come from the kAuScript constants, so
// the help shows the same commands the script parser takes.
void usage(std::ostream& out) {
    out << "usage: qdv-auhost <unit.so | bundle folder> [options]\n"
           "       qdv-auhost -h | --help\n"
           "\n"
           "options:\n"
           "  --script FILE      the steps to play to the unit (below)\n"
           "  --out FILE.wav     every render's channels, every bus's, bus after bus\n"
           "  --wav-format float|pcm24|pcm16\n"
           "                     the samples of --out (default float: 32-bit float)\n"
           "  --report FILE      write the report to FILE instead of standard output\n"
           "  --entry NAME       the unit's entry (default: the \"entry\" of the bundle's Info.txt)\n"
           "  --type CODE, --subtype CODE, --manufacturer CODE\n"
           "                     the four-character codes to open the unit by (default: the bundle's)\n"
           "  --window           show views in a top-level X window (default: headless)\n"
           "  --COMMAND VALUE    a script command run before the script, e.g. --host-id com.example.host\n"
           "\n"
           "Output files (--out, --report and every save-state file) are checked for writing\n"
           "before the unit is loaded, and written whole or not at all: a failure leaves each\n"
           "file as it was. An output that is another output or a file read (the unit, the\n"
           "script, a state restored), by any path or link, is refused. A script is at most\n"
           "16 MiB.\n"
           "\n"
           "script: one command a line, '#' starts a comment; the steps run in order, each\n"
           "reported with what the unit answered (a status, 0 for success). Offsets are frames\n"
           "of the next render; MIDI channels are 1-16:\n"
        << kAuScriptCommands << "\n"
        << kAuScriptNames
        << "\n"
           "example:\n"
        << kAuScriptExample
        << "\n"
           "exit codes: 0 done, 1 bad command line or script, 2 the unit could not be loaded or\n"
           "opened, 3 a file could not be read or written, or the unit refused a state, 4 no X\n"
           "display for --window.\n";
}

// The program's name, what it loads ("the unit") and its help, handed to every qdvhost helper
// below so that their messages and exit codes speak for this program.
const qdvhost::Command kCommand{"qdv-auhost", "the unit", usage};

// The largest script read: far more steps than any test plays.
constexpr size_t kMaxScriptBytes = size_t{16} << 20;

// Every message goes through this, so each one is told the same way for this program.
std::ostream& complain() { return qdvhost::complain(kCommand); }

// Returns the exit code that qdvhost::cannotWrite chooses, so a caller can end main with `return
// cannotWrite(...)`.
int cannotWrite(const std::string& path, const std::string& why) { return qdvhost::cannotWrite(kCommand, path, why); }

// Takes exactly four printable ASCII characters, 0x20 to 0x7E with space included. "aumu" is
// taken, while "aumu " (five characters) or a code holding a tab is refused, and out is then left
// as it was.
bool fourChars(const std::string& text, OSType& out) {
    if (text.size() != 4)
        return false;
    for (char c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    // A NUL-terminated copy of the four characters, because fourCharCode takes a C string.
    const char code[5] = {text[0], text[1], text[2], text[3], 0};
    out = fourCharCode(code);
    return true;
}

} // namespace

// Reads every option, the script and each state to restore, then makes every output ready, all
// before the unit is loaded. Only then does it load and run the unit. The renders go to the WAV
// file's new file as they come, and the states and report are written only once the run succeeded.
// Every output takes its target's place last.
int main(int argc, char** argv) {
    // Any result but kGoOn is the exit code to end with at once. Reading argv[1] below relies on
    // kGoOn.
    if (const int started = qdvhost::startCommand(kCommand, argc, argv); started != kGoOn)
        return started;
    const std::string unitPath = argv[1];
    std::string outPath, reportPath, entry, scriptPath, scriptText, error;
    qdvhost::WavFormat wavFormat = qdvhost::WavFormat::Float32;
    bool window = false;
    AudioComponentDescription description{};
    // Counts --type, --subtype and --manufacturer; after the loop it must be 0 or 3.
    int codesGiven = 0;
    Script script;
    // "--window" is the one option that takes no value; every other option takes the argument
    // after it.
    qdvhost::OptionWalk options(kCommand, argc, argv, {"--window"});
    std::string opt, value;
    while (options.next(opt, value)) {
        if (opt == "--window") {
            window = true;
        } else if (opt == "--script") {
            // A second --script is refused rather than read after the first.
            if (!scriptPath.empty()) {
                complain() << "--script is given twice\n";
                return kExitUsage;
            }
            scriptPath = value;
            // The text is read now but parsed only after the loop. Steps given as --COMMAND
            // options, wherever they stand on the command line, therefore come before the script's
            // own steps.
            if (!qdvfiles::readRegularFile(value, kMaxScriptBytes, scriptText, &error)) {
                complain() << "cannot read " << value << ": " << error << "\n";
                return kExitFile;
            }
        } else if (opt == "--out") {
            outPath = value;
        } else if (opt == "--report") {
            reportPath = value;
        } else if (opt == "--entry") {
            entry = value;
        } else if (opt == "--wav-format") {
            if (value == "float")
                wavFormat = qdvhost::WavFormat::Float32;
            else if (value == "pcm24")
                wavFormat = qdvhost::WavFormat::Pcm24;
            else if (value == "pcm16")
                wavFormat = qdvhost::WavFormat::Pcm16;
            else {
                complain() << "--wav-format takes float, pcm24 or pcm16, not " << value << "\n";
                return kExitUsage;
            }
        } else if (opt == "--type" || opt == "--subtype" || opt == "--manufacturer") {
            // The conditional expression picks which field of the description gets the code.
            OSType code = 0;
            if (!fourChars(value, code)) {
                complain() << opt << " takes four characters, not " << value << "\n";
                return kExitUsage;
            }
            (opt == "--type" ? description.componentType
                             : opt == "--subtype" ? description.componentSubType : description.componentManufacturer) = code;
            ++codesGiven;
        } else {
            // A script command, before the script's own.
            Script one;
            // Dropping the leading "--" turns "--host-id com.example.host" into the line "host-id
            // com.example.host". The 0 stands for the line number, since the line comes from no
            // file.
            if (!parseLine(opt.substr(2) + " " + value, 0, one, &error)) {
                // Keeps only what follows the first ": " of the error, so the message starts with
                // the option rather than with the place parseLine gives.
                complain() << opt << ": " << error.substr(error.find(": ") + 2) << "\n";
                return kExitUsage;
            }
            script.steps.insert(script.steps.end(), one.steps.begin(), one.steps.end());
        }
    }
    if (options.failed())
        return kExitUsage;
    // The unit is opened either by all three codes or by none of them.
    if (codesGiven != 0 && codesGiven != 3) {
        complain() << "--type, --subtype and --manufacturer go together\n";
        return kExitUsage;
    }
    // The script's steps are added to script, after the ones that came from options.
    if (!scriptPath.empty() && !parseScript(scriptText, script, &error)) {
        complain() << scriptPath << ": " << error << "\n";
        return kExitUsage;
    }

    // The states the script restores, read and checked before anything runs
    // (a file the script saves first is restored from that save).
    std::map<std::string, AURef<AUValue>> states;
    // The files read, which no output may take the place of.
    std::vector<qdvfiles::NamedFile> inputs;
    // The unit's files are counted as inputs, so no output may be written over them.
    for (const std::string& file : AuHost::unitFiles(unitPath))
        inputs.push_back({"the unit's file", file});
    if (!scriptPath.empty())
        inputs.push_back({"--script", scriptPath});
    // savedFirst holds the paths an earlier step has already saved to. saves holds each save path
    // once, in the order it first appears, and gets one output file per path.
    std::set<std::string> savedFirst;
    std::vector<std::string> saves;
    for (const Step& s : script.steps) {
        if (s.op == Op::SaveState) {
            savedFirst.insert(s.text);
            if (std::find(saves.begin(), saves.end(), s.text) == saves.end())
                saves.push_back(s.text);
        }
        // A restore reads the disk only when no earlier step saved that path and it has not been
        // read already. For "save a, restore a, restore b, restore b", a is taken from its save
        // and b is read once.
        if (s.op != Op::RestoreState || savedFirst.count(s.text) || states.count(s.text))
            continue;
        // The state is read and checked here, before anything runs. A bad file ends the program
        // with the script line that names it.
        AUValue* state = readStateFile(s.text, &error);
        if (state == nullptr) {
            complain() << s.text << ": " << error << " (line " << s.line << ")\n";
            return kExitFile;
        }
        // A path restored from disk becomes an input. "restore b" followed by "save b" thus makes
        // b both an input and an output, which openOutputs refuses.
        states.emplace(s.text, AURef<AUValue>(state));
        inputs.push_back({"the script's restore-state", s.text});
    }

    // Every output is made ready before the unit is loaded, and written
    // whole or not at all.
    qdvhost::OutputFile wavFile, reportFile;
    std::map<std::string, std::unique_ptr<qdvhost::OutputFile>> stateFiles;
    std::vector<qdvhost::NamedOutput> outputs;
    if (!outPath.empty())
        outputs.push_back({&wavFile, "--out", outPath});
    for (const std::string& path : saves) {
        stateFiles[path] = std::make_unique<qdvhost::OutputFile>();
        outputs.push_back({stateFiles[path].get(), "the script's save-state", path});
    }
    if (!reportPath.empty())
        outputs.push_back({&reportFile, "--report", reportPath});
    // Any result but kGoOn is the exit code to end with, and at that point the unit has not been
    // loaded.
    if (const int opened = qdvhost::openOutputs(kCommand, outputs, inputs); opened != kGoOn)
        return opened;

    qdvhost::WavWriter wav;
    // Set by the first render. Every later render must bring the same number of channels.
    size_t wavChannels = 0;
    int exitCode = kExitOk;
    std::string reportText;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> savedStates;
    {
        AuHost host;
        // The description is passed only when all three codes were given. A null lets load open
        // the unit by the bundle's own codes, as the help says.
        if (!host.load(unitPath, entry, codesGiven ? &description : nullptr, &error)) {
            complain() << unitPath << ": " << error << "\n";
            return kExitLoad;
        }
        host.useWindow(window);
        if (!outPath.empty()) {
            // Called for each render. The first call opens the WAV file with that render's channel
            // count and rate, writing at wavFile's new path and never at outPath itself. A false
            // result together with a filled why is the sink's way of failing.
            host.setSink([&](const std::vector<const float*>& channels, uint32_t frames, double rate, std::string* why) {
                if (!wav.isOpen()) {
                    wavChannels = channels.size();
                    if (!wav.open(wavFile.writePath(), static_cast<int>(wavChannels), rate, wavFormat, why)) {
                        *why = "cannot write " + outPath + ": " + *why;
                        return false;
                    }
                }
                // One WAV file has one channel count, so a render with another count fails rather
                // than being written.
                if (channels.size() != wavChannels) {
                    *why = "the unit's output channels changed from " + std::to_string(wavChannels) + " to " +
                           std::to_string(channels.size()) + ": one WAV file cannot hold both";
                    return false;
                }
                if (!wav.write(channels.data(), frames, why)) {
                    *why = "cannot write " + outPath + ": " + *why;
                    return false;
                }
                return true;
            });
        }
        // Maps the run's failure kind to an exit code. Any other kind counts as a bad script and
        // exits 1.
        HostFailure failure = HostFailure::None;
        if (!host.run(script, states, &error, &failure)) {
            complain() << error << "\n";
            switch (failure) {
            case HostFailure::Load:
                exitCode = kExitLoad;
                break;
            case HostFailure::File:
                exitCode = kExitFile;
                break;
            case HostFailure::Window:
                exitCode = kExitWindow;
                break;
            default:
                exitCode = kExitUsage;
                break;
            }
        }
        // The report and the saved states are taken even after a failure, but the check below then
        // ends the program before any of them is written.
        reportText = host.report();
        savedStates = host.savedStates();
        // States refused while the host went on: told, and nothing is
        // written.
        for (const std::string& refusal : host.refusals())
            complain() << refusal << "\n";
        // Refusals change the exit code only when the run itself succeeded. An earlier failure
        // keeps its own code.
        if (exitCode == kExitOk && !host.refusals().empty())
            exitCode = kExitFile;
    }
    // On any failure nothing is written or committed, so every target keeps what it held.
    if (exitCode != kExitOk)
        return exitCode;

    if (!outPath.empty()) {
        // --out with no render at all is a failure rather than an empty WAV file.
        if (!wav.isOpen()) {
            complain() << "nothing was rendered to write to " << outPath << "\n";
            return kExitFile;
        }
        if (!wav.close(&error))
            return cannotWrite(outPath, error);
    }
    // Each saved state is written whole to its new file. Its target is replaced only by the commit
    // loop below.
    for (const auto& [path, bytes] : savedStates) {
        if (!qdvhost::writeWholeFile(stateFiles[path]->writePath(), bytes.data(), bytes.size(), &error))
            return cannotWrite(path, error);
    }
    if (const int written = qdvhost::writeReport(kCommand, reportFile, reportPath, reportText); written != kGoOn)
        return written;
    // Commits go in the order the outputs were listed. The first failure ends the program with
    // that file's name.
    for (const qdvhost::NamedOutput& output : outputs) {
        if (!output.file->commit(&error))
            return cannotWrite(output.path, error);
    }
    // Its result is the program's exit code.
    return qdvhost::printReport(kCommand, reportPath, reportText);
}
