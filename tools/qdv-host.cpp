// qdv-host: loads a VST 2 plug-in, plays a script of host settings and MIDI
// notes to it, writes what it rendered to a WAV file and reports every
// request the plug-in made of its host.
#include "tools/host/PluginHost.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

using namespace qdvhost;

namespace {

void usage() {
    std::cerr <<
        "usage: qdv-host <plugin.so> [options]\n"
        "  --script FILE      host script (see tools/host/HostSetup.h)\n"
        "  --out FILE.wav     write the rendered outputs (32-bit float, or --format pcm24)\n"
        "  --report FILE      write the report to FILE instead of standard output\n"
        "  --chunk-in FILE    restore this bank chunk before rendering\n"
        "  --chunk-out FILE   save the bank chunk after rendering\n"
        "  --editor           open the editor without a window, idle it and close it\n"
        "  --scan             only ask names and abilities, as a plug-in scanner does\n"
        "  --entry NAME       use this entry (VSTPluginMain or main)\n"
        "  --COMMAND VALUE    any script command, e.g. --tempo 140 --note \"0 1 60 100 4410\"\n";
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

const char* categoryName(VstInt32 c) {
    static const char* names[] = {"unknown", "effect", "synth", "analysis", "mastering", "spatialiser",
                                  "room effect", "surround effect", "restoration", "offline", "shell",
                                  "generator"};
    return c >= 0 && c < 12 ? names[c] : "?";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        usage();
        return 1;
    }
    const std::string pluginPath = argv[1];
    std::string outPath, reportPath, chunkIn, chunkOut, entry;
    bool withEditor = false, scanOnly = false;
    HostSetup setup;
    std::string error;
    for (int i = 2; i < argc; ++i) {
        const std::string opt = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        bool ok = true;
        if (opt == "--script") {
            std::string path, text;
            ok = value(path) && readFile(path, text);
            if (ok && !setup.applyScript(text, &error)) {
                std::cerr << path << ": " << error << "\n";
                return 1;
            }
        } else if (opt == "--out") {
            ok = value(outPath);
        } else if (opt == "--report") {
            ok = value(reportPath);
        } else if (opt == "--chunk-in") {
            ok = value(chunkIn);
        } else if (opt == "--chunk-out") {
            ok = value(chunkOut);
        } else if (opt == "--entry") {
            ok = value(entry);
        } else if (opt == "--editor") {
            withEditor = true;
        } else if (opt == "--scan") {
            scanOnly = true;
        } else if (opt.rfind("--", 0) == 0) {
            std::string v;
            ok = value(v) && setup.applyLine(opt.substr(2) + " " + v, &error);
            if (!ok && !error.empty()) {
                std::cerr << opt << ": " << error << "\n";
                return 1;
            }
        } else {
            ok = false;
        }
        if (!ok) {
            std::cerr << "bad option " << opt << "\n";
            usage();
            return 1;
        }
    }
    setup.sortTimed();

    PluginHost host(setup);
    if (!host.load(pluginPath, &error, entry)) {
        std::cerr << pluginPath << ": " << error << "\n";
        return 2;
    }

    std::ofstream reportFile;
    if (!reportPath.empty()) {
        reportFile.open(reportPath);
        if (!reportFile) {
            std::cerr << "cannot write " << reportPath << "\n";
            return 3;
        }
    }
    std::ostream& report = reportPath.empty() ? std::cout : reportFile;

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
    bool rendering = false;
    if (!scanOnly) {
        host.open();
        host.applyAudioSettings();
        if (!chunkIn.empty()) {
            std::string bytes;
            if (!readFile(chunkIn, bytes)) {
                std::cerr << "cannot read " << chunkIn << "\n";
                return 3;
            }
            report << "chunk restored: " << host.setChunk(std::vector<uint8_t>(bytes.begin(), bytes.end()), false)
                   << "\n";
        }
        host.resume();
        if (withEditor) {
            ERect rect{};
            if (host.editorRect(rect))
                report << "editor: " << (rect.right - rect.left) << " x " << (rect.bottom - rect.top) << "\n";
            report << "editor open: " << host.editorOpen(nullptr) << "\n";
            host.editorIdle();
        }
        rendered = host.render();
        rendering = true;
        if (!chunkOut.empty()) {
            const std::vector<uint8_t> chunk = host.getChunk(false);
            std::ofstream out(chunkOut, std::ios::binary);
            out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
            report << "chunk saved: " << chunk.size() << " bytes\n";
        }
        if (withEditor) {
            host.editorIdle();
            host.editorClose();
        }
        host.suspend();
    }
    host.writeReport(report, rendering ? &rendered : nullptr);
    host.close();

    if (!outPath.empty() && rendering) {
        if (rendered.channels.empty()) {
            std::cerr << "the plug-in has no outputs to write\n";
            return 3;
        }
        if (!writeWav(outPath, rendered.channels, setup.sampleRate, setup.wavFormat, &error)) {
            std::cerr << outPath << ": " << error << "\n";
            return 3;
        }
    }
    return 0;
}
