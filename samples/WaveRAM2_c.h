#pragma once
// The sample memory: 435 instrument slots of 30 sample layers each, with the
// layer parameters of every slot in one parameter set ("TM04"). It loads a
// layer's file when its Filename changes (sharing the data of layers that
// hold the same file), keeps zones, volumes, play and loop points and
// alternation groups in step with the parameters, picks the layers of each
// note for the sample player, and finds samples that moved.
//
// Threads: everything runs on the user-interface thread except prepProcWR,
// which the audio thread calls at note start. prepProcWR reads only the
// note view: atomics that every follow-up on the user-interface thread
// publishes from the parameters and layer records. Layer data changes only
// under the layer's write permission; the player reads it under the
// immediate read permission and skips a busy layer.

#include "Source/Synth/PSUData_i.h"
#include "base/BlockPool.h"
#include "base/Disk.h"
#include "base/Path_c.h"
#include "samples/SampleLayerSource_i.h"
#include "samples/WaveBase_c.h"
#include "samples/WaveSample_c.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class WaveRAM2_c : public WaveBase_c, public SampleLayerSource_i {
public:
    static constexpr int Slots = 435;
    static constexpr int Layers = 30;
    // Parameters of the slot, then 20 per layer, then Alt Mode.
    static constexpr int SlotParameters = 9;
    static constexpr int LayerParameters = 20;
    static constexpr int ParameterCount = SlotParameters + Layers * LayerParameters + 1;

    // Slot parameters.
    static constexpr int ParaVersion = 0;
    static constexpr int ParaReserve00 = 1;
    static constexpr int ParaDistortion = 2;
    static constexpr int ParaCompression = 3;
    static constexpr int ParaBitCrushing = 4;
    static constexpr int ParaKeySync = 5;
    static constexpr int ParaReserve05 = 6;
    static constexpr int ParaReserve06 = 7;
    static constexpr int ParaReserve07 = 8;
    static constexpr int ParaAltMode = ParameterCount - 1;

    // Offsets of a layer's parameters (layerPara).
    enum LayerPara : int {
        Filename = 0,
        Root,
        ZoneLo,
        ZoneHi,
        VeloLo,
        VeloHi,
        StartFrame,
        EndFrame,
        Volume,
        Panorama,
        Reverse,
        LoopStartFrame,
        LoopEndFrame,
        LoopCounter,
        LoopMode,
        CmdLoadFilename,
        LoopModRange,
        SuppressAutoXCross,
        Alterne,
        Delay,
    };

    // Alt Mode values.
    static constexpr int AltCycling = 1;
    static constexpr int AltRandom = 2;
    static constexpr int AltRandomPlus = 3;

    // Frame limits: the stored range, and the limit that lets stored values
    // survive a restore before the samples are there.
    static constexpr int MaxFrameValue = 9999999;
    static constexpr int OpenFrameLimit = 999999999;
    // What a REX decode accepts of a file and of the library's answers.
    static constexpr int64_t MaxRexFileBytes = 128 * 1024 * 1024;
    static constexpr int MaxRexSlices = 4096;
    static constexpr int MaxRexChannels = 2;
    static constexpr int MaxRexBits = 32;
    // Volume gain limits of a layer's gain field and of a cross-faded gain.
    static constexpr float MaxGain = 4.0f;
    static constexpr float MinLayerGain = -0.0001f;
    static constexpr float MinFadedGain = -0.00001f;
    // optimizeEnd searches at most this far below the End Frame.
    static constexpr int EndSearchFrames = 500;
    // Random+ draws at most this often before it takes the next layer.
    static constexpr int MaxRedraws = 64;

    // The parameter of a layer; -1 outside layers 0..29.
    static constexpr int layerPara(int layer, int offset) {
        return layer >= 0 && layer < Layers ? SlotParameters + LayerParameters * layer + offset : -1;
    }
    static constexpr bool validSlot(int slot) { return slot >= 0 && slot < Slots; }
    static constexpr bool validLayer(int layer) { return layer >= 0 && layer < Layers; }

    WaveRAM2_c();
    ~WaveRAM2_c() override;
    WaveRAM2_c(const WaveRAM2_c&) = delete;
    WaveRAM2_c& operator=(const WaveRAM2_c&) = delete;

    // Part_c
    void setSampleRate(float rate) override;
    using Part_c::getParaSetPtr;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    int getChunkId() override;
    void postprocessParaChange(int slot, int para) override;

    // Sharing hooks of the records.
    using WaveBase_c::prepareDestructiveOperation;
    void prepareDestructiveOperation(SampleInfo_c& info) override;
    void prepareDestructiveMaster(SampleInfo_c& info) override;
    void prepareDestructiveVirtual(SampleInfo_c& info) override;
    // The first layer (slots, then layers, in order) that holds the file the
    // loading layer names, made master when it was normal.
    bool findSetMaster(int slot, int layer, WaveSample_c** master);

    // Flags.
    void setFlagLoadEnabled(bool on) { loadEnabled = on; }
    // On: a new load, whose missing samples are asked about afresh (also
    // those the user chose not to locate in the last one).
    void setFlagAskForMissing(bool on) {
        askForMissing = on;
        if (on) {
            declinedMissing.clear();
            askAgainLoad = 0;
        }
    }
    // Whether a load tells the user of a sample file cut short (on by
    // default; a tool that reports the kit itself turns it off).
    void setFlagTellCutSamples(bool on) { tellCutSamples = on; }
    void setFlagSingleKeyZone(bool on) { singleKeyZone = on; }
    void setFlagRexAvailable(bool on) { rexAvailable = on; }
    void setFlagRunningSum(bool on) { runningSumProcessing = on; }
    void setFlagReportRexSlices(bool on) { reportRexSlices = on; }
    bool getFlagLoadEnabled() const { return loadEnabled; }
    bool getFlagAskForMissing() const { return askForMissing; }
    bool getFlagRexAvailable() const { return rexAvailable; }
    bool getFlagReportRexSlices() const { return reportRexSlices; }

    // Where load reports and located folders go.
    void setUpdateReceiver(PSUReceiver_i* receiver) { updates = receiver; }

    // Layers.
    WaveSample_c* getSample(int slot, int layer);
    // Puts every layer's lock behind the engine's audio gate (Lock_c); at
    // construction, before any thread uses the layers.
    void setLayerGate(AudioGate_c* gate);
    Tool::Disk::Path_c getSampleFilename(int slot, int layer);
    bool InsHasSamples(int slot);
    // A loaded layer of the slot plays the note (velocity 0: any velocity).
    // Reads only the published note view: safe on any thread while the
    // user-interface thread loads, frees or moves samples, and waits for
    // nothing.
    bool InsHasSamples(int slot, Note_c note) const;
    int InsSamples(int slot, bool leadingOnly);
    int getMaxChannels(int slot);
    int getMaxResolution(int slot);
    int getMaxSampleRate(int slot);
    float getMaxLength(int slot);

    // Loading.
    bool setSample(int slot, int layer, const Tool::Disk::Path_c& file);
    // Loads the file into the layer without the missing-sample search;
    // given why, a failure says there what went wrong. A file that claims
    // more sound than it holds loads the frames it holds, and the user is
    // told ("File Error - Sample cut short") unless that is turned off.
    bool setSampleCore(int slot, int layer, const Tool::Disk::Path_c& file, const char** why = nullptr);
    // The end of every load, under the layer's write permission, which the
    // caller holds (LayerLoad_c).
    void finishLoad(int slot, int layer, bool process);
    // Decodes a REX loop through the REX library into the layer: every
    // slice rendered in order into one buffer; with the report flag on, the
    // slice table and tempo go to the update receiver as a Tool::Rex::Info_c.
    // False (the layer left free) when REX is not available, the file is no
    // regular readable file of at most MaxRexFileBytes, the library refuses
    // a call or answers outside what a loop can be.
    bool handleRexFile(int slot, int layer, const Tool::Disk::Path_c& file);
    void loadSamples(int first, int last);

    // The note's layers (SampleLayerSource_i).
    void prepProcWR(int slot, const Note_c& note, WaveSample_c** out, LayerNote_c* values, int max) override;
    // The alternation pick of a group of size layers from first.
    int getThisTurnsSampleIdx(int slot, int first, int size);

    void optimizeEnd(int slot, int layer);
    void freeSample(int slot, int layer);
    // Frees layers 0..layers-1 of slots first..last, each sample's
    // borrowers before their master: a sample shared only within them (a
    // loop's, in its slices) is then freed without a copy, where freeing the
    // master first made each next borrower in turn copy it as its heir.
    void freeSamples(int first, int last, int layers);
    void freeAllSamples(int slot);
    void clearAllSampleLimits(int slot);
    // Every layer of the slot plays the keys lo..hi: parameters and records
    // set and the slot published once (a kit load puts every layer on its
    // pad's note).
    void setAllZones(int slot, int lo, int hi);

    // Search folders and missing samples.
    void setSearchPath(const Tool::Disk::Path_c& folder);
    void addSearchPath(const Tool::Disk::Path_c& folder);
    // The whole list at once (taken over without a copy).
    void setSearchPaths(std::vector<Tool::Disk::Path_c> folders) noexcept;
    const std::vector<Tool::Disk::Path_c>& getSearchPaths() const { return searchRoots; }
    // Below each search folder in turn, the tails of the missing path from
    // its file name up to the whole path; a path as written that leads
    // nowhere is then read as written on another system (separatorsRead:
    // "C:\\Kits\\kick.wav" has the tails "kick.wav" and "Kits/kick.wav").
    // Then the folders the user located samples in for the load running
    // now, the same way; then the files of that name anywhere below the
    // search folders (a walk of at most WalkFolders folders, WalkDepth
    // deep, made once a load): the one whose folders match the most of the
    // missing path's, the first walked of equals.
    bool autoLocateSample(const Tool::Disk::Path_c& missing, Tool::Disk::Path_c& found);
    static constexpr int WalkFolders = 4096;
    static constexpr int WalkDepth = 8;
    // The most sample files the walk keeps of a load's folders.
    static constexpr size_t WalkFiles = 65536;

    // Loads. What a load meets (a host's restore, a kit, pad or loop
    // file) is told once it ends, in one message of each kind: a load
    // begins and ends around everything it loads (nested ones count as
    // the outermost); a sample met outside any is a load of its own. A
    // folder the user locates a sample in serves the rest of that load
    // only: the missing samples it met, also those still to be asked
    // about, never a later load's.
    void beginLoad();
    void endLoad();
    class Load_c {
    public:
        explicit Load_c(WaveRAM2_c& memory) : memory(memory) { memory.beginLoad(); }
        ~Load_c() { memory.endLoad(); }
        Load_c(const Load_c&) = delete;
        Load_c& operator=(const Load_c&) = delete;

    private:
        WaveRAM2_c& memory;
    };
    // Runs when the outermost load ends (the engine tells what it met:
    // takeUntoldMissing, takeFoundElsewhere, takeUnreadable). Without one,
    // the memory tells the files it could not read itself.
    void setLoadEnded(std::function<void()> told) { loadEnded = std::move(told); }
    // A sample not found by the search keeps its place: the layer stays
    // empty and silent with its Filename as it was named, so that every
    // state and file written meanwhile names it, and it loads once it is
    // there again. The user is asked to locate it only where a window is on
    // the screen to answer in, without keeping the host waiting where the
    // responder can; a file the user locates later is loaded into the layer
    // then, when the layer still names the missing file and holds nothing.
    // The questions of several missing samples come one after the other.
    // Where no one can answer (a host restoring a project before any window
    // is open), the sample is noted for the load's one report
    // (takeUntoldMissing) instead. True when the sample was found or
    // located before this returns.
    bool handleMissingSample(int slot, int layer, int paraOffset, const Tool::Disk::Path_c& missing);
    // The layer names a sample whose file was not found at its last load
    // (NotFound) or could not be read there (Unreadable): it holds nothing
    // and plays nothing. NoTrouble for a layer that holds its sample, names none
    // or was not loaded yet.
    enum Trouble_t : uint8_t { NoTrouble = 0, NotFound, Unreadable };
    Trouble_t getTrouble(int slot, int layer) const;
    // Some layer of the slot names a sample (whether or not it is there).
    bool InsNamesSamples(int slot);
    // Some layer of the slot names a sample it could not load.
    bool InsMissesSamples(int slot) const;
    // A sample not found where no one could be asked about it: the layer
    // that names it, as named, and the folders searched below.
    struct MissingNote_t {
        int slot = 0;
        int layer = 0;
        Tool::Disk::Path_c named;
        std::vector<Tool::Disk::Path_c> searched;
    };
    // The samples noted since the last call, in the order they were met
    // (a layer once, as last met), forgotten as they are handed out.
    std::vector<MissingNote_t> takeUntoldMissing();
    // A sample loaded from elsewhere than its layer named it (the search
    // found it): the layer, where it was named, where it was found. Only
    // for a name that is a place on this disk (an absolute path); a
    // library name below the search folders is where it belongs.
    struct FoundNote_t {
        int slot = 0;
        int layer = 0;
        Tool::Disk::Path_c named;
        Tool::Disk::Path_c found;
    };
    std::vector<FoundNote_t> takeFoundElsewhere();
    // A file that is there but could not be loaded: the layer, the file
    // and why ("not a WAV file", "cannot be opened: Permission denied.").
    struct UnreadableNote_t {
        int slot = 0;
        int layer = 0;
        Tool::Disk::Path_c file;
        std::string why;
    };
    std::vector<UnreadableNote_t> takeUnreadable();
    // The text of the files a load could not read, under UnreadableTitle:
    // each file with where it is used (place(slot, layer), "pad 3 layer 2"),
    // at most ListedFiles files, and why it failed.
    static constexpr const char* UnreadableTitle = "File Error - Load failed";
    static constexpr size_t ListedFiles = 12;
    static std::string unreadableText(const std::vector<UnreadableNote_t>& notes,
                                      const std::function<std::string(int, int)>& place);
    // Part_c: a layer's Filename shows its file name, marked when the
    // sample is missing or unreadable ("missing: kick.wav").
    void getDisplay(int set, int parameter, Kel::String_c& out) override;
    static constexpr const char* MissingMark = "missing: ";
    static constexpr const char* UnreadableMark = "unreadable: ";
    // A sample's shown name marked with its trouble.
    static void markTrouble(Trouble_t trouble, Kel::String_c& shown);
    Tool::Disk::Extension_c getSupportedFileTypes();
    bool isExtSupported(const Kel::String_c& ext);

    // Saving for exports (WaveRAM2Save.cpp). The layer's sample in folder:
    // copied under a free name (or an identical file found there), or
    // written as "d4t" for a decoded loop and with asFloatFile; the empty
    // path when the layer names no file or the copy or write failed (a
    // copy is checked against its source).
    Tool::Disk::Path_c saveSample(int slot, int layer, const Tool::Disk::Path_c& folder, bool asFloatFile);
    // A copy of the layer's recorded source file, as 24-bit AIFF with asAIFF
    // when the source is another type; empty on failure.
    Tool::Disk::Path_c saveSampleCopy(int slot, int layer, const Tool::Disk::Path_c& folder, bool asAIFF);
    // How paths written on another system are meant on this one.
    using PathReading_t = std::function<Tool::Disk::Path_c(const Tool::Disk::Path_c&)>;
    // Layer paths of slots first..last at or below `from` move below `to`
    // (loaded there when loading is enabled). With `asMeant`, the paths are
    // texts of another system: a layer whose file is not on this disk where
    // its text leads takes the path `asMeant` reads from its text, moved
    // from `fromAsMeant` (the folder `from` as so read) below `to`.
    void swapDirectoryDrum(const Tool::Disk::Path_c& from, const Tool::Disk::Path_c& to, int first, int last,
                           const PathReading_t& asMeant = nullptr,
                           const Tool::Disk::Path_c& fromAsMeant = Tool::Disk::Path_c::EmptyPath);
    // The layer takes the next (previous) sample file of its folder; false
    // at either end, for an empty layer or one outside 0..29.
    bool nextSample(bool forward, int slot, int layer);
    // The most names the free-name search tries.
    static constexpr int FreeNameTries = 100000;
    // dest itself when it is free; otherwise the first free name made by
    // counting on the trailing number of its name ("kick.wav" ->
    // "kick_0.wav", "snare12.aif" -> "snare13.aif"), or with sameAs the
    // first taken one whose content equals sameAs. Empty when none is found
    // within FreeNameTries names.
    static Tool::Disk::Path_c freeName(const Tool::Disk::Path_c& dest, const Tool::Disk::Path_c* sameAs);

