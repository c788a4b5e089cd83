// Defines the drum engine's machine-wide note-handling options.
#include "engine/SysGloVandrel_c.h"

#include "engine/FourCC.h"

SysGloVandrel_c::SysGloVandrel_c(const char* prefix) : SysGloBase_c(prefix, KeySuffix) {}

int SysGloVandrel_c::getChunkId() { return Vandrel::fourCC("SYPP"); }

void SysGloVandrel_c::getParaSetPtr(ParaSet_c** shared, int) {
    createParaSet(shared, 1, ParameterCount);
    // Definitions are made only once; a set that already has them is left unchanged.
    if (paraSet == nullptr || !paraSet->isValid() || paraSet->getParaDefined())
        return;
    Parameter_c* p = paraSet->getParaPtr(0);
    p[pVersion].createNum("Version", "", 0.0f, 200, 9900, 2, 200);
    // Both switches are created with the value 0, each at its enum index.
    p[pMap35To84].createOnOff("Map 35 to 84", 0);
    p[pNoteSelectsPad].createOnOff("Note Selects Pad", 0);
    paraSet->spreadPara();
}
