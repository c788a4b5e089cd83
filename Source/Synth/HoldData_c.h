#pragma once
// One command record of the rings between the editor and the audio thread:
// 32 bytes, copied whole by value. What the fields mean depends on the code.

#include <cstdint>

// How holdEvent treats records equal to the new one that are still queued.
enum tHD_RemoveDouble : int {
    HD_RemoveDouble = 0,  // drop every equal queued record, then append
    HD_KeepDouble = 1,    // append only when no equal record is queued
    HD_Append = 2         // append
};

class HoldData_c {
public:
    // Records of this code all count as equal, whatever their other fields.
    static constexpr uint8_t kCodeAnyEqual = 'I';
    // Records of this code carry a message text in their first word, made
    // with makeText; whoever ends the record's life frees it with freeText.
    static constexpr uint8_t kCodeText = 'P';
    // Controller echo to the audio thread; never posted before the first
    // block has run.
    static constexpr uint8_t kCodeControllerEcho = 'Y';
    // Hard stop of every voice of one instrument, on the audio thread.
    static constexpr uint8_t kCodeHardNoteOff = 'H';
    // A setting of one instrument's note handling (the setting in the value,
    // its new value in the first word), applied on the audio thread.
    static constexpr uint8_t kCodeInstrumentSetting = 'G';
    // Follow-up of a parameter change (the part in the first word, the
    // parameter in the value), run on the editor side.
    static constexpr uint8_t kCodeFollowUp = 'L';

    HoldData_c() = default;
    HoldData_c(uint8_t code, int instrument, int value, uint64_t first = 0, uint64_t second = 0)
        : code(code), instrument(static_cast<int16_t>(instrument)), value(static_cast<int16_t>(value)),
          first(first), second(second) {}

    bool operator==(const HoldData_c& other) const {
        if (code == kCodeAnyEqual && other.code == kCodeAnyEqual)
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
