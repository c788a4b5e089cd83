#pragma once
// General MIDI drum-note substitution: for each drum note 35 to 81 a row of
// up to seven alternative notes in order of preference. A groove's drum
// note that the kit has no pad for is played on the first alternative the
// kit has, preferring one the groove does not already use.
//
// One substitution run: newRun, then the notes the groove plays marked
// required and the notes the kit has marked available, then use() per note.

#include "base/Utilities.h"

class GMMap_c {
public:
    static constexpr int FirstNote = 35;
    static constexpr int LastNote = 81;
    static constexpr int Rows = LastNote - FirstNote + 1;
    static constexpr int MaxAlternatives = 7;

    GMMap_c();

    // Clears the required and the available notes.
    void newRun();
    // Mark a note (clamped to 0..127).
    void setRequired(int note);
    void setAvailable(int note);
    // The note to play for n (clamped to 0..127): n itself when it is not a
    // drum note of the table or is available; else the first alternative
    // that is available and not required, else the first available one,
    // else n.
    int use(int note);

private:
    int table[Rows][MaxAlternatives];
    Flags128_c required;
    Flags128_c available;
};
