// qdv-host: loads a VST 2 plug-in, plays a script of host settings and MIDI
// notes to it, writes what it rendered to a WAV file block by block (no
// render is held whole, so memory stays the same over any length) and
// reports every request the plug-in made of its host. Every failure is told on standard
// error with its reason and ends the program with a non-zero exit code;
// the files it writes then keep what they held before.
#include "tools/files/RegularFile.h"
#include "tools/host/CommandStart.h"
#include "tools/host/EditorWindow.h"
#include "tools/host/OutputFile.h"
#include "tools/host/PluginHost.h"
#include "tools/host/WavWriter.h"
#include "tools/kit/KitChunk.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <utility>

#include <sys/stat.h>

using namespace qdvhost;

namespace {

// The main stereo pair: the outputs --stereo-out writes.
constexpr size_t kStereoChannels = 2;

// Writes to whichever stream it is handed. The script's commands and example come from
// kScriptCommands and kScriptExample, so the help lists what the script reader takes.
void usage(std::ostream& out) {
    out << "usage: qdv-host <plugin.so> [options]\n"
           "       qdv-host -h | --help\n"
           "\n"
           "options:\n"
           "  --script FILE      read host settings and MIDI events from FILE (below)\n"
           "  --out FILE.wav     write the rendered outputs (32-bit float, or \"format pcm24\" or\n"
           "                     \"format pcm16\")\n"
           "  --stereo-out FILE.wav\n"
           "                     write the first two outputs (the main stereo pair)\n"
           "  --report FILE      write the report to FILE instead of standard output\n"
           "  --chunk-in FILE    restore this bank chunk before rendering (a state the plug-in\n"
           "                     refuses stops the host, after the window with --window)\n"
           "  --chunk-out FILE   save the bank chunk after rendering\n"
           "  --kit KIT          restore the drum machine's bank chunk of KIT before rendering:\n"
           "                     a kit folder (KIT/kit.json, as qdv-render reads it) or a\n"
           "                     kit file of the instrument (.QD_V_Kit)\n"
           "  --editor           open the editor without a window, idle it and close it\n"
           "  --window           open the editor in a top-level X window as a host does, idle it\n"
           "                     at 25 Hz, then close it; with:\n"
           "    --click X,Y[,BUTTON]  click at a point of the window through XTEST (after the first\n"
           "                     idle; button 1 left, 2 middle, 3 right, 4 and 5 the wheel; repeatable)\n"
           "    --key KEY        type a key through XTEST, in order with the clicks: a printable\n"
           "                     character, space, Return, Escape, Tab, BackSpace, Delete, Left,\n"
           "                     Right, Up or Down (repeatable); keys the editor leaves reach the\n"
           "                     host's window, are reported and are offered through effEditKeyDown\n"
           "    --idle MS        keep the window up at least this long (default 400)\n"
           "    --after FILE     click and type only once FILE exists (the window idling\n"
           "                     meanwhile, at most --idle)\n"
           "    --until FILE     close the window once FILE exists, after the clicks and keys\n"
           "                     (and at the latest after --idle)\n"
           "    --shot FILE.png  write the window's pixels, as read back from the X server\n"
           "  --scan             only ask names and abilities, as a plug-in scanner does\n"
           "  --entry NAME       use this entry (VSTPluginMain or main)\n"
           "  --COMMAND VALUE    any script command, e.g. --tempo 140 --note \"0 1 60 100 4410\"\n"
           "\n"
           "Output files are checked for writing before the plug-in is loaded, and written\n"
           "whole or not at all: a failed write, or an end by Ctrl-C, SIGTERM or SIGKILL,\n"
           "leaves each file as it was. An output that is another output or a file read (the\n"
           "plug-in, a script, the chunk or kit restored), by any path or link, is refused.\n"
           "\n"
           "script: one command a line, '#' starts a comment; frames count from 0 at\n"
           "the render's start, MIDI channels are 1-16:\n"
        << kScriptCommands
        << "\n"
           "example:\n"
        << kScriptExample
        << "\n"
           "exit codes: 0 done, 1 bad command line or script, 2 the plug-in could not be\n"
           "loaded, 3 a file could not be read or written, 4 no X display or the editor refused\n"
           "to open in the window (--window); ended by a signal (Ctrl-C: 130, SIGTERM: 143).\n";
}

// The largest script or chunk read.
constexpr size_t kMaxInputBytes = size_t{256} << 20;

// The program's name, what it loads ("the plug-in") and its help, handed to every qdvhost helper
// so that messages and exit codes speak for this program.
const Command kCommand{"qdv-host", "the plug-in", usage};

// Every message starts with the program's name.
std::ostream& complain() { return qdvhost::complain(kCommand); }

// Returns the exit code that qdvhost::cannotWrite chooses, so callers can end main with it
// directly.
int cannotWrite(const std::string& path, const std::string& why) { return qdvhost::cannotWrite(kCommand, path, why); }

// Names a VST 2 plug-in category, indexed by the category value in the order of the VST 2 category
// enumeration, 0 "unknown" to 11 "generator". Any value outside 0..11, such as -1 or 12, reads "?"
// rather than indexing past the table.
const char* categoryName(VstInt32 c) {
    static const char* names[] = {"unknown", "effect", "synth", "analysis", "mastering", "spatialiser",
                                  "room effect", "surround effect", "restoration", "offline", "shell",
                                  "generator"};
    return c >= 0 && c < 12 ? names[c] : "?";
}

} // namespace

