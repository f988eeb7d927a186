#pragma once
// The kinds of structure of the register (C_ZUVO of IPI0.I_ZUVO, named by IPI0.S_ZUVO),
// in one table: for each kind, the table of schema IPI0 that holds its passport figures
// (the row a new structure gets), the root of its element tree, and the caption of that
// tree's root. The defaults of a new structure, the element trees and the demo data read
// it; a code no row names has neither a kind table nor an element tree.
#include <vector>

struct StructureKindRow {
    struct Codes {
        int from, to;  // C_ZUVO, both ends included
    };
    std::vector<Codes> codes;
    const char* table;    // "I_GDP" ...; nullptr: the kind has no table of its own
    int treeRoot;         // 101 ... 115; 0: the kind has no element tree
    const char* caption;  // the element tree's root, as its template names it

    bool holds(int code) const;
};

const std::vector<StructureKindRow>& StructureKinds();
// The row of a kind; nullptr for a code no row names.
const StructureKindRow* StructureKindOf(int code);
