#pragma once
// The Battery kit importer: an XML patch ("BatteryPatch") with one
// "SampleSlot" per pad and one "Sample" per velocity layer, whose samples
// lie in the folder "<patch name> samples" beside it. Every value goes
// through the engine's parameter directory, so each change runs the normal
// follow-up; what the importer does not understand is skipped.
//
// The layers' samples are loaded once the whole patch is read, each layer
// once with the file it ends up naming, forwards, so that every layer
// naming one file shares the one reading of it; the reversed ones are
// turned then. A patch that names one file in many slots (or slot after
// slot on one pad) thus reads it once. A sample not found keeps its layer
// named as the patch wrote it, and the sample memory's missing-sample
// search looks for it and has it told, as for a kit of our own.

#include "base/String_c.h"
#include "engine/Inter_c.h"
#include "samples/WaveRAM2_c.h"

#include <cstdint>
#include <vector>

class InterBattery_c : public Inter_c {
public:
    // The marks a patch must hold to be taken at all.
    static constexpr const char* SlotStart = "<SampleSlot ";

    explicit InterBattery_c(Vandrel_c* engine) : Inter_c(engine) {}

    // Remembers the patch's path (its samples folder lies beside it).
    bool interpret(const Tool::Disk::Path_c& path) override;
    void setPatchPath(const Tool::Disk::Path_c& path) { patchPath = path; }
    void processData() override;

    // Rewrites the text with every tag on a line of its own; line breaks
    // of the text are dropped, and so are blanks between a "<" and the
    // tag's name.
    static void normalizeXML(Kel::String_c& text);
    // The text between `name="` (after a blank) and the next double quote
    // of the line; empty without either.
    static Kel::String_c getAttributeValue(const Kel::String_c& line, const Kel::String_c& name);
    // A text that holds at least one slot element: the patches taken.
    static bool looksLikePatch(const std::string& text);

    void processPatchStart(const Kel::String_c& line);
    void processSlotStart(const Kel::String_c& line);
    void processSample(const Kel::String_c& line);
    // The sample beside the patch ("<patch> samples/<file>"; an absolute
    // file as it is): the file's name taken as written when that exists,
    // else with its separators read (Tool::Disk::separatorsRead) when that
    // exists, else as written, for the missing-sample search to look for
    // (it reads the name both ways too). The empty path for a name no file
    // can have: one holding a zero byte or longer than the system opens.
    Tool::Disk::Path_c findSamplePath(const Kel::String_c& file);

    // A level (volume ratio) in the volume parameters' steps of 0.2 dB:
    // trunc(30 log2 v); INT32_MIN (the parameter's minimum) for v <= 0.
    static int levelSteps(double ratio);
    // A pitch ratio in tenths of a semitone: trunc(400 log10 r); INT32_MIN
    // for r <= 0.
    static int tuneSteps(double ratio);
    // A 0..127 envelope time on a curve up to `full`:
    // trunc(full (e^(3a/127) - 1) / (e^3 - 1)).
    static int envelopeTime(int a, int full);

private:
    // Loads the samples the patch named into their layers, each layer once,
    // forwards; then turns the layers of reversed slots.
    void loadNamedSamples();

    // Per pad, a bit for each layer that names a sample, and for each layer
    // of a reversed slot.
    static_assert(WaveRAM2_c::Layers <= 32, "a pad's layers are bits of one word");
    std::vector<uint32_t> named;
    std::vector<uint32_t> reversed;
    Tool::Disk::Path_c patchPath;
    int layerCount = 0;
    int savedEditIns = 0;
    int pad = 0;
    bool reverse = false;
};
