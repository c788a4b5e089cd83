#pragma once
// One setting of a module: a 32-bit integer between two limits, read by the
// sound code as a precomputed real value, a normalised value in 0..1 and,
// for volumes, a linear gain, and shown to the user as a display text. What
// the parameter is lives in its ParaSpec_c; text, string and float-array
// parameters own their storage.

#include "base/LargeBlock.h"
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
    virtual ~Parameter_c();
    Parameter_c(const Parameter_c&) = delete;
    Parameter_c& operator=(const Parameter_c&) = delete;

    // Frees the storage by its kind and a private description.
    virtual void deleteParaSpecPtrDerived();
    // Attaches a description (a private one held so far is deleted).
    virtual void setParaSpecPtr(ParaSpec_c* desc);
    ParaSpec_c* getParaSpecPtr() const { return paraSpec; }

    // Makes this parameter an independent copy of `other`: value, derived
    // values, the shared description (a private one is copied again) and
    // its own copy of any text, string or float array.
    void copyFrom(const Parameter_c& other) {
        // Neither side owns storage or a private description (nearly every
        // parameter when a set's rows are filled from its first row): the
        // fields alone make the copy.
        if (ownsNothing() && other.ownsNothing()) {
            real = other.real;
            normalised = other.normalised;
            gain = other.gain;
            value = other.value;
            paraSpec = other.paraSpec;
            storage = nullptr;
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
    bool getSwOn() const { return paraSpec != nullptr && value != 0; }
    bool getInfinite() const;
    float getDef() const;
    float getStepChangeFl(int direction);
    float getFloatArray(int index) const;
    int getFloatCount() const;
    // The float array's own storage (getFloatCount() values), which lives as
    // long as the parameter stays a float array; null for other types.
    float* getFloatArrayPtr() { return storageKind == Storage_t::Floats ? static_cast<float*>(storage) : nullptr; }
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
    float getNormalised() const { return normalised; }
    float getGain() const { return gain; }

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

private:
    // What the storage pointer holds; kept apart from the type so that a
    // parameter redefined with another factory frees the right thing.
    enum class Storage_t : uint8_t { None, Text, String, Floats };

    // No storage and no private description: nothing to free or duplicate.
    bool ownsNothing() const {
        return storageKind == Storage_t::None && (paraSpec == nullptr || !paraSpec->isPrivate());
    }
    // copyFrom where either side owns something.
    void copyOwnedFrom(const Parameter_c& other);
    void releaseStorage() {
        if (storageKind != Storage_t::None)
            freeStorage();
        storage = nullptr;
    }
    // Frees storage of any kind and marks the parameter as holding none.
    void freeStorage();
    void prepareStorageFor(ParaType_t type);
    bool makePrivateSpec();
    float normalisedOf(int v) const;
    int enuNameCount() const;
    const char* enuNameAt(int v, int* width) const;
    void printNote(Kel::String_c& out) const;
    void printString(Kel::String_c& out) const;
    static int computeDivisor(int precision);

    float real = 0.0f;
    float normalised = 0.0f;
    float gain = 0.0f;
    ParaSpec_c* paraSpec = nullptr;
    int32_t value = 0;
    // In the padding after the value, so that a parameter takes 48 bytes:
    // the largest sets hold hundreds of thousands of them.
    Storage_t storageKind = Storage_t::None;
    void* storage = nullptr;
};