private:
    // What prepProcWR reads of one layer, published on the user-interface
    // thread from the layer's parameters and record. The views of every
    // layer live as long as the memory: from the pool of construction
    // blocks, first touched a huge page at a time.
    struct LayerView {
        static void* operator new[](std::size_t bytes) { return Kel::allocatePooledBlock(bytes); }
        static void operator delete[](void* views, std::size_t bytes) noexcept { Kel::freePooledBlock(views, bytes); }

        std::atomic<int32_t> zoneLo{0}, zoneHi{127}, veloLo{1}, veloHi{127};  // parameters
        std::atomic<int32_t> veloLoField{1}, veloHiField{127};               // record
        std::atomic<int32_t> root{60}, delay{0};
        std::atomic<float> gain{1.0f};
        std::atomic<bool> alterne{false}, hasData{false};
        std::atomic<int32_t> start{0}, end{0}, sampleRate{0}, channels{0};
    };

    WaveSample_c& layerAt(int slot, int layer) { return layers[static_cast<size_t>(slot) * Layers + layer]; }
    LayerView& viewAt(int slot, int layer) { return views[static_cast<size_t>(slot) * Layers + layer]; }
    std::atomic<uint8_t>& lastPick(int slot, int layer) { return alternation[static_cast<size_t>(slot) * Layers + layer]; }
    // The slot's parameter row; null without a set or outside the slots.
    Parameter_c* row(int slot);
    int val(Parameter_c* r, int layer, int offset) { return r[layerPara(layer, offset)].getVal(); }
    void setQuiet(Parameter_c* r, int layer, int offset, int v) { r[layerPara(layer, offset)].setVal(v); }
    Tool::Disk::Path_c pathOf(Parameter_c* r, int layer, int offset);

    void publishLayer(int slot, int layer);
    void publishSlot(int slot);
    // A load's hold of its layer's write permission, given back however the
    // load ends: one that fails, or throws (memory runs out), leaves the
    // layer empty, as a file that cannot be read does, and never holds the
    // audio thread and the other threads out of it for good.
    class LayerLoad_c {
    public:
        LayerLoad_c(WaveRAM2_c& memory, int slot, int layer);
        ~LayerLoad_c();
        // The layer is whole: it is kept as it is.
        void loaded() { whole = true; }
        LayerLoad_c(const LayerLoad_c&) = delete;
        LayerLoad_c& operator=(const LayerLoad_c&) = delete;

    private:
        WaveRAM2_c& memory;
        const int slot, layer;
        bool whole = false;
    };
    void layerFollowUp(int slot, int layer, int para, Parameter_c* r);
    void postprocessParaChangeAlt(int slot, int para, int layer, Parameter_c* r);
    void copyZonesRanges(Parameter_c* r, int layer);
    void startPoint(int slot, int layer, bool adjust, Parameter_c* r);
    void endPoint(int slot, int layer, bool adjust, Parameter_c* r);
    void loopPoints(int slot, int layer, bool adjust, bool startChanged, Parameter_c* r);
    int adjustPoint(WaveSample_c& s, int v, bool suppress);
    void setFrameLimits(Parameter_c* r, int layer, int high);
    void reverseToParameter(WaveSample_c& s, bool on);
    void sendSamplesInfo(int slot);
    // Re-homes the users of a master before its own lock is taken, so that
    // no two layer locks are ever held at once on the editor side (each
    // user's pointers change under that user's lock only).
    void releaseUsers(WaveSample_c& s);
    // Frees one layer's data under its write permission.
    void freeLayer(int slot, int layer);
    // Calls free(slot, layer) for layers 0..layers-1 of slots first..last,
    // the layers that are no masters first: every sample's borrowers before
    // their master.
    template <class Free>
    void forLayersBorrowersFirst(int first, int last, int layers, Free free);
    // A user of a master that is being re-homed becomes empty when its own
    // copy cannot be made.
    static void dropBorrowed(WaveSample_c& s);
    uint32_t nextRandom();
    // Latin-1 reading of a path that is not UTF-8 (empty when it is).
    static Tool::Disk::Path_c latin1Variant(const Tool::Disk::Path_c& path);
    Kel::String_c supportedTypesText() const;

    std::unique_ptr<WaveSample_c[]> layers;
    std::unique_ptr<LayerView[]> views;
    std::unique_ptr<std::atomic<uint8_t>[]> alternation;
    std::unique_ptr<std::atomic<int32_t>[]> altMode;
    // Per slot, a bit for every layer whose view holds sample data: the note
    // start passes the empty layers over without reading their views.
    std::unique_ptr<std::atomic<uint32_t>[]> layersWithData;
    std::atomic<float> memoryRate{-1.0f};
    std::atomic<uint64_t> randomState{0x9E3779B97F4A7C15ULL};
    // Root key frequencies and their reciprocals.
    double rootHz[128] = {};
    double rootHzRecip[128] = {};

    // A missing sample the user is asked about, in the order the loads met
    // them; the first is being asked.
    struct MissingAsk_t {
        int slot = 0;
        int layer = 0;
        Tool::Disk::Path_c missing;
        Tool::Disk::Path_c named;  // the layer's Filename when it was met
        std::shared_ptr<bool> located;
        uint64_t load = 0;         // the load that met it
    };
    // The steps of asking, each run when the previous one's answer comes.
    void askNextMissing();
    void answerMissing(bool yes);
    void locateMissing();
    void takeLocated(const Tool::Disk::Path_c& chosen);
    void askAgainForMissing();
    void finishMissing();
    // The layer still names what it named and holds nothing.
    bool stillMissing(const MissingAsk_t& ask);
    // Loads a file the search found into the layer, which then names it;
    // false, with the layer's Filename put back to `named`, when it cannot
    // be loaded.
    bool loadFound(int slot, int layer, const Tool::Disk::Path_c& found, const Tool::Disk::Path_c& named);
    // A question can be seen and answered now: a window is on the screen.
    static bool userCanAnswer();
    void noteUntold(int slot, int layer, const Tool::Disk::Path_c& missing);
    // A sample met missing by an earlier load was loaded into the layer:
    // its load is reported (InstrumentSamplesInfo_c, MissingSampleFound_c),
    // and the editor shows it loaded.
    void sampleFoundLater(int slot, int layer);
    void setTrouble(int slot, int layer, Trouble_t trouble);
    // A question or panel of the search, through the engine (answered
    // before this returns without one).
    void askMissing(const char* title, const char* text, std::function<void(bool)> answered);
    std::deque<MissingAsk_t> missingAsks;
    // Alive while a question or panel of the search is up: its answer's
    // work holds it. A question ended unanswered (its window closed) lets
    // it go, and what was still to be asked is forgotten.
    std::weak_ptr<int> missingAsking;
    bool missingInLoad = false;
    std::vector<MissingNote_t> untoldMissing;
    // The files the user chose not to locate: other layers that name them
    // are not asked about again until the next load.
    std::vector<Tool::Disk::Path_c> declinedMissing;
    // The load whose last missing sample asked about was declined: whether
    // to go on asking is asked when another of that load comes up (0: none).
    uint64_t askAgainLoad = 0;
    void askWhetherToGoOn(std::function<void()> then);

    // Loads (beginLoad): their number, the one running now while depth > 0.
    uint64_t loadNumber = 0;
    int loadDepth = 0;
    uint64_t loadNow();
    // A scope of telling that starts no new load: an answer's work.
    struct Telling_c {
        explicit Telling_c(WaveRAM2_c& memory) : memory(memory) { ++memory.loadDepth; }
        ~Telling_c() { memory.endLoad(); }
        Telling_c(const Telling_c&) = delete;
        Telling_c& operator=(const Telling_c&) = delete;
        WaveRAM2_c& memory;
    };
    std::function<void()> loadEnded;
    // The folders the user located samples in, each with its load.
    struct LocatedFolder_t {
        uint64_t load = 0;
        Tool::Disk::Path_c folder;
    };
    std::vector<LocatedFolder_t> locatedFolders;
    // The sample files below the search folders, by file name, walked once
    // for the load `walkedFor` (0: none yet).
    std::vector<std::pair<Kel::String_c, Tool::Disk::Path_c>> walked;
    uint64_t walkedFor = 0;
    void walkSearchFolders();
    bool locateBelow(const Tool::Disk::Path_c& missing, Tool::Disk::Path_c& found, uint64_t load);
    std::vector<FoundNote_t> foundElsewhere;
    std::vector<UnreadableNote_t> unreadable;
    // Why the last failed setSampleCore failed.
    const char* lastFailure = nullptr;
    // Whether a layer misses its sample is never kept: it names one and
    // holds no data (the one test of it, lacksNamedSample). What is kept,
    // per slot and layer, is why the layer's last load failed (Trouble_t;
    // NoTrouble from the start of each load), which only such a layer
    // shows.
    bool lacksNamedSample(int slot, int layer) const;
    std::unique_ptr<uint8_t[]> troubles;

    bool loadEnabled = true;
    bool askForMissing = true;
    bool tellCutSamples = true;
    bool adoptFileLoops = true;
    bool singleKeyZone = false;
    bool rexAvailable = false;
    bool runningSumProcessing = true;
    bool reportRexSlices = true;

    PSUReceiver_i* updates = nullptr;
    std::vector<Tool::Disk::Path_c> searchRoots;
};
