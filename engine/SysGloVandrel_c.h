#pragma once
// The drum engine's machine-wide options of note handling, kept in the
// user's preferences (block "SYPP", key prefix + "SysGloVandrelProdSpec"):
// whether note 84 plays the pad on 35, and whether every played note makes
// its pad the edited one. The audio thread reads both as plain values.

#include "Source/Synth/SysGlo_c.h"

class SysGloVandrel_c : public SysGloBase_c {
public:
    static constexpr int ParameterCount = 3;
    static constexpr const char* KeySuffix = "SysGloVandrelProdSpec";

    enum : int {
        pVersion = 0,
        pMap35To84 = 1,
        pNoteSelectsPad = 2,
    };

    explicit SysGloVandrel_c(const char* prefix);
    ~SysGloVandrel_c() override = default;

    void getParaSetPtr(ParaSet_c** shared, int sets) override;
    using Part_c::getParaSetPtr;
    int getChunkId() override;
};
