#pragma once
// What the kit tools share to set up a drum engine of their own: a host that
// answers only the version, a failure with its text, and an edit with the
// engine's follow-up.

#include "engine/Vandrel_c.h"

#include <string>

namespace qdvkit {

// The host of an engine made by a tool: it answers the version and nothing
// else, as a host would before the plug-in is placed.
inline VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// Puts text into *error, where asked for; false.
inline bool fail(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    return false;
}

// Sets a parameter and runs the engine's follow-up of it, as an edit does.
inline void edit(Vandrel_c& engine, Part_c& part, int set, int parameter, int value) {
    part.setParaVal(set, parameter, value);
    engine.postprocessParaChange(set, &part, parameter);
}

} // namespace qdvkit
