// A parameter set whose text operations hold a lock (see the header).

#include "engine/GuardedTextParaSet_c.h"

#include <utility>

// The lock is held from the construction of hold until the base reset returns. The other text
// readers of this set take the same lock, so none of them sees a set that is partly reset.
void GuardedTextParaSet_c::reset(int set) {
    LockGuard_c hold(lock);
    ParaSetMCFACT_c::reset(set);
}

// All the sets from first to end are reset under one hold, so a reader sees either none of them
// reset or all of them.
void GuardedTextParaSet_c::resetSE(int first, int end) {
    LockGuard_c hold(lock);
    ParaSetMCFACT_c::resetSE(first, end);
}

void GuardedTextParaSet_c::resetAll() {
    LockGuard_c hold(lock);
    ParaSetMCFACT_c::resetAll();
}

void GuardedTextParaSet_c::setParaCharPtr(int set, int parameter, const char* text) {
    LockGuard_c hold(lock);
    ParaSetMCFACT_c::setParaCharPtr(set, parameter, text);
}

// The buffer is filled while the lock is held, so a rename on another thread cannot change the
// text halfway through the copy.
void GuardedTextParaSet_c::getParaCharPtr(int set, int parameter, char* buffer, int size) {
    LockGuard_c hold(lock);
    ParaSetMCFACT_c::getParaCharPtr(set, parameter, buffer, size);
}

// The text reaches this call as its own value and is moved on to the base, so no further copy of
// it is made while the lock is held.
void GuardedTextParaSet_c::setParaString(int set, int parameter, Kel::String_c text) {
    LockGuard_c hold(lock);
    ParaSetMCFACT_c::setParaString(set, parameter, std::move(text));
}

void GuardedTextParaSet_c::getParaString(int set, int parameter, Kel::String_c* out) {
    LockGuard_c hold(lock);
    ParaSetMCFACT_c::getParaString(set, parameter, out);
}

void GuardedTextParaSet_c::setParaPath(int set, int parameter, Tool::Disk::Path_c path) {
    LockGuard_c hold(lock);
    ParaSetMCFACT_c::setParaPath(set, parameter, std::move(path));
}

void GuardedTextParaSet_c::getParaPath(int set, int parameter, Tool::Disk::Path_c* out) {
    LockGuard_c hold(lock);
    ParaSetMCFACT_c::getParaPath(set, parameter, out);
}

void GuardedTextParaSet_c::getDisplay(int set, int parameter, Kel::String_c& out) {
    LockGuard_c hold(lock);
    ParaSetMCFACT_c::getDisplay(set, parameter, out);
}

// The size and the block are each read under a hold of their own. The lock is not kept between
// this call and getChunk.
int GuardedTextParaSet_c::getChunkSize(int set) {
    LockGuard_c hold(lock);
    return ParaSetMCFACT_c::getChunkSize(set);
}

int GuardedTextParaSet_c::getChunk(int* block, int set) {
    LockGuard_c hold(lock);
    return ParaSetMCFACT_c::getChunk(block, set);
}

int GuardedTextParaSet_c::setChunk(const void* block, int size, int set) {
    LockGuard_c hold(lock);
    return ParaSetMCFACT_c::setChunk(block, size, set);
}

// This takes the same single hold as setChunk.
int GuardedTextParaSet_c::setCheckedChunk(const void* block, int size, int set) {
    LockGuard_c hold(lock);
    return ParaSetMCFACT_c::setCheckedChunk(block, size, set);
}
