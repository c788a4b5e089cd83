#pragma once
// A container of up to 96 sub-parts to which sample rate, suspend, resume,
// parameter resets, note starts, note stops and fades are forwarded. Every
// part is one, and so is a voice. Most parts hold no sub-part, so the table
// of 96 places is made only when the first sub-part is defined (at
// construction, never while audio runs): the tens of thousands of leaf parts
// of an engine carry no empty table.

#include "Source/Synth/Note_c.h"

#include <memory>

class Part_c;
class Synth;

class PartGroup_c {
public:
    static constexpr int MaxParts = 96;

    PartGroup_c() = default;
    virtual ~PartGroup_c() = default;
    PartGroup_c(const PartGroup_c&) = delete;
    PartGroup_c& operator=(const PartGroup_c&) = delete;

    virtual void setSampleRate(float rate);
    virtual void suspend();
    virtual void resume();
    virtual void resetPara();
    virtual void postprocessParaChangeGroup(int set);
    // Forwarded to the active sub-parts only.
    virtual void prepProc(int set, const Note_c& note, bool first, bool second);
    virtual void NoteOff(int set, Note_c note);
    virtual void quickFadeOut();

    // Asks the memory system for the lines a note start reads of every
    // sub-part at once, so that their fetches overlap instead of following
    // one another.
    void prefetchParts() const;
    // Stores a part at index (clamped to 0..95) and makes this its group.
    // The first call makes the table (std::bad_alloc when memory runs out).
    void definePart(int index, Part_c* part);
    Part_c* getPart(int index) const;
    int getPartCount() const { return count; }

    // Where the group's own state starts, after its table of sub-parts: a
    // note start reads the object's first line and what lies from here on.
    const void* stateStart() const { return &count; }

    Synth* getSynthPtr() const { return synth; }
    float getSampleRate() const { return sampleRate; }
    float getSamplePeriod() const { return samplePeriod; }

protected:
    Synth* synth = nullptr;
    float sampleRate = -1.0f;
    float samplePeriod = -1.0f;
    // MaxParts places once a sub-part is defined, else none (count 0).
    std::unique_ptr<Part_c*[]> parts;
    int count = 0;
};
