#pragma once
// The LM4 kit importer: comma-separated text whose third line names the
// sample folder and whose lines from the fifth on describe one sample layer
// each. Pads are given out in the order new MIDI notes appear; every value
// goes through the engine's parameter directory, so each change runs the
// normal follow-up. Lines that cannot be read are skipped.

#include "base/Path_c.h"

#include <array>
#include <string>
#include <string_view>

class Vandrel_c;

class LM4Interpret_c {
public:
    static constexpr int Pads = 48;
    static constexpr int Notes = 128;
    // Lines longer than this are skipped whole.
    static constexpr size_t MaxLineChars = 319;
    // A kit text holds at least the four head lines and one layer line.
    static constexpr int MinLines = 5;
    static constexpr int FieldCount = 14;

    explicit LM4Interpret_c(Vandrel_c* engine) : engine(engine) {}

    // Reads the file whole and interprets it; false, nothing done, when it
    // cannot be read.
    bool interpret(const Tool::Disk::Path_c& path);
    // Interprets a kit text read before.
    void interpretText(std::string_view text);
    // Reads one layer line and applies it.
    void impLMInst(std::string_view folder, std::string_view line);

    // A text with enough lines to be a kit: the texts taken.
    static bool looksLikeKit(std::string_view text);
    // Pan of a first layer from its levels: trunc(200 A / (A + B) - 100),
    // 0 when both are 0.
    static int panOf(double a, double b);
    // Layer volume in steps of 0.2 dB from the levels' mean m:
    // trunc(19.9315 ln m + 0.5), 0 for m below 0.000001.
    static int volumeOf(double a, double b);


private:
    // The fields of one layer line.
    struct Layer_t {
        int start = 0;
        int note = 0;
        std::string name;
        std::string file;
        int veloLo = 0;
        int veloHi = 0;
        double levelA = 0;
        double levelB = 0;
        int group = 0;
        int choke = 0;
    };
    // The pad of a note, given out when it has none.
    int padFor(int note);
    void apply(int pad, const Layer_t& layer, std::string_view folder);

    Vandrel_c* engine;
    std::array<int, Pads> layerCounter{};
    std::array<int, Pads> groupValue = filled<Pads>(-1);
    int firstChokeGroup = -1;
    std::array<int, Notes> noteToPad = filled<Notes>(-1);
    int padCount = 0;

    template <size_t N>
    static std::array<int, N> filled(int v) {
        std::array<int, N> a;
        a.fill(v);
        return a;
    }
};
