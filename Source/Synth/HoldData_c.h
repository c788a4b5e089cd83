#pragma once
// One command record of the rings between the editor and the audio thread:
// 32 bytes, copied whole by value. What the fields mean depends on the code.

#include "Source/Synth/CmdCodes.h"

#include <cstdint>

// How holdEvent treats records equal to the new one that are still queued.
enum tHD_RemoveDouble : int {
    HD_RemoveDouble = 0,  // drop every equal queued record, then append
    HD_KeepDouble = 1,    // append only when no equal record is queued
    HD_Append = 2         // append
};

class HoldData_c {
public:
    HoldData_c() = default;
    HoldData_c(uint8_t code, int instrument, int value, uint64_t first = 0, uint64_t second = 0)
        : code(code), instrument(static_cast<int16_t>(instrument)), value(static_cast<int16_t>(value)),
          first(first), second(second) {}

    bool operator==(const HoldData_c& other) const {
        // Host program changes all count as equal, whatever their other fields.
        if (code == ToEditor::HostProgram && other.code == ToEditor::HostProgram)
            return true;
        return code == other.code && instrument == other.instrument && value == other.value &&
               spare == other.spare && first == other.first && second == other.second &&
               midi[0] == other.midi[0] && midi[1] == other.midi[1] && midi[2] == other.midi[2] &&
               midi[3] == other.midi[3];
    }

    void* firstPtr() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(first)); }
    void* secondPtr() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(second)); }
    void setFirstPtr(const void* p) { first = reinterpret_cast<uintptr_t>(p); }
    void setSecondPtr(const void* p) { second = reinterpret_cast<uintptr_t>(p); }

    // A copy of text for a text record; null for a null text or when memory
    // is short. Never called on the audio thread.
    static char* makeText(const char* text);
    static void freeText(void* text);

    uint8_t code = 0;         // 0 = empty
    int16_t instrument = 0;   // instrument, set or directory entry, by code
    int16_t value = 0;        // by code; -1 stands for all where allowed
    int16_t spare = 0;
    uint64_t first = 0;       // 64-bit value or pointer, by code
    uint64_t second = 0;
    uint8_t midi[4] = {0, 0, 0, 0};  // status, data 1, data 2, 0
};

static_assert(sizeof(HoldData_c) == 32, "a command record is 32 bytes");
