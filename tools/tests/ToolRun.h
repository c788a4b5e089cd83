#pragma once
// Running the command-line tools as users and the main job run them, and
// the files the tool tests make and read.
#include "Source/Synth/tests/MidiFileBuilder.h"
#include "tests/support/TempDir.h"
#include "tools/host/WavFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace tooltest {

inline constexpr double kRate = 44100.0;

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline ToolRun run(const std::string& command, const qdvtest::TempDir& dir) {
    const std::string line = command + " >'" + dir.file("stdout.txt") + "' 2>'" + dir.file("stderr.txt") + "'";
    const int status = std::system(line.c_str());
    ToolRun r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = dir.read("stdout.txt");
    r.err = dir.read("stderr.txt");
    return r;
}

// The lines of a tool's standard error that the tool wrote itself (they
// begin with its name), without what the plug-in tells of its start-up.
inline std::string toolLines(const std::string& text, const std::string& tool = "qdv-render") {
    std::string lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        if (text.compare(start, tool.size() + 1, tool + ":") == 0)
            lines += text.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return lines;
}

inline bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

inline void writeBytes(const std::string& path, const miditest::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A kit of one sampled pad on note 36: a short square burst that sounds
// from its first frame.
inline void writeClickKit(const qdvtest::TempDir& dir, const std::string& folder) {
    ::mkdir(dir.file(folder).c_str(), 0755);
    std::vector<std::vector<float>> click(2, std::vector<float>(2205));
    for (size_t f = 0; f < click[0].size(); ++f)
        click[0][f] = click[1][f] = (f / 20) % 2 == 0 ? 0.5f : -0.5f;
    ASSERT_TRUE(qdvhost::writeWav(dir.file(folder + "/click.wav"), click, kRate, qdvhost::WavFormat::Pcm16));
    dir.write(folder + "/kit.json", R"({"instruments": [{"note": 36, "layers": [{"file": "click.wav"}]}]})");
}

// Quarter notes on key 36 at the given tempo.
inline miditest::Bytes quarterNotes(int count, uint32_t microsPerQuarter) {
    miditest::Track t;
    t.tempo(0, microsPerQuarter);
    for (int i = 0; i < count; ++i)
        t.on(i == 0 ? 0 : 240, 9, 36, 100).off(240, 9, 36);
    t.end();
    return miditest::midiFile(0, 480, {t});
}

inline std::map<std::string, double> figures(const std::string& text) {
    std::map<std::string, double> values;
    static const std::regex line(R"(^(audio_seconds|cpu_seconds|rtf)=([0-9]+(\.[0-9]+)?)$)");
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string one = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::smatch m;
        if (std::regex_match(one, m, line))
            values[m[1]] = std::stod(m[2]);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return values;
}

} // namespace tooltest
