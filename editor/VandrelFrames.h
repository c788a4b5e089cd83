#pragma once
// The frame ids of the product editor's window: every page section by the
// number under which the editor base keeps it, the places where sections
// and rows of them sit, and the effect-page numbering of the insert and
// send slots. The page builders and their tests name frames through these.

namespace VandrelFrame {

// The base's main section holds the left column and the two main frames.
inline constexpr int Main = 699;
// One above the highest id in use: what closing detaches.
inline constexpr int End = 700;

// The two main frames: edit pages and send-effect pages.
inline constexpr int MainEdit = 12, MainSendFx = 13;
// Pages of the edit frame: the three pad pages, the six loop pages, setup.
inline constexpr int PadPage0 = 1, LoopPage0 = 4, Setup = 10;
inline constexpr int PadPages = 3, Loops = 6;
// Pages of the send-effect frame: the kit's, then one per loop.
inline constexpr int KitSends = 14, LoopSends0 = 15;
// The pad strip pages (16 pads each), the pad sample browser, the loop
// sample browser and the performance set.
inline constexpr int PadStrips0 = 21, PadSampleBrowser = 24, LoopSampleBrowser = 25, PerformanceSet = 71;
// The kit and groove bar, shared by the three strip pages.
inline constexpr int KitIO = 52;
// The pad edit header and the generator pages in it (in the order of the
// "Gen 0 Type" choices: sampler, Kick 1 .. Plop, Diro Raver), the sampler's
// layer table and waveform page.
inline constexpr int PadHeader = 11;
inline constexpr int GenSampler = 39, GenDiroRaver = 51, Generators = 13;
inline constexpr int SampleTable = 53, SampleDisplay = 54;
// Librarian pages.
inline constexpr int PadLibrarian = 67, KitLibrarian = 68, MidiLibrarian = 69, LoopLibrarian = 70;
// Voice pages of the edited pad, then of the edited slice.
inline constexpr int PadEnvelopes = 61, PadMatrix = 62, PadFilter = 63;
inline constexpr int LoopEnvelopes = 64, LoopMatrix = 65, LoopFilter = 66;
inline constexpr int PadLfo0 = 55, LoopLfo0 = 58, Lfos = 3;
// Insert slots: three of the edited pad, three of the edited slice.
inline constexpr int PadInsert0 = 72, LoopInsert0 = 75, InsertSlots = 6, SlotsPerInstrument = 3;
// The slice strip, the loop edit frames and the loop main frames.
inline constexpr int SliceStrip = 38, LoopEdit0 = 32, LoopMain0 = 26;

// Effect pages: nine types ("Delay" .. "Crusher"); insert slot i (0..5) of
// type t is 78 + i + 6t, send slot q (0..62, 3 x unit + slot) of type t is
// 132 + q + 63t.
inline constexpr int EffectTypes = 9, SendSlots = 63, SlotsPerUnit = 3, UnitsPerPage = 3;
constexpr int insertEffect(int slot, int type) { return 78 + slot + InsertSlots * type; }
constexpr int sendEffect(int slot, int type) { return 132 + slot + SendSlots * type; }

} // namespace VandrelFrame
