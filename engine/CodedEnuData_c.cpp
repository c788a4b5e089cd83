// Builds the label texts of an enumeration and of its older labels from a
// raw table of text pointers.
#include "engine/CodedEnuData_c.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

CodedEnuData_c::~CodedEnuData_c() { release(); }

// Frees the compatibility texts up to the first null entry. The array is zero-filled when
// allocated, so a build that stopped part way leaves nulls after its texts, and only the texts it
// built are freed.
void CodedEnuData_c::release() {
    std::free(values);
    values = nullptr;
    if (compatib != nullptr) {
        for (char** text = compatib; *text != nullptr; ++text)
            std::free(*text);
        delete[] compatib;
        compatib = nullptr;
    }
    columns = 0;
    elements = 0;
    width = 0;
}

// The older labels follow the first label from table[1] on, so this counts row 0's entries up to
// its null.
int CodedEnuData_c::getAmountCompatib(const char* const* table) {
    if (table == nullptr || table[0] == nullptr)
        return 0;
    int n = 0;
    while (n < MaxCompatibilityColumns && table[1 + n] != nullptr)
        ++n;
    return n;
}

int CodedEnuData_c::getAmountElements(const char* const* table) {
    if (table == nullptr || table[0] == nullptr)
        return 0;
    // A row holds its label, one text per compatibility column and a null. With two columns the
    // stride is 4, and row r's label sits at table[4 * r].
    const int stride = getAmountCompatib(table) + 2;
    int rows = 1;
    while (rows < MaxRows && table[rows * stride] != nullptr)
        ++rows;
    return rows;
}

char* CodedEnuData_c::buildText(const char* const* table, int rows, int stride, int offset) const {
    // The extra byte keeps the text closed by a zero. With width 3 and 2 rows that is 7 bytes, the
    // labels at offsets 0 and 3.
    const size_t bytes = static_cast<size_t>(rows) * static_cast<size_t>(width) + 1;
    char* text = static_cast<char*>(std::calloc(bytes, 1));
    if (text == nullptr)
        return nullptr;
    for (int r = 0; r < rows; ++r) {
        const char* entry = table[r * stride + offset];
        // A null entry leaves its row zero-filled.
        if (entry == nullptr)
            continue;
        const size_t length = std::min(std::strlen(entry), static_cast<size_t>(width));
        std::memcpy(text + static_cast<size_t>(r) * static_cast<size_t>(width), entry, length);
    }
    return text;
}

void CodedEnuData_c::set(const char* const* table) {
    if (table == nullptr || table[0] == nullptr || table[0][0] == 0)
        return;
    // Runs before width and counts are set, so the earlier texts are freed and nothing of that
    // build remains.
    release();
    // The first label's length fixes the width that every row is cut or padded to.
    width = static_cast<int>(std::strlen(table[0]));
    const int rows = getAmountElements(table);
    if (rows < 1)
        return;
    const int cols = getAmountCompatib(table);
    const int stride = cols + 2;
    values = buildText(table, rows, stride, 0);
    if (values == nullptr)
        return;
    elements = rows;
    if (cols == 0)
        return;
    // Value-initialised, so the slot after the last built text is null.
    compatib = new (std::nothrow) char*[static_cast<size_t>(cols) + 1]();
    if (compatib == nullptr)
        return;
    for (int c = 0; c < cols; ++c) {
        compatib[c] = buildText(table, rows, stride, 1 + c);
        if (compatib[c] == nullptr)
            return;
        // Counts only the texts that were built, so a stopped build leaves getCompatib with a
        // shorter list, or null when none was built.
        columns = c + 1;
    }
}

const char* CodedEnuData_c::getValues() { return values; }

int CodedEnuData_c::getElements() { return elements; }

const char* const* CodedEnuData_c::getCompatib() { return columns > 0 ? compatib : nullptr; }
