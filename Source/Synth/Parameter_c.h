#pragma once
// One setting of a module: a 32-bit integer between two limits, read by the
// sound code as a precomputed real value, a normalised value in 0..1 and,
// for volumes, a linear gain (the last two worked out from the value when
// asked), and shown to the user as a display text. What
// the parameter is lives in its ParaSpec_c; text, string and float-array
// parameters own their storage.

#include "base/LargeBlock.h"
#include "base/SharedWord.h"
#include "Source/Synth/ParaSpec_c.h"
#include "base/Path_c.h"
#include "base/String_c.h"

#include <cstddef>
#include <cstdint>

class Parameter_c {
public:
    // Made once, in large numbers or large: on huge pages where offered.
    KEL_LARGE_BLOCK_OPERATORS

    // A buffer of this many bytes holds any enumeration name (width <= 31)
    // with its terminating zero.
    static constexpr int EnuBufferSize = 32;
    // Widest name an enumeration may have.
    static constexpr int MaxEnuWidth = 31;

    Parameter_c() = default;
    ~Parameter_c();
    Parameter_c(const Parameter_c&) = delete;
    Parameter_c& operator=(const Parameter_c&) = delete;

    // Frees the storage by its kind and a private description.
    void deleteParaSpecPtrDerived();
    // Attaches a description (a private one held so far is deleted).
    void setParaSpecPtr(ParaSpec_c* desc);
    ParaSpec_c* getParaSpecPtr() const { return description(); }

    // Makes this parameter an independent copy of `other`: value, derived
    // values, the shared description (a private one is copied again) and
    // its own copy of any text, string or float array.
    void copyFrom(const Parameter_c& other) {
        // Neither side owns storage or a private description (nearly every
        // parameter when a set's rows are filled from its first row): the
        // fields alone make the copy.
        if (ownsNothing() && other.ownsNothing()) {
            real = other.real;
            value = other.value;
            descriptionWord = other.descriptionWord;
            return;
        }
        copyOwnedFrom(other);
    }

    // Factories. Each defines the current description, clamps the default
    // to the limits and sets the value. Without a description they do nothing.
    void createNum(const char* name, const char* unit, float logFactor, int low, int high, int precision,
                   int def, int displayLength = 0);
    bool createEnu(const char* name, const char* unit, int low, int high, int width, int def, const char* names,
                   const char* const* altNames = nullptr);
    void createOnOff(const char* name, int def);
    void createVolume(const char* name, int lowDb, int highDb, int defSteps, bool infiniteLow);
    void createNote(const char* name, int low, int high, int precision, int def);
    void createChannel(const char* name, int low, int high, int def);
    void createPan(const char* name);
    void createSel(const char* name, int low, int high, int def);
    void createCharPtr(const char* name, bool fileNameOnly, bool withoutExtension, const char* initialText);
    void createString(const char* name, bool fileNameOnly, bool withoutExtension);
    void createFloatArray(const char* name, int count);

    // Reading.
    int getVal() const { return value; }
    ParaType_t getType() const;
    int getLowValue() const;
    int getHighValue() const;
    int getDefValue() const;
    float getLogFactor() const;
    int getPrecision() const;
    const char* getEnuValPtr() const;
    bool getSwOn() const { return description() != nullptr && value != 0; }
    bool getInfinite() const;
    float getDef() const;
    float getStepChangeFl(int direction);
    float getFloatArray(int index) const;
    int getFloatCount() const;
    // The float array's own storage (getFloatCount() values), which lives as
    // long as the parameter stays a float array; null for other types.
    float* getFloatArrayPtr() { return storedKind() == Storage_t::Floats ? static_cast<float*>(storedBlock()) : nullptr; }
    // At most size - 1 characters and a terminating zero.
    void getName(char* buffer, int size) const;
    void getUnit(char* buffer, int size) const;
    // The whole text, cut to size - 1 characters; empty for no text.
    void getCharPtr(char* buffer, int size) const;
    // The stored text itself, or an empty text; never null.
    const char* getCharPtr() const;
    // The current value's name, exactly width characters with its blanks,
    // cut to size - 1; empty when there is no name list.
    void getEnuVal(char* buffer, int size = EnuBufferSize) const;
    int getEnuIdx(const char* name) const;
    void getString(Kel::String_c& out) const;
    void getPath(Tool::Disk::Path_c& out) const;
    void getDisplay(Kel::String_c& out);

