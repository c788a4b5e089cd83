#pragma once
// What a drag brings into the window: a list of items, each with a kind (a
// file path, a text, or something else) and its bytes. Views read the items
// in order with first and next; the window layer or the test driver fills
// the container.

#include "platform/gui/CReferenceCounter.h"

#include <string>
#include <vector>

namespace VSTGUI {

class CDragContainer : public CReferenceCounter {
public:
    // Item kinds.
    enum : long { kFile = 0, kText = 1, kUnicodeText = 2, kUnknown = -1, kError = -2 };

    CDragContainer() = default;

    void addItem(long type, std::string data);
    long getCount() const { return long(items.size()); }
    // The kind of an item; kError beyond the items.
    long getType(long index) const;
    // The first item's bytes (ending with a zero byte that size does not
    // count), with its size and kind; null with kError when there is none.
    // next goes on with the item after the one last given.
    const void* first(long& size, long& type);
    const void* next(long& size, long& type);

private:
    const void* at(size_t index, long& size, long& type);

    struct Item {
        long type;
        std::string data;
    };
    std::vector<Item> items;
    size_t cursor = 0;
};

} // namespace VSTGUI
