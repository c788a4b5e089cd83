#pragma once
// One instrument's program lists: the bank folders and the program files of
// the selected bank, and the bank and program remembered while the user
// steps through programs (a preset selection).

#include "base/FileList_c.h"

struct ProgramListPair_c {
    ProgramListPair_c();

    FileList_c banks;
    FileList_c programs;
    int selectedBank = -1;
    int selectedProgram = -1;
    bool selecting = false;
};
