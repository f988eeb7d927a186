#pragma once
// The span catalogues: the typical reinforced-concrete spans (TKAT_GB, table
// IPI0.KGPS) and the typical metal spans (TKAT_MET, tables IPI0.S_MPSPH and
// IPI0.KATPS), served to clients through providers that each server object registers
// under the providers' names. A client lists the span types, reads one type's design
// data, the norms, loads, ride levels and typical projects in use, and the structures
// whose spans are of a type; it may replace a provider's SELECT with its own (which
// only reads).
//
// Changes applied through a catalogue's provider are accepted only from a user with
// the administrator's status (the right to change what all users share), and only for
// the catalogue's own tables; the providers run no commands.
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class DataSet;
class TableDataSession;
class TDataSetProvider;

class SpanCatalogue {
public:
    SpanCatalogue(const SpanCatalogue&) = delete;
    SpanCatalogue& operator=(const SpanCatalogue&) = delete;
    // Unregisters the providers.
    virtual ~SpanCatalogue();

    // The provider of that name; nullptr when the catalogue has none.
    TDataSetProvider* provider(const QString& name) const;
    QStringList providerNames() const;

    // The status a user needs to change a catalogue.
    static constexpr int kEditorStatus = 30;

protected:
    // tables: the catalogue's own tables, the only ones its providers write to.
    SpanCatalogue(TableDataSession& session, QStringList tables);
    // A provider over a query of the given text (its options: field properties,
    // client command texts), registered with the session.
    DataSet& addQuery(const QString& providerName, const QString& queryName, const QString& sql);
    // A provider over a whole table.
    DataSet& addTable(const QString& providerName, const QString& tableName, const QString& table);

private:
    TDataSetProvider& addProvider(const QString& providerName, std::unique_ptr<DataSet> dataSet);
    void checkEdit(TDataSetProvider& provider) const;

    TableDataSession& session_;
    QStringList tables_;
    std::vector<std::unique_ptr<TDataSetProvider>> providers_;
};

// The reinforced-concrete spans: P1_1 (the list of types with a length), P2_2 (one
// type, parameter KOD_PS), P_RNORM (design norms in use), P_PR (typical projects in use).
class TKAT_GB : public SpanCatalogue {
public:
    explicit TKAT_GB(TableDataSession& session);
};

// The metal spans: P_KATPS (the table IPI0.KATPS), P1 (the list of types), P2 (one type,
// parameter KOD_PS), P_NA, P_YE, P_NO (design loads, ride levels and norms in use),
// P_BMP (one design load, parameter C_R_NAGR), P_Find (the structures whose spans are
// of a type, parameter KOD_PS).
class TKAT_MET : public SpanCatalogue {
public:
    explicit TKAT_MET(TableDataSession& session);
};

// The catalogues of one server object, made with it.
struct SpanCatalogues {
    explicit SpanCatalogues(TableDataSession& session) : gb(session), met(session) { }
    TKAT_GB gb;
    TKAT_MET met;
};
