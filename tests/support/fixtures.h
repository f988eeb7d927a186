#pragma once
// Fixture builders of the tests: rows of the system's tables made from named values
// (bound as parameters, never put into the text), so that a test says what it needs
// (a structure with two versions, a defect, a dictionary entry, a caption) rather than
// an INSERT text. Columns a builder is not given keep their defaults.
#include "platform/db/connection.h"
#include "platform/variant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace fixtures {

// Named column values of one row, in the order they are written.
using Values = std::vector<std::pair<QString, Variant>>;

inline Values operator+(Values a, const Values& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One row of `table` ("SCHEMA.TABLE") with the given columns.
inline void addRow(Connection& c, const QString& table, const Values& values)
{
    QStringList names;
    QStringList marks;
    std::vector<Variant> params;
    for (const auto& [name, value] : values) {
        names << name;
        marks << QStringLiteral("?");
        params.push_back(value);
    }
    c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
              params);
}

// One version of a structure: its key (H_I_ZUVO), the day it is valid from (DATE_ND)
// and the day it ends (DATE_KD, not included), and any other columns of its row.
struct Version {
    QByteArray key;
    QString from = QStringLiteral("2000-01-01");
    QString to = QStringLiteral("9999-12-31");
    Values columns = {};
};

// A row of a structure version in a table without dates of its own (I_DEF, I_QUAL,
// I_STEPR, ...): the structure's id and the version's key, then the columns.
inline void addVersionRow(Connection& c, const QString& table, int structure, const QByteArray& key,
                          const Values& columns = {})
{
    addRow(c, table,
           Values{{QStringLiteral("I_ZUVO"), structure}, {QStringLiteral("H_I_ZUVO"), Variant::fromBytes(key)}} +
               columns);
}

// A row of a dated table of a structure (I_ZUVO itself, I_MVOD, I_MOSTTR, ...), valid
// over the version's dates.
inline void addDatedRow(Connection& c, const QString& table, int structure, const Version& v)
{
    addVersionRow(c, table, structure, v.key,
                  v.columns + Values{{QStringLiteral("DATE_ND"), v.from}, {QStringLiteral("DATE_KD"), v.to}});
}

// A structure: one row of IPI0.I_ZUVO per version.
inline void addStructure(Connection& c, int id, const std::vector<Version>& versions)
{
    for (const Version& v : versions)
        addDatedRow(c, QStringLiteral("IPI0.I_ZUVO"), id, v);
}

// A defect of a structure version (IPI0.I_DEF).
inline void addDefect(Connection& c, int structure, const QByteArray& key, int defect, const Values& columns = {})
{
    addVersionRow(c, QStringLiteral("IPI0.I_DEF"), structure, key, Values{{QStringLiteral("I_DEF"), defect}} + columns);
}

// An entry of the dictionary of objects (IC00.H_DIC_OBJECTS) of class `classId`.
inline void addDictionaryObject(Connection& c, int objectId, int classId, int code, const QString& name,
                                const QString& from = QStringLiteral("2000-01-01"),
                                const QString& to = QStringLiteral("9999-12-31"), const Values& columns = {})
{
    addRow(c, QStringLiteral("IC00.H_DIC_OBJECTS"),
           Values{{QStringLiteral("OBJECT_ID"), objectId},
                  {QStringLiteral("CLASS_ID"), classId},
                  {QStringLiteral("OBJECT_KOD"), code},
                  {QStringLiteral("OBJECT_NAME"), name}} +
               columns + Values{{QStringLiteral("DATE_ND"), from}, {QStringLiteral("DATE_KD"), to}});
}

// A railway (IC00.DOR).
inline void addRailway(Connection& c, int code, const QString& name, const Values& columns = {})
{
    addRow(c, QStringLiteral("IC00.DOR"),
           Values{{QStringLiteral("DOR_KOD"), code}, {QStringLiteral("NAME"), name}} + columns);
}

// The captions table (IPI0.S_NAMES) as the schema has it, for tests and benchmarks
// that make their own tables rather than install the schema.
inline void createCaptionsTable(Connection& c)
{
    c.execute(
        QStringLiteral("CREATE TABLE IPI0.S_NAMES (TABLE_ID INTEGER NOT NULL, TABLE_NAME VARCHAR(64) NOT NULL, "
                       "TABLE_DESC VARCHAR(254), FIELD_ID INTEGER NOT NULL, FIELD_NAME VARCHAR(64) NOT NULL, "
                       "FIELD_DESC VARCHAR(254), FIELD_SDESC VARCHAR(64), NSI_NAME VARCHAR(64), "
                       "NSI_FIELD VARCHAR(64), NSI_LOOK VARCHAR(64), SPC_COND VARCHAR(254), "
                       "DATE_ND DATE NOT NULL, DATE_KD DATE NOT NULL, PRIMARY KEY (TABLE_ID, FIELD_ID, DATE_ND))"));
}

// The caption of a field of table `tableId` (IPI0.S_NAMES), valid from 1900 on.
inline void addCaption(Connection& c, int tableId, const QString& table, int fieldId, const QString& field,
                       const QString& text, const Values& columns = {})
{
    addRow(c, QStringLiteral("IPI0.S_NAMES"),
           Values{{QStringLiteral("TABLE_ID"), tableId},
                  {QStringLiteral("TABLE_NAME"), table},
                  {QStringLiteral("FIELD_ID"), fieldId},
                  {QStringLiteral("FIELD_NAME"), field},
                  {QStringLiteral("FIELD_DESC"), text},
                  {QStringLiteral("DATE_ND"), QStringLiteral("1900-01-01")},
                  {QStringLiteral("DATE_KD"), QStringLiteral("9999-12-31")}} +
               columns);
}

}  // namespace fixtures
