#pragma once
// The ids of the drum engine's parameter directory that engine code names:
// entries it reads, writes or redraws, the ranges of its per-pad and
// per-loop rows, and the sources of the layer selectors. The editor lays its
// controls over the same ids (a control's edit index is its id).

namespace VandrelId {

// The directory: ids 0 .. Count - 1; the first Visible ones are set through
// the host path, a host index is block x Stride + id.
inline constexpr int Count = 5576;
inline constexpr int Visible = 4490;
inline constexpr int Stride = 5600;

// The pad sound page: the edited instrument's rows for the pad pages (pad
// group edit), then the same rows for the loop pages (slice group edit).
inline constexpr int PadSoundPage = 0;
inline constexpr int SliceSoundPage = 80;
inline constexpr int SoundPageRows = 80;
// "Matrix Screen": the page of four modulation slots the matrix rows show.
inline constexpr int MatrixScreen = 15;

// The strip of pad p: PadStrip + PadStripRows x p + row.
inline constexpr int PadStrip = 161;
inline constexpr int PadStripRows = 12;

// The edited instrument's trigger pad and activity display.
inline constexpr int EditedTriggerPad = 4489;
inline constexpr int EditPage = 4497;
// Controller assignment on/off and mode: never learn targets.
inline constexpr int ControllerOnOff = 4498;
inline constexpr int ControllerMode = 4499;

// Per-pad rows: id + pad.
inline constexpr int PadGlobalDisplay = 4779;  // the pads' display texts
inline constexpr int PadName = 4827;           // "PrgName"
inline constexpr int PadLamp = 4875;           // activity lamps
inline constexpr int PadEdited = 4923;         // "Edited" flags, never set through the directory
inline constexpr int PadEditedEnd = PadEdited + 48;
inline constexpr int EditedPad = 4971;
// The kit path: "Export Kit Path" of the first pad, so it travels in the
// kit's bank chain.
inline constexpr int KitPath = 4972;
// The kit's text in the global display after a kit load.
inline constexpr int KitLoadedDisplay = 165;
// "Slice Level" of the edited slice's strip: what a slice's display shows
// when nothing else names a value.
inline constexpr int EditedSliceLevel = 4484;
// Program import and export report this entry to the host as automated.
inline constexpr int PresetsChanged = 4999;
// The display text of the edited instrument (slices).
inline constexpr int EditedGlobalDisplay = 5000;

// Layer selector sources.
inline constexpr int VelZone = 5034;
inline constexpr int SDSample = 5094;
inline constexpr int ActiveMap = 5089;
// The trigger of pad p in the active user pad map: PadMapTrigger + p.
inline constexpr int PadMapTrigger = 5041;

// Layer rows 0..5 of the shown layer page and row 6 of the sample display:
// LayerRows + LayerRowIds x row + position; position 0 is the row's
// "Filename" (its drop area).
inline constexpr int LayerRows = 5096;
inline constexpr int LayerRowIds = 14;

inline constexpr int VersionString = 5194;

// Sample display sets: set 0 for the pad pages, set 1 + l for loop l.
inline constexpr int DisplaySets = 5239;
inline constexpr int DisplaySetIds = 22;
inline constexpr int LoopDisplaySets = DisplaySets + DisplaySetIds;
// "Scrollbar Size" of the pad pages' display, and the "SD Slider" row of
// loop 0's (both linked to every id of the same value).
inline constexpr int ScrollbarSize = 5260;
inline constexpr int SDSlider = 5281;

// Loop l's rows: LoopRows + LoopRowIds x l + offset.
inline constexpr int LoopRows = 5419;
inline constexpr int LoopRowIds = 9;
inline constexpr int LoopSliceSelector = 4;  // "Edited Slice"
constexpr int sliceSelector(int loop) { return LoopRows + LoopRowIds * loop + LoopSliceSelector; }

// The slicer controls of the loop on screen, re-pointed with the page.
inline constexpr int SlicerControls = 5473;
inline constexpr int SlicerControlCount = 40;

inline constexpr int PadDisplayState = 5567;

// The groove's "Filename", shown twice (the groove page and the MIDI
// librarian).
inline constexpr int GrooveFilename = 5200;
inline constexpr int GrooveFilenameCopy = 5201;

// The trigger entry that plays instrument i from the editor: PadLamp + i
// (the library's scratch pad and the sample browser's preview instrument
// included).
constexpr int triggerEntry(int instrument) { return PadLamp + instrument; }

// Entries the foreign kit importers write through. Rows of a pad's strip:
inline constexpr int PadPanRow = 0, PadOutRow = 1, PadTriggerRow = 2, PadTuneRow = 3, PadLevelRow = 4, PadGroupRow = 7;
constexpr int padStrip(int pad, int row) { return PadStrip + PadStripRows * pad + row; }
// The edited instrument's amplitude envelope and its "Choke".
inline constexpr int EnvAmpAttack = 6, EnvAmpHold = 7, EnvAmpDecay = 8, EnvAmpSustain = 9, EnvAmpRelease = 11;
inline constexpr int Choke = 5232;
inline constexpr int KitVolume = 4401;
// The framework's "Automatik 1".
inline constexpr int Automatik1 = 5040;
// Positions in a layer row (row r shows layer 6 x "Vel Zone" + r).
inline constexpr int LayerFilename = 0, LayerVeloLo = 5, LayerVeloHi = 6, LayerVolume = 11, LayerReverse = 12;
constexpr int layerRow(int row, int position) { return LayerRows + LayerRowIds * row + position; }

} // namespace VandrelId
