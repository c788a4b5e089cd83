#pragma once
// A label table for an enumeration parameter that also knows the older
// labels a stored set may still carry. It is built from a raw table of text
// pointers and hands out the texts the parameter factory takes: all labels
// run together at one fixed width, and one such text per compatibility
// column, the list closed by a null entry.
//
// Raw table layout: rows of the label, one older label per compatibility
// column and a null entry; after the last row a null stands where the next
// label would be. Every label of the table has the width of the first one.

class CodedEnuData_c {
public:
    // Columns and rows a raw table may describe.
    static constexpr int MaxCompatibilityColumns = 10;
    static constexpr int MaxRows = 256;

    CodedEnuData_c() = default;
    virtual ~CodedEnuData_c();
    CodedEnuData_c(const CodedEnuData_c&) = delete;
    CodedEnuData_c& operator=(const CodedEnuData_c&) = delete;

    // Builds the texts from a raw table, replacing any built before. Does
    // nothing for a null table or an empty first label. A failed allocation
    // ends the build where it happened.
    virtual void set(const char* const* table);
    // The labels run together, closed by a zero; null before set.
    virtual const char* getValues();
    // The number of labels.
    virtual int getElements();
    // The compatibility texts closed by a null entry; null when the table
    // has no compatibility column.
    virtual const char* const* getCompatib();
    // Rows of a raw table: the first and every further row whose label is
    // not null, up to the first null label or MaxRows.
    virtual int getAmountElements(const char* const* table);
    // Compatibility columns of a raw table: the non-null entries after the
    // first label, at most MaxCompatibilityColumns.
    virtual int getAmountCompatib(const char* const* table);

    int getWidth() const { return width; }
    int getCompatibilityColumns() const { return columns; }

private:
    void release();
    // One text of `rows` entries, the entry of row r at table[r * stride +
    // offset], each cut or zero-padded to the width; null when allocation fails.
    char* buildText(const char* const* table, int rows, int stride, int offset) const;

    char* values = nullptr;
    char** compatib = nullptr;  // `columns` texts and a closing null
    int columns = 0;
    int elements = 0;
    int width = 0;
};
