#pragma once
// The element templates of the structure kinds: which elements a structure of a kind
// has, in which order and nesting, where their records come from and under which
// condition an element applies. An element code is 15 decimal digits: the kind's root
// code (3 digits) and six two-digit levels, "00" where the element lies above.
#include <QString>

struct ElementTemplateRow {
    const char* code;    // 15 digits
    const char* name;    // the template's own name (the tree shows the dictionary's)
    const char* source;  // "", a table of IPI0, or a record query (its name holds "Query")
    const char* filter;  // "", or one condition on a column of the record above
};

struct ElementTemplate {
    int root;          // 101, 103, ... 115
    const char* name;  // TREE_gdp ...
    const ElementTemplateRow* rows;
    int count;
    // The range of the dictionary's codes (IPI0.S_ELEM) the kind's tree reads.
    double firstCode, lastCode;
};

// The template of a structure kind (C_ZUVO); nullptr for a kind without an element tree.
const ElementTemplate* ElementTemplateOfKind(int cZuvo);
// All eleven templates, in the order of their root codes.
const ElementTemplate* const* ElementTemplates(int* count);

// The level of a code below its root: one per non-"00" pair of digits 4-5 ... 12-13,
// counting up to the first "00" pair (0 to 5).
int ElementCodeLevel(const QString& code);
// Whether `code` descends from `parent`: it begins with the parent's significant digits
// and has more significant pairs.
bool ElementCodeDescends(const QString& code, const QString& parent);

// A template filter: "COLUMN = n", "COLUMN < n", "COLUMN > n", "COLUMN IN (a, b ...)" or
// "COLUMN NOT IN (a, b ...)". The column is the text before the first blank.
QString ElementFilterColumn(const QString& filter);
// Whether the filter holds for the column's value. A list holds only values 0 to 255
// (a value outside is in no list); a list may lack its closing parenthesis.
bool ElementFilterHolds(const QString& filter, qint64 value);
