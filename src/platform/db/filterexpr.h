#pragma once
// Filter expressions in the platform's filter syntax, evaluated on a dataset's
// rows: comparisons (=, <>, <, >, <=, >=, LIKE), AND, OR, NOT, brackets, field
// names (bare or in [brackets]), quoted texts ('...' or "..."), numbers, #dates#,
// IS [NOT] NULL, IN (...). A text compared with "=" or "<>" may end in (or contain)
// the wildcard "*" unless partial comparison is switched off; LIKE takes "*" and
// "%" for any run of characters and "_" for one.
#include "platform/db/dataset.h"

#include <QString>

#include <memory>

class FilterExpression {
public:
    // Parses the text; raises EDatabaseError naming the place of a syntax error.
    static std::unique_ptr<FilterExpression> parse(const QString& text);
    ~FilterExpression();

    // Binds field names to the dataset's fields (raises for an unknown field).
    void bind(const DataSet& ds);
    bool matches(const DataSet& ds, int storeRow, FilterOptions options) const;

    struct Node;

private:
    FilterExpression() = default;
    std::unique_ptr<Node> root_;
};
