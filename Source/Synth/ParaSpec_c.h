#pragma once
// What a parameter is, held apart from its value: type, name, unit, limits,
// default, implied decimals, mapping factor, enumeration names and display
// flags. A parameter set keeps one per parameter index and lets the
// parameters of that index in all its sets point to it.

#include "base/Utilities.h"

#include <cstdint>

// The kinds of parameter. The code is stored in the description; 0 means
// the parameter has not been defined.
enum class ParaType_t : int32_t {
    None = 0,
    Num = 1,         // number with implied decimals, optional log mapping
    Enu = 2,         // one of a list of fixed-width names
    Channel = 3,     // MIDI channel 0..15, 16 = all
    Note = 4,        // note number, optionally with cents
    Volume = 5,      // steps of 2^(1/30), 0 = unity gain
    OnOff = 6,       // switch named "Off" / "On "
    CharPtr = 7,     // byte text
    FloatArray = 8,  // floats of a fixed count
    Pan = 9,         // -100 (left) .. 100 (right)
    Sel = 10,        // editor-side selector, never stored
    String = 11,     // string object, used for paths
};

class ParaSpec_c {
public:
    // Display flag masks.
    static constexpr uint32_t InfiniteLow = 1;   // the low limit shows as infinite
    static constexpr uint32_t InfiniteHigh = 2;  // the high limit shows as "oo"
    static constexpr uint32_t ShowNoteName = 4;  // a note shows as a name
    static constexpr uint32_t FileNameOnly = 8;  // a path shows its last component
    static constexpr uint32_t NoExtension = 16;  // a path shows without extension
    // Storage flag mask: the value counts what plays rather than holding a
    // setting, and every restore clears it; a block stores the default, so a
    // state taken while notes sound reads back to the same bytes.
    static constexpr uint32_t StoredAsDefault = 32;
    // What the editor shows rather than what plays (the edited instrument,
    // a page, a zoom): stored with the state like any value, but a change of
    // it alone leaves the instance's sound as it was (ParaSet_c::leaveViewOut).
    static constexpr uint32_t ViewOnly = 64;

    ParaSpec_c() = default;
    // A private copy: every field, with the source recorded as parent.
    explicit ParaSpec_c(const ParaSpec_c* source) {
        if (source) {
            *this = *source;
            parent = source;
        }
    }

    void def(const char* name_, const char* unit_, ParaType_t type_, int low_, int high_, int default_,
             int precision_) {
        name = name_;
        unit = unit_;
        type = type_;
        low = low_;
        high = high_;
        defValue = default_;
        precision = static_cast<int16_t>(precision_);
    }

    bool isPrivate() const { return parent != nullptr; }

    ParaType_t type = ParaType_t::None;
    const char* name = nullptr;   // not owned
    const char* unit = nullptr;   // not owned
    int32_t low = 0;
    int32_t high = 0;
    int32_t defValue = 0;
    float logFactor = 0.0f;
    // Enumerations: the names, each exactly `precision` characters, run
    // together. Text parameters: the initial text. Not owned.
    const char* names = nullptr;
    // Enumerations: further name lists laid out like `names`, ended by a
    // null entry; searched when a stored name is not among the names.
    const char* const* altNames = nullptr;
    // Implied decimals; the name width of an enumeration; the element count
    // of a float array.
    int16_t precision = 0;
    int16_t displayLength = 0;
    int32_t divisor = 1;
    Flags_c flags;
    // The description this one was copied from; set only for a parameter's
    // private copy, which is deleted with that parameter's storage.
    const ParaSpec_c* parent = nullptr;
};
