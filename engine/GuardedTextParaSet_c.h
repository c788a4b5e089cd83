#pragma once
// A parameter set whose texts other threads read while the user-interface
// thread changes them: hosts ask for program and key names from threads of
// their own while pads are renamed or loaded. Every change of a text, and
// every read of one, holds the given lock for that one operation; a block
// read or written holds it for the block of one set. The audio thread reads
// no text of such a set.

#include "Source/Synth/ParaSet_c.h"
#include "base/Lock_c.h"

class GuardedTextParaSet_c : public ParaSetMCFACT_c {
public:
    GuardedTextParaSet_c(int id, int sets, int parameters, Lock_c& textLock)
        : ParaSetMCFACT_c(id, sets, parameters), lock(textLock) {}


    void reset(int set) override;
    void resetSE(int first, int end) override;
    void resetAll() override;
    void setParaCharPtr(int set, int parameter, const char* text) override;
    void getParaCharPtr(int set, int parameter, char* buffer, int size) override;
    void setParaString(int set, int parameter, Kel::String_c text) override;
    void getParaString(int set, int parameter, Kel::String_c* out) override;
    void setParaPath(int set, int parameter, Tool::Disk::Path_c path) override;
    void getParaPath(int set, int parameter, Tool::Disk::Path_c* out) override;
    void getDisplay(int set, int parameter, Kel::String_c& out) override;
    int getChunkSize(int set) override;
    int getChunk(int* block, int set) override;
    int setChunk(const void* block, int size, int set) override;
    int setCheckedChunk(const void* block, int size, int set) override;

private:
    Lock_c& lock;
};
