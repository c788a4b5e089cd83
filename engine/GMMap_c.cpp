// The General MIDI drum-note substitution table.
#include "engine/GMMap_c.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr int HighestNote = 127;

// Alternatives of the drum notes 35 to 59, in order of preference; 0 ends a
// row. Rows 49 and 51 name one alternative twice, which changes no result.
// Notes 60 to 81 have none.
struct Row_t {
    int note;
    int alternatives[GMMap_c::MaxAlternatives];
};
constexpr Row_t Substitutes[] = {
    {35, {36}},                          // Acoustic Bass Drum
    {36, {35}},                          // Bass Drum 1
    {37, {76, 60, 64, 77, 56, 42, 40}},  // Side Stick
    {38, {40}},                          // Acoustic Snare
    {39, {40, 38}},                      // Hand Clap
    {40, {38}},                          // Electric Snare
    {41, {43, 45, 47, 48, 50}},          // Low Floor Tom
    {42, {44, 46, 51, 59, 53}},          // Closed Hi-Hat
    {43, {41, 45, 47, 48, 50}},          // High Floor Tom
    {44, {42, 46, 51, 59, 53}},          // Pedal Hi-Hat
    {45, {43, 41, 47, 48, 50}},          // Low Tom
    {46, {44, 51, 59, 53, 42}},          // Open Hi-Hat
    {47, {48, 45, 43, 50, 41}},          // Low-Mid Tom
    {48, {47, 50, 45, 43, 41}},          // Hi-Mid Tom
    {49, {57, 55, 52, 51, 59, 52}},      // Crash Cymbal 1
    {50, {48, 47, 45, 43, 41}},          // High Tom
    {51, {59, 53, 55, 46, 49, 59, 52}},  // Ride Cymbal 1
    {52, {49, 57, 55, 51, 59, 53}},      // Chinese Cymbal
    {53, {51, 59, 49, 57, 55, 52}},      // Ride Bell
    {54, {56, 58}},                      // Tambourine
    {55, {49, 57, 52, 51, 59, 53}},      // Splash Cymbal
    {56, {54, 58}},                      // Cowbell
    {57, {49, 55, 52, 51, 59, 53}},      // Crash Cymbal 2
    {58, {54, 56}},                      // Vibraslap
    {59, {51, 53, 55, 52, 49, 57}},      // Ride Cymbal 2
};

int clampNote(int note) { return std::clamp(note, 0, HighestNote); }

} // namespace

GMMap_c::GMMap_c() {
    std::memset(table, 0, sizeof table);
    for (const Row_t& row : Substitutes)
        std::copy(std::begin(row.alternatives), std::end(row.alternatives), table[row.note - FirstNote]);
    newRun();
}

void GMMap_c::newRun() {
    required.clearAll();
    available.clearAll();
}

void GMMap_c::setRequired(int note) { required.set(clampNote(note)); }

void GMMap_c::setAvailable(int note) { available.set(clampNote(note)); }

int GMMap_c::use(int note) {
    note = clampNote(note);
    if (note < FirstNote || note > LastNote || available.isSet(note))
        return note;
    const int* row = table[note - FirstNote];
    // A substitute the groove does not use yet keeps two parts apart.
    for (int k = 0; k < MaxAlternatives; ++k)
        if (row[k] > 0 && !required.isSet(row[k]) && available.isSet(row[k]))
            return row[k];
    for (int k = 0; k < MaxAlternatives; ++k)
        if (row[k] > 0 && available.isSet(row[k]))
            return row[k];
    return note;
}
