#pragma once
// The rules by which a card form fills its documentation-service request from the
// queries of its card data module. A form writes its request as a table of CardField
// and CardList entries; the value's kind follows the request field's wire type:
//
// - a text field takes the column's value as text (NULL: the empty text); `cut` N trims
//   it, shortens every run of blanks to one and keeps N characters (CutText); `ifEmpty`
//   X stores X when the text (after the cut) is empty; `onlyWhenSet` leaves an optional
//   field absent when the text is empty;
// - several columns (`columns`) are joined with `separator` before the cut; a NULL part
//   gives the empty text and the separator stays (two empty parts joined by ", " give ",");
// - an integer field takes the column's value rounded (halves to even); NULL gives 0;
// - a floating field takes the column's value (NULL: 0); `round` Whole rounds it to an
//   integer, Cents to a multiple of 0.01 (halves to even); it goes with no more decimals
//   than the service's type has ("float5.2": two);
// - `literal` stores a fixed text (or number) without reading any column; `compute`
//   works a value out of the row (a ratio, a difference) and stores it by the same rules;
// - `positiveOnly` sets a number only when it is above 0.
//
// A field read from a query that is not being walked reads its first row. A list walks
// its query from the first row to the last, one element per row; `whenEmpty` gives the
// one element a query without rows yields (each field's `whenEmpty` value; fields
// without one stay 0 or empty); without it an empty query gives no element.
#include "platform/variant.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <vector>

class SoapObject;
class TPUDataModule;

enum class CardRound { None, Whole, Cents };

struct CardField {
    const char* field = nullptr;   // the request's field
    const char* query = nullptr;   // the query of the module ("QueryCommon")
    const char* column = nullptr;  // its column (or the first of `columns`)
    int cut = 0;                   // 0: stored as read
    const char* ifEmpty = nullptr;
    CardRound round = CardRound::None;
    QStringList columns{};            // joined columns of the same query (instead of `column`)
    const char* separator = "";       // between joined columns
    const char* whenEmpty = nullptr;  // in a list: the value of the element of an empty query
    bool onlyWhenSet = false;         // optional field left absent for an empty text
    const char* literal = nullptr;    // a fixed value
    bool positiveOnly = false;        // a number set only when above 0 (absent, or 0 when required)
    // A value worked out from the query's current row (instead of a column).
    std::function<Variant(TPUDataModule& module, const QString& query)> compute{};
};

struct CardList {
    const char* field;             // the request's repeated field
    const char* query;             // walked row by row
    std::vector<CardField> items;  // the element's fields (their `query` is the list's)
    bool whenEmpty = false;        // an empty query yields one element of `whenEmpty` values
};

namespace cardfill {

// The text of a column of the query's current row ("" for NULL), or of several columns
// joined.
QString ColumnText(TPUDataModule& module, const QString& query, const CardField& f);
// Stores one field into `target` from the module's query's current row, by the rules.
void Fill(SoapObject& target, TPUDataModule& module, const QString& query, const CardField& f);
// Walks the list's query (opened by the form) and appends its elements to `request`.
void FillList(SoapObject& request, TPUDataModule& module, const CardList& list);

}  // namespace cardfill
