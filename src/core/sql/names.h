#pragma once
// Splitting of qualified table names and file names.
#include <QString>

struct QualifiedName {
    QString schema;
    QString table;
    QString extension;
};

// Without a dot: table = Name. With dots: schema is the part before the first dot,
// table the part between the first and the last dot, extension the part after the last
// dot. With exactly one dot the name is a file name when the last part is DB, DBF or
// TXT (any case): no schema, table and extension; otherwise a schema-qualified table:
// schema and table, no extension.
//   IPI0.I_DEF -> IPI0, I_DEF, ""   DATA.DBF -> "", DATA, DBF   A.B.C -> A, B, C
QualifiedName SplitQualifiedName(const QString& name);
// The table part of SplitQualifiedName.
QString TableNameOf(const QString& name);
// The schema part followed by ".", or empty when the name has no schema (callers read
// an unqualified application table from IPI0).
QString SchemaPrefixOf(const QString& name);
// S without its trailing run of decimal digits ("Provider123" -> "Provider").
QString StripTrailingDigits(const QString& s);
