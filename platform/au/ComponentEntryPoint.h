#pragma once
// The dispatcher behind a unit's exported entry: the open call makes the
// unit (under the library's open lock: allocate, construct with the
// instance, PostConstructor, store it as the instance's storage), the close
// call ends it (PreDestructor, delete), every other call goes to the
// unit's ComponentEntryDispatch. Nothing thrown leaves it: a failed
// allocation answers -108, a thrown status is answered as it is, anything
// else -1.
//
//   extern "C" __attribute__((visibility("default")))
//   OSStatus MyUnitEntry(ComponentParameters* params, void* storage) {
//       return ComponentEntryPoint<MyUnit>::Dispatch(params, static_cast<MyUnit*>(storage));
//   }
//
// The entry takes the storage untyped: hosts call every entry through
// ComponentEntryProc, and a call through a pointer of another function type
// is undefined (the sanitizer builds stop on it).

#include "base/Lock_c.h"
#include "platform/au/ComponentBase.h"

#include <memory>
#include <new>

template <class T>
class ComponentEntryPoint {
public:
    static OSStatus Dispatch(ComponentParameters* params, T* unit) {
        if (params == nullptr)
            return kAudio_ParamError;
        try {
            switch (params->what) {
            case kComponentOpenSelect:
                return Open(ComponentArgs::arg<ComponentInstance>(params, 0));
            case kComponentCloseSelect:
                return Close(unit);
            default:
                if (unit == nullptr)
                    return badComponentInstance;
                return unit->ComponentEntryDispatch(params);
            }
        } catch (const std::bad_alloc&) {
            return kAudio_MemFullError;
        } catch (OSStatus status) {
            return status;
        } catch (...) {
            return kComponentErr_Unexpected;
        }
    }

private:
    static OSStatus Open(ComponentInstance instance) {
        if (instance == nullptr || instance->magic != kComponentInstanceMagic)
            return kAudio_ParamError;
        if (instance->storage != nullptr)
            return kAudioUnitErr_Initialized;
        LockGuard_c guard(ComponentBase::OpenLock());
        std::unique_ptr<T> made(new T(instance));
        made->PostConstructor();
        instance->storage = made.release();
        return noErr;
    }

    static OSStatus Close(T* unit) {
        if (unit == nullptr)
            return badComponentInstance;
        ComponentInstance instance = unit->GetComponentInstance();
        unit->PreDestructor();
        delete unit;
        if (instance != nullptr)
            instance->storage = nullptr;
        return noErr;
    }
};
