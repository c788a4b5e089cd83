#pragma once
// The tempo-sync division table: the note lengths from which the LFO and the
// tempo-locked effects (delays, flanger, gate, reverb, filter) choose their
// times, as enumeration values -13..26 with display names of 5 characters
// and lengths in quarter notes. Value -13 is off. "*" marks a dotted
// length, "T" a triplet.
//
// A length of q quarter notes lasts q * 60 / BPM seconds and, as a rate,
// gives BPM / (60 * q) hertz.

namespace TempoSync {

constexpr int Off = -13;
constexpr int Lowest = -12;   // the first division with a length ("16/1*")
constexpr int Highest = 26;   // the last division ("15/16")
constexpr int Count = Highest - Off + 1;  // 40 names
constexpr int NameWidth = 5;

// The whole list, for the LFO.
inline constexpr char NamesLFO[] =
    "Off  16/1*16/1 16/1T 8/1* 8/1  8/1T 4/1* 4/1  4/1T 2/1* 2/1  2/1T 1/1* 1/1  1/1T 1/2* 1/2  1/2T 1/4* 1/4 "
    " 1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 1/32T 1/64 5/16 7/16 9/16 5/8 11/1613/16 7/8 15/16";
// The whole list, for the effects.
inline constexpr char NamesFx[] =
    " Off 16/1*16/1 16/1T 8/1* 8/1  8/1T 4/1* 4/1  4/1T 2/1* 2/1  2/1T 1/1* 1/1  1/1T 1/2* 1/2  1/2T 1/4* 1/4 "
    " 1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 1/32T 1/64 5/16 7/16 9/16 5/8 11/1613/16 7/8 15/16";

// Windows of the list that single parameters show. Where a window begins
// with " Off ", its lowest value is shown as off although the whole list
// gives that value a length.
// The delay's time, values 3..17.
inline constexpr char NamesDelayTime[] =
    " Off  1/2  1/2T 1/4* 1/4  1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 1/32T";
// The ping-pong delay's three sync times, values 3..22.
inline constexpr char NamesPingPong[] =
    " Off  1/2  1/2T 1/4* 1/4  1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 1/32T 1/64 5/16 7/16 9/16 5/8 ";
// The gate's rate, values 1..17.
inline constexpr char NamesGate[] =
    " 1/1  1/1T 1/2* 1/2  1/2T 1/4* 1/4  1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 1/32T";
// The reverb's rate, values 9..26.
inline constexpr char NamesReverb[] =
    " Off  1/8  1/8T1/16*1/16 1/16T1/32*1/32 1/32T 1/64 5/16 7/16 9/16 5/8 11/1613/16 7/8 15/16";

} // namespace TempoSync

// The length of a division in quarter notes; 1.0 for off and for any value
// outside the table.
float FractToQuarterMultiple(int division);
