#pragma once
// The field objects of a card query: the columns (and calculated fields) a card form
// binds by name, each with the type and size the form reads it as.
#include "platform/variant.h"

#include <QString>

#include <vector>

class DataSet;

enum class CardFieldType { String, Integer, SmallInt, Float, Date };

struct CardFieldDef {
    QString object;     // the name the forms bind it by
    QString fieldName;  // the column (or calculated field) it reads
    CardFieldType type = CardFieldType::String;
    int size = 0;  // characters of a string
    bool calculated = false;
};

// Parses a declaration list ("N_DET integer; NOM string 7; QUANT string 12 calculated;
// TYPE_PS string 254 (object QueryPSN_NESK)") of query `queryName`. Raises Exception on
// a declaration it cannot read.
std::vector<CardFieldDef> ParseCardFields(const QString& declarations, const QString& queryName);

// The value of a field object in the dataset's current row, as its type reads it: a
// string cut to its size, a whole number, a floating-point number or a date; Null stays
// Null. A column missing from the dataset raises EDatabaseError.
Variant CardFieldValue(const DataSet& dataSet, const CardFieldDef& field);
