#pragma once
// The drum engine's numbered editor commands (Vandrel_c::processGUICmd):
// buttons, key presses, browser clicks and file-dialog buttons of the
// editor and the library pages. The framework's own commands
// (Source/Synth/CmdCodes.h, EditorCmd) keep their numbers; every id the
// engine does not take goes on to them.

namespace VandrelCmd {

// Sample layers of a pad. A layer command's value is the row 0..5 of the
// shown layer page, or ShownLayerRow for the layer in the sample display.
inline constexpr int ShownLayerRow = 6;
inline constexpr int NextSampleFile = 2;
inline constexpr int PreviousSampleFile = 3;
inline constexpr int ClearSample = 4;
// With instrument 0: the pad sample browser opens, moves to or closes for
// the layer's row.
inline constexpr int SampleBrowserForLayer = 7;
inline constexpr int ShowLayer = 52;
inline constexpr int ShowPreviousLayer = 53;
inline constexpr int ShowNextLayer = 54;
inline constexpr int CloseSampleDisplay = 55;
inline constexpr int ShowFirstLayer = 56;
inline constexpr int ShowLastLayer = 57;

// Clearing.
inline constexpr int ClearGroove = 8;
inline constexpr int ClearPads = 9;
inline constexpr int ClearLoop = 10;  // instrument: the loop index
inline constexpr int ForgetGrooveFile = 131;

// Kits and grooves.
inline constexpr int NextKit = 20;
inline constexpr int PreviousKit = 21;
inline constexpr int NextKitAlt = 35;
inline constexpr int PreviousKitAlt = 36;
inline constexpr int NextGroove = 85;
inline constexpr int PreviousGroove = 86;

// A click on a slice of a loop's slice selector: instrument the selector's
// directory entry, value the slice, data a Note_c.
inline constexpr int SelectSlice = 90;

// Library searches.
inline constexpr int PadSearch = 92;
inline constexpr int ResetPadSearch = 97;
inline constexpr int MidiSearch = 98;
inline constexpr int ResetMidiSearch = 99;
inline constexpr int KitSearch = 103;
inline constexpr int ResetKitSearch = 104;
inline constexpr int LoopSearch = 108;
inline constexpr int ResetLoopSearch = 109;

// Accepted without any action.
inline constexpr int Accepted = 93;

// Saving to the library, named by the pad's, the kit's or the loop's name.
inline constexpr int SavePadToLibrary = 94;
inline constexpr int SaveKitToLibrary = 100;
inline constexpr int SaveLoopToLibrary = 105;

// File dialogs.
inline constexpr int ImportPad = 95;
inline constexpr int ExportPad = 96;
inline constexpr int ImportKit = 101;
inline constexpr int ExportKit = 102;
inline constexpr int ImportLoop = 106;
inline constexpr int ExportLoop = 107;
inline constexpr int AddSamplePath = 118;
inline constexpr int SavePerfSet = 120;
inline constexpr int LoadPerfSet = 121;
inline constexpr int ChooseExternalEditor = 127;

// Sample browsers.
inline constexpr int PadBrowserParent = 110;
inline constexpr int LoopBrowserParent = 111;
inline constexpr int PadBrowserToLayers = 112;
inline constexpr int PadBrowserToPads = 113;
inline constexpr int LoopBrowserToLoop = 115;
inline constexpr int CloseSampleBrowsers = 116;
inline constexpr int OpenLoopSampleBrowser = 117;
inline constexpr int QuickSampleFolder = 128;
inline constexpr int SetupQuickSampleFolder = 129;
// A double-click in a sample browser; data: the browser's id text.
inline constexpr int BrowserDoubleClick = 132;

// The librarian page: value the page (VandrelGlo_c::BrowserState_t),
// instrument a pad to select or a negative number.
inline constexpr int LibrarianPage = 114;

// Performance set.
inline constexpr int TogglePerfSetView = 119;
inline constexpr int AddKitsToPerfSet = 122;
inline constexpr int AddKitToPerfSet = 123;
inline constexpr int ReplacePerfSet = 124;
inline constexpr int ClearPerfSet = 125;
inline constexpr int ClearPerfSetEntry = 126;

// The table's ids run from FirstId to LastId.
inline constexpr int FirstId = 2;
inline constexpr int LastId = 132;

// Browser id texts of command 132, compared ignoring case.
inline constexpr const char* PadSampleBrowserId = "PadSampleBrowser";
inline constexpr const char* LoopSampleBrowserId = "LoopSampleBrowser";

} // namespace VandrelCmd
