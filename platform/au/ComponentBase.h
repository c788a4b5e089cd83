#pragma once
// The base of every unit object: the instance it was opened as, the hooks
// run right after construction and right before destruction, and the
// dispatch of the entry's calls. ComponentEntryPoint<T> (ComponentEntryPoint.h)
// makes and ends the objects.

#include "platform/au/AUTypes.h"

#include <type_traits>

class Lock_c;

class ComponentBase {
public:
    explicit ComponentBase(ComponentInstance instance);
    virtual ~ComponentBase();
    ComponentBase(const ComponentBase&) = delete;
    ComponentBase& operator=(const ComponentBase&) = delete;

    // Run once the object is made, still under the open lock; what it throws
    // ends the open (the object is deleted).
    virtual void PostConstructor() {}
    // Run by the close call before the object is deleted.
    virtual void PreDestructor() {}

    // Every call of the entry but open and close.
    virtual OSStatus ComponentEntryDispatch(ComponentParameters* params);
    // Whether the entry takes a selector.
    virtual bool CanDo(int32_t selector) const;
    // The unit's version, answered by kComponentVersionSelect.
    virtual OSStatus Version() { return 0x00010000; }

    ComponentInstance GetComponentInstance() const { return instance; }
    // The description the host opened the unit by.
    const AudioComponentDescription& GetComponentDescription() const { return description; }

    // The lock every open of this library runs under.
    static Lock_c& OpenLock();

private:
    ComponentInstance instance;
    AudioComponentDescription description;
};

// The arguments of one call, in call order, each widened to a word.
namespace ComponentArgs {

template <class T>
uintptr_t word(T value) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<uintptr_t>(value);
    else if constexpr (std::is_same_v<T, float>) {
        uint32_t bits = 0;
        static_assert(sizeof bits == sizeof value);
        __builtin_memcpy(&bits, &value, sizeof bits);
        return bits;
    } else
        return static_cast<uintptr_t>(value);
}

template <class T>
T arg(const ComponentParameters* params, UInt32 index) {
    const uintptr_t w = index < params->paramCount ? params->params[index] : 0;
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(w);
    else if constexpr (std::is_same_v<T, float>) {
        const uint32_t bits = static_cast<uint32_t>(w);
        float value = 0.0f;
        __builtin_memcpy(&value, &bits, sizeof value);
        return value;
    } else
        return static_cast<T>(w);
}

} // namespace ComponentArgs
