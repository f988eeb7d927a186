#pragma once
// The search form (FindCard, CloseFind): the structures whose current version meets
// the client's conditions. The parameters are a data packet of at least 16 fields used
// by position: fields 0 to 7 are conditions (a null value is no condition) named by a
// column of IPI0.I_ZUVO or one of STAN_ID (a station of the structure's track links),
// UP_ID (an operating unit; a negative value the station park -UP_ID), K_MESTO and
// N_MESTO (the last and first position in metres, km * 1000 + picket * 100 + metre);
// fields 8 to 15 are switches of kind groups, the text "FALSE" leaving that group out.
//
// Field names go into the statement only as columns the catalogue lists; values are
// bound as parameters.
#include "platform/variant.h"

#include <QString>
#include <QStringList>

#include <memory>

class Query;
class TableDataSession;

// The kinds (C_ZUVO) a kind-group switch leaves out, by switch 0..7 (fields 8..15).
const QStringList& FindKindGroups();

class StructureFinder {
public:
    explicit StructureFinder(TableDataSession& s);
    ~StructureFinder();
    StructureFinder(const StructureFinder&) = delete;
    StructureFinder& operator=(const StructureFinder&) = delete;

    // The ids of the structures found, as an array 1..n of integers; Empty for Empty
    // parameters. Raises EFindError for a condition on a field that is not one.
    Variant FindCard(const Variant& findParams);
    // Closes the search query.
    void CloseFind();
    // The search's statement for the parameters, as it is run (for the benchmark and
    // for the description of a search).
    QString findSql(const Variant& findParams);

private:
    struct Built;
    Built build(const Variant& findParams);

    TableDataSession& s_;
    std::unique_ptr<Query> queryFind_;
    QStringList zuvoColumns_;  // the catalogue's columns of IPI0.I_ZUVO, read once
};

#include "platform/exception.h"
ZUVO_DECLARE_EXCEPTION(EFindError, Exception)
