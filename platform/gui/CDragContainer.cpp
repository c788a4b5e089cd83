/*
 * Stores items in the order they are added and hands them out through a cursor that first sets to
 * the start and next advances.
 */
#include "platform/gui/CDragContainer.h"

namespace VSTGUI {

void CDragContainer::addItem(long type, std::string data) { items.push_back({type, std::move(data)}); }

long CDragContainer::getType(long index) const {
    return index >= 0 && index < long(items.size()) ? items[size_t(index)].type : long(kError);
}

const void* CDragContainer::at(size_t index, long& size, long& type) {
    // The cursor moves even past the end, so each further next stays past it and returns null.
    cursor = index;
    if (index >= items.size()) {
        size = 0;
        type = kError;
        return nullptr;
    }
    size = long(items[index].data.size());
    type = items[index].type;
    // c_str supplies the zero byte that size leaves out; addItem may move the items, which can
    // leave an earlier pointer invalid.
    return items[index].data.c_str();
}

const void* CDragContainer::first(long& size, long& type) { return at(0, size, type); }

const void* CDragContainer::next(long& size, long& type) { return at(cursor + 1, size, type); }

} // namespace VSTGUI
