#pragma once
// The four machine-wide user pad maps (block "SYPP", kept in the user's
// preferences under key prefix + "PadMapper"): each map gives every one of
// the 48 pads a trigger note. While a map is active, a loaded kit is
// rearranged so that each pad sound lands on the pad whose map trigger is
// the sound's trigger; this class decides where each pad belongs, the
// engine moves the sounds.
//
// Besides its stored set it keeps the working state of one rearranging run
// (start to the last exchange), none of it stored: per map position the
// claimed trigger, the source pad and that pad's trigger.

#include "Source/Synth/SysGlo_c.h"

#include <array>
#include <cstdint>

class PadMapper_c : public SysGloBase_c {
public:
    static constexpr int ParameterCount = 200;
    static constexpr int Pads = 48;
    static constexpr int Maps = 4;
    static constexpr const char* KeySuffix = "PadMapper";
    // Every map is kept a set of distinct triggers within these notes; the
    // default map puts pad p on LowestTrigger + p.
    static constexpr int LowestTrigger = 35;
    static constexpr int HighestTrigger = LowestTrigger + Pads - 1;
    static constexpr int NoMap = -1;
    // An empty entry of the working arrays, and "no position" as a result.
    static constexpr int None = -1;

    enum : int {
        pVersion = 0,
        pActiveMap = 1,      // -1 = no map, else 0..3
        pUserMapName0 = 2,   // 2..5
        pUnnamed6 = 6,
        pUnnamed7 = 7,
        pPadTrigger0 = 8,    // 8 + 4 pad + map
    };
    static constexpr int userMapName(int map) { return pUserMapName0 + map; }
    static constexpr int padTrigger(int pad, int map) { return pPadTrigger0 + Maps * pad + map; }

    // Marks of used notes, indexed by note number.
    using NoteTable_t = std::array<bool, 128>;

    // triggerPart and triggerParameter name the instruments' trigger note
    // (row p is pad p); prefix is the product's preference key prefix.
    PadMapper_c(Part_c* triggerPart, int triggerParameter, const char* prefix);
    ~PadMapper_c() override = default;

    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    using Part_c::getParaSetPtr;
    int getChunkId() override;

    // Loads the stored maps, then makes them consistent (in memory only:
    // each later change stores its own entry, and every recall repairs the
    // same way). True when a stored chunk was found.
    bool recall() override;

    // A map is active.
    virtual bool shouldMap();
    // Empties the working arrays for a new rearranging run.
    virtual void start();
    // The map position for a pad with this trigger, claimed for the trigger:
    // the pad itself without an active map; with one the first position
    // whose map trigger is the trigger, else the first that claimed it, else
    // the first unclaimed one whose map trigger no kit pad plays. None when
    // no position is left (nothing is claimed then).
    virtual int getPadIdx(int pad, int trigger);
    // The trigger a pad gets: the given one without an active map; with one
    // the trigger its position claimed, else its map trigger.
    virtual int getNewTrigger(int pad, int trigger);
    // Some pad 0..47 plays this note as its trigger in the kit.
    virtual bool isTriggerInKit(int note);
    // Makes each map a set of 48 distinct triggers within 35..82: out of
    // range triggers are clamped, a repeated one is replaced by the highest
    // free note. Pads are taken in order, so the first pad keeps a trigger.
    virtual void checkConsistency();
    // The highest note from 82 down to 35 not marked used; 82 when all are.
    virtual int findUnusedTrigger(const NoteTable_t& used);

    // Rearranging steps, pads in order. First pass: a pad whose trigger is
    // in the active map gets that position if it is still free (first pad
    // wins); any other pad keeps its own position if it is free.
    void KitIs1(int pad, int trigger);
    // Second pass: a pad that did not get the position the first pass meant
    // for it takes the first free position.
    void KitIs2(int pad, int trigger);
    // The source pad of a position; None when empty or out of range.
    int getSourcePadIdx(int position);
    // After the engine exchanged the sounds of pads a and b: the positions
    // that pointed at them (the last of each) swap their source pads.
    void exchange(int a, int b);

    // The trigger of a position in the active map; None without an active
    // map or for a position outside 0..47.
    int getMapTrigger(int position);

private:
    // "Active Map" when it names one of the four maps, else NoMap.
    int activeMap();
    // The first position whose map trigger is the trigger; None if none.
    int findMapPosition(int trigger);
    // Position p gets source pad and trigger when it is still empty.
    bool takeIfFree(int position, int pad, int trigger);
    static bool validPad(int pad) { return pad >= 0 && pad < Pads; }

    Part_c* triggerPart;
    int triggerParameter;
    std::array<int8_t, Pads> claimed;
    std::array<int8_t, Pads> sourcePad;
    std::array<int8_t, Pads> sourceTrigger;
};