// Reads every option, script and state to restore, refuses options that do not go together, and
// makes every output ready before the plug-in is loaded. It then loads the plug-in, reports what a
// scanner asks, and unless --scan is given restores the state, runs the editor or window, and
// renders block by block into the WAV files' new files. The chunk and report are written last, and
// every output takes its target's place while signals are held.
int main(int argc, char** argv) {
    // These run before any option is read or any file made, so they are in force for every step
    // after them.
    removeNewFilesOnSignals();
    qdvkit::keepFreedMemory();
    qdvkit::leaveUnreadLinesToThePlugin();
    // Any result but kGoOn is the exit code to end with at once. Reading argv[1] below relies on
    // kGoOn.
    if (const int started = startCommand(kCommand, argc, argv); started != kGoOn)
        return started;
    const std::string pluginPath = argv[1];
    std::string outPath, stereoPath, reportPath, chunkInPath, chunkOutPath, entry, chunkIn;
    // kitGiven and chunkFileGiven are kept apart only so that giving both can be refused after the
    // loop.
    bool withEditor = false, withWindow = false, scanOnly = false, kitGiven = false, chunkFileGiven = false;
    WindowSession windowSession;
    bool windowOptions = false;
    HostSetup setup;
    std::string error;
    // The files read, which no output may take the place of.
    std::vector<qdvfiles::NamedFile> inputs = {{"the plug-in", pluginPath}};
    // These three options take no value; every other option takes the argument after it.
    OptionWalk options(kCommand, argc, argv, {"--editor", "--scan", "--window"});
    std::string opt, value;
    while (options.next(opt, value)) {
        if (opt == "--editor") {
            withEditor = true;
        } else if (opt == "--scan") {
            scanOnly = true;
        } else if (opt == "--window") {
            withWindow = true;
        } else if (opt == "--script") {
            // A script is applied as soon as its option is met. Its lines and any --COMMAND
            // options therefore take effect in the order given, and several --script options add
            // up.
            inputs.push_back({"--script", value});
            std::string text;
            if (!qdvfiles::readRegularFile(value, kMaxInputBytes, text, &error)) {
                complain() << "cannot read " << value << ": " << error << "\n";
                return kExitFile;
            }
            if (!setup.applyScript(text, &error)) {
                complain() << value << ": " << error << "\n";
                return kExitUsage;
            }
        } else if (opt == "--out") {
            outPath = value;
        } else if (opt == "--stereo-out") {
            stereoPath = value;
        } else if (opt == "--report") {
            reportPath = value;
        } else if (opt == "--chunk-in") {
            chunkFileGiven = true;
            inputs.push_back({"--chunk-in", value});
            // The chunk's bytes are held as they were read. A later --chunk-in replaces an earlier
            // one.
            if (!qdvfiles::readRegularFile(value, kMaxInputBytes, chunkIn, &error)) {
                complain() << "cannot read " << value << ": " << error << "\n";
                return kExitFile;
            }
            chunkInPath = value;
        } else if (opt == "--kit") {
            // A kit file of the instrument is turned into a chunk directly, while anything else is
            // read as a kit folder and then made into a chunk. Either way the chunk replaces
            // chunkIn, and the files read become inputs.
            qdvkit::Kit kit;
            std::vector<uint8_t> chunk;
            qdvkit::KitChunkReport report;
            const bool made =
                qdvkit::isKitFile(value)
                    ? qdvkit::makeKitFileChunk(value, {}, chunk, &error, &report)
                    : qdvkit::readKit(value, kit, &error) && qdvkit::makeKitChunk(kit, {}, chunk, &error, &report);
            if (!made) {
                complain() << error << "\n";
                return kExitFile;
            }
            // Samples the chunk could not hold whole are told, but the kit is still used.
            for (const std::string& cut : report.cutSamples)
                complain() << cut << "\n";
            const std::vector<std::string>& read = report.filesRead;
            // The first file read is named as the --kit itself. Each later one is named as a
            // sample of this kit, so that a refusal names the kit it came from.
            for (size_t f = 0; f < read.size(); ++f)
                inputs.push_back(f > 0 ? qdvfiles::NamedFile{"the sample", read[f], "of --kit " + value}
                                       : qdvfiles::NamedFile{"--kit", read[f], {}});
            chunkIn.assign(chunk.begin(), chunk.end());
            chunkInPath = value;
            kitGiven = true;
        } else if (opt == "--chunk-out") {
            chunkOutPath = value;
        } else if (opt == "--entry") {
            entry = value;
        } else if (opt == "--click") {
            // Each --click becomes an action in the order given, interleaved with --key actions.
            WindowClick click;
            if (!parseWindowClick(value, click)) {
                complain() << "--click takes X,Y or X,Y,BUTTON (button 1 to 7), not " << value << "\n";
                return kExitUsage;
            }
            WindowAction action;
            action.click = click;
            windowSession.actions.push_back(action);
            windowOptions = true;
        } else if (opt == "--key") {
            WindowAction action;
            action.isKey = true;
            if (!parseWindowKey(value, action.key)) {
                complain() << "--key takes a printable character or space, Return, Escape, Tab, BackSpace, Delete,"
                             " Left, Right, Up or Down, not "
                          << value << "\n";
                return kExitUsage;
            }
            windowSession.actions.push_back(action);
            windowOptions = true;
        } else if (opt == "--idle") {
            // Checking for an empty value matters because strtol leaves end at the start, so *end
            // is 0 and "" would pass as 0. "12ms" is refused by *end. An overflow returns
            // LONG_MAX, which the range check refuses.
            char* end = nullptr;
            const long ms = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || ms < 0 || ms > 600000) {
                complain() << "--idle takes milliseconds from 0 to 600000, not " << value << "\n";
                return kExitUsage;
            }
            windowSession.idleMs = int(ms);
            windowOptions = true;
        } else if (opt == "--shot") {
            windowSession.shotPath = value;
            windowOptions = true;
        } else if (opt == "--after") {
            // The path is captured by value, so the check outlives this loop. stat succeeding
            // counts as the file existing, whatever its kind.
            windowSession.startWhen = [value] {
                struct stat info {};
                return ::stat(value.c_str(), &info) == 0;
            };
            windowOptions = true;
        } else if (opt == "--until") {
            windowSession.until = [value] {
                struct stat info {};
                return ::stat(value.c_str(), &info) == 0;
            };
            windowOptions = true;
        } else if (!setup.applyLine(opt.substr(2) + " " + value, &error)) {
            complain() << opt << ": " << error << "\n";
            return kExitUsage;
        }
    }
    if (options.failed())
        return kExitUsage;
    // Window actions without --window would be dropped in silence, so they are refused instead.
    if (windowOptions && !withWindow) {
        complain() << "--click, --key, --idle, --after, --until and --shot go with --window\n";
        return kExitUsage;
    }
    if (withWindow && (withEditor || scanOnly)) {
        complain() << "--window opens the editor in a window: give it without --editor and --scan\n";
        return kExitUsage;
    }
    // Both would fill chunkIn, and the later one would silently win.
    if (kitGiven && chunkFileGiven) {
        complain() << "--kit and --chunk-in both give the state to restore: give one\n";
        return kExitUsage;
    }
    // Runs once, after every script and --COMMAND line has been applied.
    setup.sortTimed();

    // Every output is made ready before anything is rendered, and written
    // whole or not at all: only when all of them have been written do they
    // take their targets' places.
    OutputFile wavFile, stereoFile, chunkFile, reportFile, shotFile;
    // An option not given leaves its path empty here. The commit loop below skips those outputs.
    const std::vector<NamedOutput> outputs = {{&wavFile, "--out", outPath},
                                              {&stereoFile, "--stereo-out", stereoPath},
                                              {&chunkFile, "--chunk-out", chunkOutPath},
                                              {&shotFile, "--shot", windowSession.shotPath},
                                              {&reportFile, "--report", reportPath}};
    // Any result but kGoOn is the exit code to end with, and at that point the plug-in has not
    // been loaded.
    if (const int opened = openOutputs(kCommand, outputs, inputs); opened != kGoOn)
        return opened;

    PluginHost host(setup);
    if (!host.load(pluginPath, &error, entry)) {
        complain() << pluginPath << ": " << error << "\n";
        return kExitLoad;
    }

    // The report is built in memory and is written only at the end, with the other outputs.
    std::ostringstream report;
    // What a scanner asks first.
    report << "name: " << host.effectName() << "\n"
           << "vendor: " << host.vendorString() << "\n"
           << "product: " << host.productString() << "\n"
           << "vendor version: " << host.vendorVersion() << "\n"
           << "category: " << categoryName(host.category()) << "\n";
    for (const char* what : {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "sendVstMidiEvent",
                             "midiProgramNames", "offline", "bypass"})
        report << "can do " << what << ": " << host.canDo(what) << "\n";
    const AEffect* e = host.effect();
    for (VstInt32 i = 0; i < e->numOutputs; ++i) {
        VstPinProperties pin;
        if (host.outputProperties(i, pin))
            report << "output " << i << ": \"" << std::string(pin.label, strnlen(pin.label, sizeof pin.label))
                   << "\"" << ((pin.flags & kVstPinIsStereo) ? " stereo" : "") << "\n";
    }

    RenderResult rendered;
    std::vector<uint8_t> chunkOut;
    bool rendering = false;
    if (!scanOnly) {
        // The plug-in is opened and given the audio settings before its state is restored and
        // before it resumes.
        host.open();
        host.applyAudioSettings();
        bool refused = false;
        if (!chunkInPath.empty()) {
            // false asks for the bank chunk that --chunk-in and --kit describe. A result of 0 or
            // less counts as a refusal.
            const VstIntPtr restored = host.setChunk(std::vector<uint8_t>(chunkIn.begin(), chunkIn.end()), false);
            report << "chunk restored: " << restored << "\n";
            refused = restored <= 0;
            if (refused)
                complain() << "the plug-in refused the state of " << chunkInPath << "\n";
            // A plug-in that refuses the state would render its default
            // state: nothing is rendered or written then. Without a window
            // the host stops here; with one it goes on as a host restoring
            // a project does, and shows the editor first, where the
            // plug-in tells of the refusal.
            if (refused && !withWindow) {
                host.close();
                return kExitFile;
            }
        }
        host.resume();
        if (withWindow) {
            EditorWindow window;
            // A copy, so the screenshot goes to shotFile's new file while windowSession keeps the
            // target path that outputs names.
            WindowSession session = windowSession;
            if (!session.shotPath.empty())
                session.shotPath = shotFile.writePath();
            if (!window.run(host, session, report, &error)) {
                complain() << pluginPath << ": " << error << "\n";
                host.suspend();
                host.close();
                // An error that starts with "cannot write" (as a failed screenshot would) is a
                // file failure and exits 3. Any other error is a window failure and exits 4.
                return error.rfind("cannot write", 0) == 0 ? kExitFile : kExitWindow;
            }
            // After a refused state the window has now shown the plug-in's own message. The host
            // then ends without rendering, so the outputs keep what they held.
            if (refused) {
                host.suspend();
                host.close();
                return kExitFile;
            }
        }
        // The editor is opened with no parent window, so only its answers and sizes are reported.
        if (withEditor) {
            ERect rect{};
            if (host.editorRect(rect))
                report << "editor: " << (rect.right - rect.left) << " x " << (rect.bottom - rect.top) << "\n";
            const bool opened = host.editorOpen(nullptr);
            report << "editor open: " << opened << "\n";
            reportEditorSize(host, report, opened ? " after open" : " after a refused open");
            host.editorIdle();
        }
        // The WAV files are written as the blocks come.
        WavWriter allOutputs, stereoOutputs;
        // A negative output count is taken as 0. stereoCount is at most 2, so a plug-in with one
        // output gives a one-channel --stereo-out file.
        const int outputCount = std::max(host.effect()->numOutputs, 0);
        const int stereoCount = std::min(outputCount, static_cast<int>(kStereoChannels));
        const bool writesFiles = !(outPath.empty() && stereoPath.empty());
        if (writesFiles && outputCount == 0) {
            complain() << "the plug-in has no outputs to write\n";
            host.suspend();
            host.close();
            return kExitFile;
        }
        // A render longer than a WAV file holds is refused before it starts.
        for (const auto& [path, channels] : {std::pair{&outPath, outputCount}, std::pair{&stereoPath, stereoCount}}) {
            if (!path->empty() && setup.length > WavWriter::maxFrames(channels, setup.wavFormat)) {
                host.suspend();
                host.close();
                return cannotWrite(*path, "the render lasts " + std::to_string(setup.length) +
                                              " frames, and a WAV file of " + std::to_string(channels) +
                                              " channels holds at most " +
                                              std::to_string(WavWriter::maxFrames(channels, setup.wavFormat)));
            }
        }
        // Both files are opened at their new paths, never at their targets.
        if (!outPath.empty() &&
            !allOutputs.open(wavFile.writePath(), outputCount, setup.sampleRate, setup.wavFormat, &error))
            return cannotWrite(outPath, error);
        if (!stereoPath.empty() &&
            !stereoOutputs.open(stereoFile.writePath(), stereoCount, setup.sampleRate, setup.wavFormat, &error))
            return cannotWrite(stereoPath, error);
        std::string writeError;
        const std::string* failedPath = nullptr;
        // The same blocks go to both files. A false result stops the render, and failedPath
        // records which file failed.
        auto sink = [&](const float* const* outs, int frames) {
            if (allOutputs.isOpen() && !allOutputs.write(outs, frames, &writeError)) {
                failedPath = &outPath;
                return false;
            }
            if (stereoOutputs.isOpen() && !stereoOutputs.write(outs, frames, &writeError)) {
                failedPath = &stereoPath;
                return false;
            }
            return true;
        };
        rendered = host.render(0.0f, sink);
        rendering = true;
        // A failed write ends the program after the plug-in is suspended and closed. No output is
        // committed, so every target keeps what it held.
        if (failedPath != nullptr) {
            host.suspend();
            host.close();
            return cannotWrite(*failedPath, writeError);
        }
        if (allOutputs.isOpen() && !allOutputs.close(&error))
            return cannotWrite(outPath, error);
        if (stereoOutputs.isOpen() && !stereoOutputs.close(&error))
            return cannotWrite(stereoPath, error);
        // The bank chunk is taken after the render, so it holds the state the render left.
        if (!chunkOutPath.empty()) {
            chunkOut = host.getChunk(false);
            report << "chunk saved: " << chunkOut.size() << " bytes\n";
        }
        if (withEditor) {
            host.editorIdle();
            host.editorClose();
            reportEditorSize(host, report, " after close");
        }
        host.suspend();
    }
    // The render's results go into the report only when a render took place; a scan reports none.
    host.writeReport(report, rendering ? &rendered : nullptr);
    host.close();

    // The files, each into its new file; the first that fails ends the
    // program and leaves every target as it was. A scan renders nothing
    // and writes only its report.
    // Signals wait while the outputs take their targets' places, so that
    // either all of them do or none.
    const std::string reportText = report.str();
    {
        // Signals wait for the whole of this block. The chunk is written only after a render, so a
        // scan writes nothing but its report.
        const SignalsHeld hold;
        if (rendering) {
            if (!chunkOutPath.empty() &&
                !writeWholeFile(chunkFile.writePath(), chunkOut.data(), chunkOut.size(), &error))
                return cannotWrite(chunkOutPath, error);
        }
        if (const int written = writeReport(kCommand, reportFile, reportPath, reportText); written != kGoOn)
            return written;
        for (const NamedOutput& output : outputs) {
            // Skips outputs that were not given. Without a render, only the report is committed.
            if (output.path.empty() || (!rendering && output.file != &reportFile))
                continue;
            if (!output.file->commit(&error))
                return cannotWrite(output.path, error);
        }
    }
    // Its result is the program's exit code.
    return printReport(kCommand, reportPath, reportText);
}
