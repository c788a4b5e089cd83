#pragma once
// Machine-wide settings: parts whose one row is not stored in the host
// project but in the user's preferences, under the product's key prefix
// and the part's own suffix, shared by every instance on the machine.
//
// SysGloBase_c reads the stored row once (recall) and, after every change,
// writes the parameter that changed into the row as the preferences hold
// it now: another instance (of this plug-in or the other, in this process
// or another) keeps the settings it changed meanwhile. A change of the
// whole row (parameter -1) stores the whole row. What another instance
// stored meanwhile is taken on request (recallChanges), storing nothing.
// SysGlo_c is the framework's own machine-wide part (block "SYPS", key
// prefix + "SysGlo").

#include "Source/Synth/Part_c.h"
#include "base/String_c.h"

#include <initializer_list>
#include <memory>
#include <vector>

class SysGloBase_c : public Part_c {
public:
    // key: the preference key, the product prefix followed by the suffix.
    explicit SysGloBase_c(const char* prefix, const char* suffix);

    // Reads the stored row; true once a stored row has been read.
    virtual bool recall();
    // Reads the stored row again and takes into this row each parameter
    // that follows the stored row (followsStored) and whose stored value
    // differs from this row's; `taken` gets them in order. Stores nothing.
    // False when the preferences hold no row.
    virtual bool recallChanges(std::vector<int>& taken);
    // Recalls first when not yet recalled, keeping the value just changed
    // (so that the instance takes what another stored meanwhile, and the
    // change is not lost to it), then stores the change (storeChange). On
    // the audio thread (a controller's write) the part follows the change
    // there, and the recall and the store, which are file work, are handed
    // to the editor side (storeHandedOver).
    void postprocessParaChange(int set, int parameter) override;
    // The editor side's part of a change made on the audio thread.
    void storeHandedOver(int parameter);
    bool wasRecalled() const { return recalled; }
    bool isSavedInProject() const override { return false; }
    const Kel::String_c& getKey() const { return key; }

    // While one lives, the part's stores are defaults a start makes (the
    // start-up kit chosen for want of a stored one): they store nothing
    // where the preferences hold no row of the key but keep a line of it
    // they cannot read, a hand edit no default takes the place of.
    class StoringDefaults_c {
    public:
        explicit StoringDefaults_c(SysGloBase_c& part) : part(part), was(part.storingDefaults) {
            part.storingDefaults = true;
        }
        ~StoringDefaults_c() { part.storingDefaults = was; }
        StoringDefaults_c(const StoringDefaults_c&) = delete;
        StoringDefaults_c& operator=(const StoringDefaults_c&) = delete;

    private:
        SysGloBase_c& part;
        bool was;
    };

protected:
    // Writes the whole row into the preferences; true when stored.
    bool store();
    // Stores a change of one parameter into the stored row (the whole row
    // for -1); true when stored. A part whose parameters change together
    // stores them together.
    virtual bool storeChange(int parameter);
    // On the audio thread: the change followed up there and its store
    // handed to the editor side; true. False elsewhere, doing nothing.
    bool handStoreToEditor(int set, int parameter);
    // Writes these parameters of the row into the row as stored now.
    bool storeParameters(std::initializer_list<int> parameters);
    // Whether this row takes the parameter from the stored row when it
    // changed there; every one by default.
    virtual bool followsStored(int parameter) const;
    // Before the first change of a part not yet recalled: the stored row is
    // recalled, the changed parameter keeps the value just given. Nothing
    // for a change of the whole row (-1), which is the row to store.
    void recallKeeping(int parameter);

    Kel::String_c key;
    bool recalled = false;
    bool storingDefaults = false;

private:
    // The stored row a change is made in, kept from the first change on.
    std::unique_ptr<ParaSet_c> storedRow;
    // The stored row as last read again (recallChanges).
    std::unique_ptr<ParaSet_c> readRow;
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
    // Takes what changed in the stored row; a default preset path taken
    // brings its library path along.
    bool recallChanges(std::vector<int>& taken) override;
    // Once recalled: the library path becomes the grandparent folder of the
    // default preset path (a preset file lies in a bank folder inside the
    // library folder).
    void setLibPath();
    void postprocessParaChange(int set, int parameter) override;

    // The text colour of "Font Color" as red, green, blue, alpha bytes.
    uint32_t getFontColor();

protected:
    // The default preset path is stored with the library path that
    // follows from it.
    bool storeChange(int parameter) override;
    // The version text is this instance's own, and the library path
    // follows from the default preset path.
    bool followsStored(int parameter) const override;
};
