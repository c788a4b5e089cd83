#pragma once
// Machine-wide settings: parts whose one row is not stored in the host
// project but in the user's preferences, under the product's key prefix
// and the part's own suffix, shared by every instance on the machine.
//
// SysGloBase_c reads the stored row once (recall) and writes the whole row
// back after every change. SysGlo_c is the framework's own machine-wide
// part (block "SYPS", key prefix + "SysGlo").

#include "Source/Synth/Part_c.h"
#include "base/String_c.h"

class SysGloBase_c : public Part_c {
public:
    // key: the preference key, the product prefix followed by the suffix.
    explicit SysGloBase_c(const char* prefix, const char* suffix);

    // Reads the stored row; true once a stored row has been read.
    virtual bool recall();
    // Recalls first when not yet recalled (so the first change does not
    // overwrite stored values with defaults), then stores the whole row.
    void postprocessParaChange(int set, int parameter) override;
    bool wasRecalled() const { return recalled; }
    const Kel::String_c& getKey() const { return key; }

protected:
    // Writes the row into the preferences; true when stored.
    bool store();

    Kel::String_c key;
    bool recalled = false;
};

class SysGlo_c : public SysGloBase_c {
public:
    static constexpr int ParameterCount = 20;
    enum : int {
        pVersion = 0,
        pKnobMovement = 2,
        pNoteDisplayType = 3,
        pPadVelocity = 4,
        pPanMode = 5,
        pJumpToSaveDir = 6,
        pFontColor = 7,
        pDefaultPresetPath = 8,
        pDataPath = 11,
        pVersionString = 12,
        pDefaultLibraryPath = 16,
        pGuiResolution = 19,
    };

    explicit SysGlo_c(const char* prefix);

    int getChunkId() override;
    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    using Part_c::getParaSetPtr;

    bool recall() override;
    // Once recalled: the library path becomes the grandparent folder of the
    // default preset path (a preset file lies in a bank folder inside the
    // library folder).
    void setLibPath();
    void postprocessParaChange(int set, int parameter) override;

    // The text colour of "Font Color" as red, green, blue, alpha bytes.
    uint32_t getFontColor();
};
