#pragma once
// The MIDI groove library: every sub-folder of the engine's MIDI folder is
// a style, every MIDI file directly in a style folder one groove of the
// editor's MIDI search engine, with its name, its style and a tempo read
// from its path. No file is opened: everything comes from the names. The
// style names go to the groove player, whose "Style" and "SStyle" then
// offer exactly these. There is no cache: every instance scans for itself
// at every engine open.
//
// Threads: the thread that opens the engine; MidiScanLock serialises the
// scans of all instances of the process.

#include "base/Lock_c.h"
#include "base/Path_c.h"
#include "library/ScanReport.h"
#include "library/SearchEngine.h"

class Vandrel_c;

namespace Tool::Search {

class MidiScan_c {
public:
    static constexpr const char* Extensions = "mi4 mid";
    static constexpr int MostStyles = 200;
    static constexpr int MostFilesPerStyle = 1536;
    // The tempo of a groove whose path names none.
    static constexpr int DefaultTempo = 100;
    // A tempo group holds 2 to 4 characters between its parentheses.
    static constexpr size_t ShortestGroup = 2, LongestGroup = 4;

    static Lock_c MidiScanLock;
    // Under MidiScanLock: the files the library cannot take (names it
    // cannot keep, entries that are no files) have been told; the first
    // scan of the process tells them, the folder message comes at every
    // scan.
    static bool RemarksTold;

    // Empties the library and fills it from the engine's MIDI folder (made
    // when missing); hands the style names, when there are any, to the
    // groove player. What the user is to hear of goes into `report`.
    static void midiFilesScan(Vandrel_c& engine, MidiEngine_c& library, ScanReport_c& report);

    // The tempo a groove's path names: in the path without its extension,
    // the last "(" before the last ")", with 2 to 4 characters between
    // them, read as atol reads them (blanks, a sign, digits; 0 without
    // digits); DefaultTempo when there is no such group.
    static int tempoOf(const Tool::Disk::Path_c& file);

    // Tests only: the process as freshly loaded.
    static void resetProcessStateForTests();

    // The message of a MIDI folder that is missing and cannot be made.
    static std::string folderMessage(const Tool::Disk::Path_c& folder);
};

} // namespace Tool::Search
