// The foreign kit interpreters' base: the file read whole, then interpreted.
#include "engine/Inter_c.h"

#include "engine/ForeignKitText.h"

#include <utility>

bool Inter_c::interpret(const Tool::Disk::Path_c& path) {
    std::string text;
    if (!ForeignKit::readWhole(path, text))
        return false;
    interpretText(std::move(text));
    return true;
}

void Inter_c::interpretText(std::string text) {
    data = std::move(text);
    processData();
}