    float getReal() const { return real; }
    // The position in 0..1 between the limits (0 without a description).
    float getNormalised() const;
    // A volume's linear gain: 1/30 octave a step, 0 at an infinite low
    // limit; 0 for every other type.
    float getGain() const;

    // Writing.
    void setValue(int v);
    void setVal(int v);
    void setSwOn(bool on) { setValue(on ? 1 : 0); }
    void setFl01(float x);
    void setLoVal(int low);
    void setHiVal(int high);
    void setDefVal(int def);
    void setEnuVal(const char* name);
    void setCharPtr(const char* text);
    void setString(const Kel::String_c& text);
    void setPath(const Tool::Disk::Path_c& path);
    void setRealString(const Kel::String_c& text);
    void setFloatArray(int index, float x);
    void reset();
    void spreadString();
    void setFlagDisplayNote(bool on);
    void setInfiniteHi(bool on);
    // Blocks store the default in place of the value (ParaSpec_c::StoredAsDefault).
    void setStoredAsDefault();
    // The value a block stores.
    int getStoredVal() const;
    // Marks the parameter as the editor's view (ParaSpec_c::ViewOnly).
    void setViewOnly();
    bool isViewOnly() const;

private:
    // What the storage holds; kept apart from the type so that a parameter
    // redefined with another factory frees the right thing. A parameter
    // takes two words on 64-bit machines (the largest sets hold hundreds of
    // thousands of them): the second is the description's address while
    // the parameter owns no storage (nearly all of them). One that owns
    // storage (a text, a string, a float array) holds an Owned_t with both
    // addresses instead, and the storage kind rides in the two low bits of
    // its address (it comes from new, aligned to at least 8 bytes).
    enum class Storage_t : uintptr_t { None = 0, Text = 1, String = 2, Floats = 3 };
    static constexpr uintptr_t StorageKindMask = 3;
    struct Owned_t {
        ParaSpec_c* description;
        void* block;
    };
    Owned_t* owned() const { return reinterpret_cast<Owned_t*>(descriptionWord & ~StorageKindMask); }
    Storage_t storedKind() const { return static_cast<Storage_t>(descriptionWord & StorageKindMask); }
    void* storedBlock() const { return storedKind() == Storage_t::None ? nullptr : owned()->block; }
    ParaSpec_c* description() const {
        return storedKind() == Storage_t::None ? reinterpret_cast<ParaSpec_c*>(descriptionWord) : owned()->description;
    }
    void setDescription(ParaSpec_c* desc) {
        if (storedKind() == Storage_t::None)
            descriptionWord = reinterpret_cast<uintptr_t>(desc);
        else
            owned()->description = desc;
    }
    // Holds `block` as storage of `kind`; a null block holds none. The
    // description stays. When no memory is left for the record that holds
    // it, the block is freed before the failure goes on.
    void setStorage(void* block, Storage_t kind);
    // Frees a block of storage of `kind`.
    static void freeBlock(void* block, Storage_t kind);

    // No storage and no private description: nothing to free or duplicate.
    bool ownsNothing() const {
        return storedKind() == Storage_t::None && (descriptionWord == 0 || !description()->isPrivate());
    }
    // copyFrom where either side owns something.
    void copyOwnedFrom(const Parameter_c& other);
    void releaseStorage() {
        if (storedKind() != Storage_t::None)
            freeStorage();
    }
    // Frees storage of any kind and marks the parameter as holding none.
    void freeStorage();
    void prepareStorageFor(ParaType_t type);
    bool makePrivateDescription();
    float normalisedOf(int v) const;
    int enuNameCount() const;
    const char* enuNameAt(int v, int* width) const;
    void printNote(Kel::String_c& out) const;
    void printString(Kel::String_c& out) const;
    static int computeDivisor(int precision);

    // Written by the thread that sets the parameter while the audio thread
    // reads them.
    Kel::SharedWord<float> real = 0.0f;
    Kel::SharedWord<int32_t> value = 0;
    uintptr_t descriptionWord = 0;  // the description's address, or an Owned_t's address | its Storage_t
};
