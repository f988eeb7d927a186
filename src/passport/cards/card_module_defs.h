#pragma once
// The card data modules as data: for each family of card forms, its queries (SQL in the
// notation of card_sql.h) and the field objects each query offers the forms. A module
// that extends another (PU-15g extends PU-15b, PU-17b extends PU-17a) lists only the
// queries it changes or adds; a changed query keeps the field objects it inherits and
// adds those it lists.
//
// Field objects are written "NAME type [size] [calculated] [(object OBJECT)]; ...":
// type one of string, integer, small integer, float, date; a string without a size
// holds 20 characters; OBJECT the name the forms bind the field by, when it is not the
// query's name followed by NAME. A query with no field objects offers every column it
// selects.
#include <QString>

#include <span>

struct CardQueryDef {
    const char* name;
    const char* sql;
    const char* fields;
};

enum class CardModuleKind { Small, PU15, PU15a, PU15b, PU15g, PU15v, PU16, PU16a, PU17, PU17a, PU17b };

struct CardModuleDef {
    CardModuleKind kind;
    const char* name;  // the module's class name, for messages
    const CardModuleDef* parent;
    std::span<const CardQueryDef> queries;
};

const CardModuleDef& CardModuleDefOf(CardModuleKind kind);

// The unit of the second deployment that a card's footer prints (every module has it).
extern const CardQueryDef kQueryKTL;
