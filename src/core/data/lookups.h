#pragma once
// Named lookups: a reference name (stations, tracks, enterprises, classifiers, defect
// and work catalogues, dictionary classes) turned into the SELECT that reads it at
// the session's current date, for the user's railway and, for tables of structure
// parts, for one structure or a set of them. Clients ask for a reference by name
// instead of sending SQL; an unknown name means the application table of that name.
#include "platform/variant.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// The dictionary table: 62 (name, SQL) pairs over IC00.H_DIC_OBJECTS, searched in
// order. Each SQL reads CLASS_ID = class at :CURR_DATE.
struct DictionaryEntry {
    QString name;
    int32_t classId;
    QString sql;
};
const std::vector<DictionaryEntry>& dictionaryTable();

// The name (upper-cased) in the dictionary table: its SQL.
bool FindDictionarySql(const QString& name, QString& sql);
// The SQL of the first row of the class `key` (a class number as text), or empty.
void FindDictionaryByClass(const QString& key, QString& sql);
// The table's first row of the class, or the default select of that class.
QString BuildDictionarySql(int32_t classId);
// The dictionary of a class as a subquery (query designer).
QString DictionarySubquery(int32_t classId, bool withDates);

// The scope of a structure-part lookup: Null or Empty for none; a text V for the
// structures listed by the table expression V (its I_ZUVO column); a number for one
// structure.
// Fills `sql` with the lookup's lines and returns true, or returns false (leaving
// `sql` empty) for a name that is no lookup. railwayCode "*" means all railways.
// currentDate is written into the texts as a date literal in dateFormat (the
// session's format of SQL date literals); the texts that read at :CURR_DATE leave
// the parameter to the query's opening hook.
bool BuildLookupSql(const QString& name, QStringList& sql, const QString& railwayCode, TDateTime currentDate,
                    const QString& dateFormat, int32_t userId, const Variant& scope = Variant());

// The IPI0 classifiers of the family form "SELECT C_X, N_X FROM IPI0.S_X".
const QStringList& ipi0ClassifierNames();
