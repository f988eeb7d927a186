/*
 * Serves a defect editor with named data providers over the defects, their histories, photos and
 * works, and writes the edits back. Reads go from a query or table through its provider to the
 * client. Edits to the updatable query providers come back as a delta, which applyDelta walks
 * record by record, letting BindDefectStatement fit the SQL text and its values to the record
 * before it runs, and then passes to the change log. The guide, 1991 or 2006, decides which
 * category column is shown as KAT. The session is shared by everything here: it supplies the
 * database, the user and the provider registry, so two modules with the same provider names must
 * not be registered together.
 */
#include "structures/defects.h"

#include "core/data/client_dataset.h"
#include "core/data/table_data_session.h"
#include "core/sql/query_prep.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "structures/texts.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <cmath>

namespace {

// The event the change log records for an edit in the defect editor.
constexpr int kDefectEditEvent = 1030;
// Volume units: the dictionary class of IC00.H_DIC_OBJECTS.
constexpr int kUnitClass = 1453;
// Track purposes: the dictionary class of IC00.H_DIC_OBJECTS.
constexpr int kTrackPurposeClass = 33;

// The rows of table alias `a` valid at the session's current date.
QString cur(const QString& a)
{
    // The period is half open: a row closed on a date is out on that date, while one that begins
    // on it is in, so two rows that meet at a date never both match. The text is a bare chain of
    // AND, so an OR placed next to it needs its own brackets.
    return a + QStringLiteral(".DATE_ND<=:CURR_DATE AND ") + a + QStringLiteral(".DATE_KD>:CURR_DATE");
}

// The parameters' types, by name, wherever they appear.
void typeParams(Query& q)
{
    // Has to run after setSql, since the parameters come from the text. Names are compared in
    // upper case, and a name that is not listed, such as CURR_DATE, keeps the type it had.
    for (Param& p : q.params()) {
        const QString n = p.name().toUpper();
        if (n == u"I_ZUVO" || n == u"C_DEF" || n == u"ALL_ELEM" || n == u"USER_ID" || n == u"I_DEF")
            p.setDataType(ftInteger);
        else if (n == u"H_I_ZUVO")
            p.setDataType(ftVarBytes);
        else if (n == u"C_ELEM" || n == u"ELEM1" || n == u"ELEM2")
            p.setDataType(ftFloat);
    }
}

// The structure's text of the work lists: number, kind, kilometre, picket and metre.
QString structureText()
{
    // In SQL a null joined to a text makes the whole text null, hence COALESCE round each part: a
    // structure without a picket still shows its number and kilometre. Kilometre 105, picket 3 and
    // metre 40 end as "105 км, ПК 3 + 40". The query must use the aliases Z and SZ.
    return QStringLiteral(
        "(COALESCE(Z.N_ZUVO, '') || ' ' || COALESCE(SZ.N_ZUVO, '') || ' ' || COALESCE(CAST(Z.KM AS VARCHAR(6)), '') "
        "|| ' км, ПК ' || COALESCE(CAST(Z.PKT AS VARCHAR(4)), '') || ' + ' || COALESCE(CAST(Z.M AS VARCHAR(8)), ''))");
}

// The columns of a work with its catalogue data (works W, catalogue R, units U).
QString workColumns()
{
    // The R and U columns come from joinCatalogue, so a query that uses this list must add that
    // join and name its works table W.
    return QStringLiteral(
        "W.I_ZUVO, W.H_I_ZUVO, W.I_RWORK, W.TIP, W.VAL, W.D_PL, W.D_VP, W.C_RWORK, W.REM, W.W_TYPE, W.PRIM, W.DATE_ND, "
        "W.DATE_KD, R.N_RWORK, R.TRUD, R.RAZR, R.O_ZPL, R.STOIM, R.N_GL, R.C_RAZ, U.N_RAZ");
}

// The date conditions stand in ON and not in WHERE, so a work whose catalogue row is no longer
// current stays in the list with empty catalogue columns. U is reached through R.C_RAZ, so R has
// to be joined first.
QString joinCatalogue()
{
    return QStringLiteral(" LEFT OUTER JOIN IPI0.S_RWORK R ON (R.C_RWORK = W.C_RWORK AND ") + cur(QStringLiteral("R")) +
           QStringLiteral(") LEFT OUTER JOIN IPI0.S_RAZ U ON (U.C_RAZ = R.C_RAZ AND ") + cur(QStringLiteral("U")) +
           QStringLiteral(")");
}

// A works list over works table `works` with the structure, its regional unit, the
// catalogue and the defect each work removes; `condition` narrows the works.
QString worksList(const QString& works, const QString& condition)
{
    // The link table and the defect are inner joins: a work tied to no defect is left out, and one
    // tied to two defects gives two rows. `works` is a bare table name and `condition` is appended
    // straight after the date test, so it must be empty or begin with " AND".
    return QStringLiteral("SELECT ") + workColumns() + QStringLiteral(", ") + structureText() +
           QStringLiteral(" AS THE_ZUVO, Z.N_ZUVO, SZ.N_ZUVO AS ZUVO, Z.KM, Z.PKT, Z.M, P.NAME, D.I_DEF, "
                          "SUBSTR(SD.N_DEF, 1, 254) AS N_DEF, SE.N_ELEM, D.KAT, D.B_OTS, D.D_OTS, D.G_OTS, D.R_OTS "
                          "FROM IPI0.") +
           works +
           QStringLiteral(" W INNER JOIN IPI0.I_ZUVO Z ON (Z.I_ZUVO = W.I_ZUVO AND Z.H_I_ZUVO = W.H_I_ZUVO AND ") +
           cur(QStringLiteral("Z")) + QStringLiteral(") INNER JOIN IPI0.S_ZUVO SZ ON (SZ.C_ZUVO = Z.C_ZUVO AND ") +
           cur(QStringLiteral("SZ")) +
           QStringLiteral(") INNER JOIN IPI0.I_WORKDEF L ON (L.I_ZUVO = W.I_ZUVO AND L.H_I_ZUVO = W.H_I_ZUVO AND "
                          "L.I_RWORK = W.I_RWORK AND ") +
           cur(QStringLiteral("L")) +
           QStringLiteral(") INNER JOIN IPI0.I_DEF D ON (D.I_ZUVO = L.I_ZUVO AND D.H_I_ZUVO = L.H_I_ZUVO AND "
                          "D.I_DEF = L.I_DEF) LEFT OUTER JOIN IC00.H_PRED P ON (P.PRED_ID = Z.PRED_ID AND ") +
           cur(QStringLiteral("P")) + QStringLiteral(") LEFT OUTER JOIN IPI0.S_DEF SD ON (SD.C_DEF = D.C_DEF AND ") +
           cur(QStringLiteral("SD")) +
           QStringLiteral(") LEFT OUTER JOIN IPI0.S_ELEM SE ON (SE.C_ELEM = D.C_ELEM AND ") +
           cur(QStringLiteral("SE")) + QStringLiteral(")") + joinCatalogue() + QStringLiteral(" WHERE ") +
           cur(QStringLiteral("W")) + condition +
           QStringLiteral(" ORDER BY P.NAME, Z.KM, Z.PKT, Z.M, W.I_RWORK, D.I_DEF");
}

// The texts of the queries the two modules differ in: `kat` is the category column.
struct GuideTexts {
    QString sQual, sStepr, iDef, iQual, iStepr, steprD;
};

// `kat` is put into the SQL as a column name, so it must be one of the fixed names build()
// chooses. The selects give that column back AS KAT, which lets a client read the same field name
// under either guide.
GuideTexts guideTexts(const QString& kat)
{
    GuideTexts t;
    // arg() replaces both %1 marks, so the category appears inside the N_QUAL text and again as a
    // field of its own. It binds to the literal before it and leaves the appended date condition
    // alone.
    t.sQual =
        QStringLiteral("SELECT S.C_QUAL, S.N_QUAL || ', ' || CAST(S.%1 AS CHAR) || ' категория' AS N_QUAL, S.%1 AS "
                       "KAT, S.B_OTS, S.D_OTS, S.G_OTS, S.R_OTS, S.C_DEF FROM IPI0.S_QUAL S WHERE S.C_DEF = :C_DEF "
                       "AND ")
            .arg(kat) +
        cur(QStringLiteral("S")) + QStringLiteral(" ORDER BY S.C_QUAL");
    // A template for two queries: %1 is the category column and %2 an optional alias right after
    // S.N_STEPR. Units are a left join, so a degree without a current unit is still listed.
    const QString stepr =
        QStringLiteral("S.C_STEPR, S.N_STEPR%2, S.C_RAZ, S.MIN, S.MAX, S.%1 AS KAT, S.B_OTS, S.D_OTS, "
                       "S.G_OTS, S.R_OTS, S.C_DEF, U.N_RAZ FROM IPI0.S_STEPR S LEFT OUTER JOIN "
                       "IPI0.S_RAZ U ON (U.C_RAZ = S.C_RAZ AND ") +
        cur(QStringLiteral("U")) + QStringLiteral(") WHERE S.C_DEF = :C_DEF AND ") + cur(QStringLiteral("S")) +
        QStringLiteral(" ORDER BY S.C_STEPR");
    // An empty %2 leaves the stored name under its own name, N_STEPR.
    t.sStepr = QStringLiteral("SELECT ") + QString(stepr).arg(kat, QString());
    // Here the stored name becomes REAL_STEPR, which frees N_STEPR for the calculated field that
    // build() adds to this query.
    t.steprD = QStringLiteral("SELECT ") + QString(stepr).arg(kat, QStringLiteral(" AS REAL_STEPR"));
    // Defects are limited by the date they were found, not by a validity period: one found after
    // the current date is hidden, one found on it is shown. The inner join to Z also requires the
    // structure itself to be current.
    t.iDef = QStringLiteral("SELECT D.I_ZUVO, D.H_I_ZUVO, D.I_DEF, D.%1 AS KAT, D.N_EL, D.N_PUT, D.MESTO, D.D_OBNAR, "
                            "D.D_VYP, D.D_REM, D.PRZ, D.REM, D.B_OTS, D.D_OTS, D.G_OTS, D.R_OTS, D.C_ELEM, D.C_DEF, "
                            "SUBSTR(SD.N_DEF, 1, 254) AS N_DEF, SE.N_ELEM FROM IPI0.I_DEF D INNER JOIN IPI0.I_ZUVO Z "
                            "ON (Z.I_ZUVO = D.I_ZUVO AND Z.H_I_ZUVO = D.H_I_ZUVO AND ")
                 .arg(kat) +
             cur(QStringLiteral("Z")) + QStringLiteral(") LEFT OUTER JOIN IPI0.S_DEF SD ON (SD.C_DEF = D.C_DEF AND ") +
             cur(QStringLiteral("SD")) +
             QStringLiteral(") LEFT OUTER JOIN IPI0.S_ELEM SE ON (SE.C_ELEM = D.C_ELEM AND ") +
             cur(QStringLiteral("SE")) +
             QStringLiteral(") WHERE D.I_ZUVO = :I_ZUVO AND D.H_I_ZUVO = :H_I_ZUVO AND D.D_OBNAR <= :CURR_DATE "
                            "ORDER BY SE.N_ELEM, D.I_DEF");
    // The whole history is read, without a date limit, and ordered by DATA. The dictionary is a
    // left join, so an old entry whose quality row has since been closed keeps its place with an
    // empty name.
    t.iQual = QStringLiteral("SELECT Q.I_ZUVO, Q.H_I_ZUVO, Q.I_DEF, Q.N, Q.C_QUAL, Q.DATA, S.N_QUAL, S.%1 AS KAT, "
                             "S.B_OTS, S.D_OTS, S.G_OTS, S.R_OTS FROM IPI0.I_QUAL Q LEFT OUTER JOIN IPI0.S_QUAL S ON "
                             "(S.C_QUAL = Q.C_QUAL AND ")
                  .arg(kat) +
              cur(QStringLiteral("S")) +
              QStringLiteral(") WHERE Q.I_ZUVO = :I_ZUVO AND Q.H_I_ZUVO = :H_I_ZUVO ORDER BY Q.DATA, Q.I_DEF, Q.N");
    // Built like the quality history, with the measured VAL from the entry itself. The unit hangs
    // on the dictionary row, so it is empty whenever that row is missing.
    t.iStepr =
        QStringLiteral("SELECT I.I_ZUVO, I.H_I_ZUVO, I.I_DEF, I.N, I.C_STEPR, I.VAL, I.DATA, S.N_STEPR, S.C_RAZ, "
                       "S.MIN, S.MAX, U.N_RAZ, S.%1 AS KAT, S.B_OTS, S.D_OTS, S.G_OTS, S.R_OTS FROM IPI0.I_STEPR I "
                       "LEFT OUTER JOIN IPI0.S_STEPR S ON (S.C_STEPR = I.C_STEPR AND ")
            .arg(kat) +
        cur(QStringLiteral("S")) + QStringLiteral(") LEFT OUTER JOIN IPI0.S_RAZ U ON (U.C_RAZ = S.C_RAZ AND ") +
        cur(QStringLiteral("U")) +
        QStringLiteral(") WHERE I.I_ZUVO = :I_ZUVO AND I.H_I_ZUVO = :H_I_ZUVO ORDER BY I.DATA, I.I_DEF, I.N");
    return t;
}

// The statements of the updatable providers. `kat` is the column the category goes to.
QStringList one(const QString& s)
{
    // Statements holds a list of texts per kind of change, because one change may need several;
    // this wraps the usual case of a single one.
    return {s};
}

// The row is found by the OLD_ values of its key, and the key columns are not in the SET list, so
// an edit cannot move a defect to another structure or renumber it.
QString defectModify(const QString& kat)
{
    return QStringLiteral("UPDATE IPI0.I_DEF SET %1=:KAT, N_EL=:N_EL, N_PUT=:N_PUT, REM=:REM, MESTO=:MESTO, "
                          "D_OBNAR=:D_OBNAR, D_VYP=:D_VYP, D_REM=:D_REM, B_OTS=:B_OTS, D_OTS=:D_OTS, G_OTS=:G_OTS, "
                          "R_OTS=:R_OTS, C_ELEM=:C_ELEM, C_DEF=:C_DEF WHERE H_I_ZUVO=:OLD_H_I_ZUVO AND "
                          "I_ZUVO=:OLD_I_ZUVO AND I_DEF=:OLD_I_DEF")
        .arg(kat);
}

// The parameter stays :KAT whatever the column is called, because the delta has the field under
// that name with both guides.
QString defectInsert(const QString& kat)
{
    return QStringLiteral("INSERT INTO IPI0.I_DEF (I_ZUVO, I_DEF, %1, N_EL, N_PUT, REM, MESTO, D_OBNAR, D_VYP, D_REM, "
                          "B_OTS, D_OTS, G_OTS, R_OTS, C_ELEM, C_DEF, PRZ, H_I_ZUVO) VALUES (:I_ZUVO, :I_DEF, :KAT, "
                          ":N_EL, :N_PUT, :REM, :MESTO, :D_OBNAR, :D_VYP, :D_REM, :B_OTS, :D_OTS, :G_OTS, :R_OTS, "
                          ":C_ELEM, :C_DEF, :PRZ, :H_I_ZUVO)")
        .arg(kat);
}

// The key columns are set as well as searched for, so an edit may renumber a work or move it; the
// OLD_ values are what find the row as it was. The table is given without its schema, which the
// text adds.
QString workModify(const QString& table)
{
    return QStringLiteral("UPDATE IPI0.%1 SET I_ZUVO=:I_ZUVO, I_RWORK=:I_RWORK, TIP=:TIP, VAL=:VAL, D_PL=:D_PL, "
                          "D_VP=:D_VP, C_RWORK=:C_RWORK, REM=:REM, W_TYPE=:W_TYPE, PRIM=:PRIM, DATE_ND=:DATE_ND, "
                          "DATE_KD=:DATE_KD, H_I_ZUVO=:H_I_ZUVO WHERE I_ZUVO=:OLD_I_ZUVO AND H_I_ZUVO=:OLD_H_I_ZUVO "
                          "AND I_RWORK=:OLD_I_RWORK")
        .arg(table);
}

QString workInsert(const QString& table)
{
    return QStringLiteral("INSERT INTO IPI0.%1 (I_ZUVO, I_RWORK, TIP, VAL, D_PL, D_VP, C_RWORK, REM, W_TYPE, PRIM, "
                          "DATE_ND, DATE_KD, H_I_ZUVO) VALUES (:I_ZUVO, :I_RWORK, :TIP, :VAL, :D_PL, :D_VP, :C_RWORK, "
                          ":REM, :W_TYPE, :PRIM, :DATE_ND, :DATE_KD, :H_I_ZUVO)")
        .arg(table);
}

// The key has no date in it: the row is deleted outright, where changing DATE_KD through
// workModify would only end its period.
QString workDelete(const QString& table)
{
    return QStringLiteral("DELETE FROM IPI0.%1 WHERE I_ZUVO=:OLD_I_ZUVO AND H_I_ZUVO=:OLD_H_I_ZUVO AND "
                          "I_RWORK=:OLD_I_RWORK")
        .arg(table);
}

// Whether the name is the session user's parameter.
bool isUserParam(const QString& upper)
{
    // The caller passes the name in upper case. Both forms are recognised so that a statement's
    // WHERE is held to the session's user as well as its SET or VALUES part.
    return upper == u"USER_ID" || upper == u"OLD_USER_ID";
}

// The value and type a column's value is bound with.
void typedValue(const Field& f, Variant v, Variant& out, FieldType& type)
{
    // The field's own type is the starting point; only decimals and dates are bound as something
    // else.
    const FieldType t = f.dataType();
    type = t;
    // A variant that is empty rather than null is made null, so the database gets NULL in both
    // cases.
    if (v.isEmpty())
        v = Variant::null();
    if (!v.isClear()) {
        if (t == ftBCD || t == ftFMTBcd) {
            // Decimals are bound as doubles, so a value keeps about fifteen significant digits.
            v = Variant(v.toDouble());
            type = ftFloat;
        } else if (isDateFieldType(t)) {
            // The whole part of a date value is the day and the fraction its time, so 45000.75 is
            // bound as 45000. Without this a time of day could make date comparisons such as
            // DATE_ND<=:CURR_DATE fail on the day itself.
            v = Variant::fromDate(std::floor(v.toDate()));
            type = ftDate;
        }
    } else if (t == ftBCD || t == ftFMTBcd) {
        // A null gets the same type as a value of the column would, so the type of a parameter
        // does not depend on what the record holds.
        type = ftFloat;
    } else if (isDateFieldType(t)) {
        type = ftDate;
    }
    out = v;
}

}  // namespace

// ---------------------------------------------------------------------------------

DefectStatementCall BindDefectStatement(const QString& text, TClientDataSet& delta, int32_t userId,
                                        UnchangedColumns unchanged)
{
    // Works on the delta's current record and runs nothing: the caller gets the text with its
    // values. The text is parsed for parameter names, cut down for a modified record if asked, and
    // then each remaining parameter gets a value and a type.
    const bool modified = delta.updateStatus() == usModified;
    QString sql = text;
    // This query is never opened or executed; it is here to split the text into parameters.
    Query parser(delta.connection());
    parser.setParamCheck(true);
    parser.setSql(sql);
    if (modified && unchanged == UnchangedColumns::AssignToItself) {
        // A column the record leaves unchanged is assigned to itself: its parameter goes
        // and the column's name stays.
        for (const Param& p : parser.params()) {
            // The OLD_ parameters have to stay because they find the row, and the user parameters
            // because their value comes from the session and not from the record.
            const QString upper = p.name().toUpper();
            if (upper.startsWith(QLatin1String("OLD_")) || isUserParam(upper))
                continue;
            // A parameter without a column in the delta is left in the text, and the second loop
            // reports it.
            const Field* f = delta.findField(p.name());
            if (f && !delta.isAssigned(*f)) {
                // The lookahead stops a short name from matching the start of a longer one:
                // without it :N would also hit the beginning of :N_EL. The colon in the pattern
                // keeps :OLD_N out when N is replaced.
                const QRegularExpression re(QStringLiteral(":") + QRegularExpression::escape(p.name()) +
                                                QStringLiteral("(?![A-Za-z0-9_])"),
                                            QRegularExpression::CaseInsensitiveOption);
                // For an untouched MESTO the text MESTO=:MESTO becomes MESTO=MESTO, so the
                // database keeps what it has, even if another user changed it meanwhile. The edit
                // goes to the copy of the text, so the parameter list being walked does not
                // change.
                sql.replace(re, p.name());
            }
        }
        // Parsed again so that the loop below sees only the parameters that are left.
        parser.setSql(sql);
    }
    DefectStatementCall call;
    call.sql = sql;
    // Names and types are appended in step, so params[i] and types[i] belong together; a caller
    // relies on that index.
    for (const Param& p : parser.params()) {
        const QString upper = p.name().toUpper();
        if (isUserParam(upper)) {
            // The session's user is bound whatever the delta carries in that column.
            call.params.emplace_back(p.name(), Variant(userId));
            call.types.push_back(ftInteger);
            continue;
        }
        const bool old = upper.startsWith(QLatin1String("OLD_"));
        // Four characters are the length of "OLD_": OLD_I_DEF reads the column I_DEF.
        const QString column = old ? p.name().mid(4) : p.name();
        const Field* f = delta.findField(column);
        // A parameter nobody can fill is an error at once, before the statement reaches the
        // database with a missing value.
        if (!f)
            throw EProviderError(textOf(StructText::DefectParamNoColumn).arg(p.name(), column));
        Variant v;
        // An OLD_ parameter takes the value before the edit. Under OldValue so does a column the
        // user left alone in a modified record, because its new value is not set there. Everything
        // else, inserted records included, takes the new value.
        if (old || (modified && !delta.isAssigned(*f) && unchanged == UnchangedColumns::OldValue))
            v = delta.oldValue(*f);
        else
            v = delta.newValue(*f);
        Variant bound;
        FieldType type = ftUnknown;
        typedValue(*f, v, bound, type);
        call.params.emplace_back(p.name(), bound);
        call.types.push_back(type);
    }
    return call;
}

// Turns the two limits of a degree into words: 5 and 10 with unit "мм" and category 2 give "От 5
// мм до 10 мм, 2 категория". With one limit it reads as "more than" or "less than", and with
// neither it returns an empty string, which the caller stores as null.
QString DescribeMeasuredDegree(const Variant& min, const Variant& max, const QString& unit, const Variant& kat)
{
    // %g drops trailing zeros, so 2.50 prints as 2.5, and keeps six significant digits, so 1234567
    // prints as 1.23457e+06.
    const auto g = [](const Variant& v) { return QString::asprintf("%g", v.toDouble()); };
    const QString u = unit.trimmed();
    // A missing category is written as 0 and does not suppress the text.
    const int k = kat.isClear() ? 0 : kat.toInt();
    if (!min.isClear() && !max.isClear())
        return QStringLiteral("От %1 %2 до %3 %4, %5 категория").arg(g(min), u, g(max), u).arg(k);
    if (!min.isClear())
        return QStringLiteral("Более %1 %2, %3 категория").arg(g(min), u).arg(k);
    if (!max.isClear())
        return QStringLiteral("Менее %1 %2, %3 категория").arg(g(max), u).arg(k);
    return QString();
}

// ---------------------------------------------------------------------------------

TDefectDataModule::TDefectDataModule(TableDataSession& session) : TDefectDataModule(session, 2006)
{
}

// If build() throws, the destructor does not run, because the object was never completed. The
// guard takes over then, and it runs while providers_ still exists, so the session is not left
// with references to destroyed providers.
TDefectDataModule::TDefectDataModule(TableDataSession& session, int guide)
    : TDocDataModule(DocumentContextOf(session.host())), session_(session), guide_(guide)
{
    // A module that is not made takes its providers out of the session again.
    auto unregister = qScopeGuard([this] { removeProviders(); });
    build();
    // From here on the destructor is responsible for taking the providers out.
    unregister.dismiss();
}

TDefectDataModule::~TDefectDataModule()
{
    // Must happen in the destructor's body: the members are destroyed after it, and the session
    // would otherwise still refer to providers that are gone.
    removeProviders();
}

// Removal goes by name and not by object, so it has to be done before another module registers the
// same names. The list itself is not cleared; the providers live until the module's members are
// destroyed.
void TDefectDataModule::removeProviders()
{
    for (auto& p : providers_)
        session_.providers().removeComponent(p->name());
}

// The module keeps ownership of what it returns. An unknown name gives a null pointer, which the
// calls in build() do not test for, so the names there must match those given to addQuery.
TDataSetProvider* TDefectDataModule::provider(const QString& name) const
{
    for (const auto& p : providers_)
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

QStringList TDefectDataModule::providerNames() const
{
    QStringList out;
    for (const auto& p : providers_)
        out << p->name();
    return out;
}

// Searches by the data set's component name, such as QueryI_DEF, not by the name of its provider.
DataSet* TDefectDataModule::dataSet(const QString& componentName) const
{
    for (const auto& d : dataSets_)
        if (d->name().compare(componentName, Qt::CaseInsensitive) == 0)
            return d.get();
    return nullptr;
}

double TDefectDataModule::GetElementValue(int32_t, double, int32_t, int32_t) const
{
    return 0.0;
}

// The returned reference stays good as more providers are added, because the vector moves only the
// pointers. The data set must live as long as the provider, so callers put it into dataSets_
// first.
TDataSetProvider& TDefectDataModule::addProvider(const QString& providerName, DataSet& ds, ProviderOptions options)
{
    auto p = std::make_unique<TDataSetProvider>(providerName);
    p->setDataSet(&ds);
    p->setOptions(options);
    p->setExported(true);
    // Registered before it joins providers_: if the registry refuses it, removeProviders does not
    // try to remove a name that this module never registered.
    session_.providers().addComponent(*p);
    providers_.push_back(std::move(p));
    return *providers_.back();
}

// The order matters: the text is set, then its parameters are typed, then the module takes
// ownership, and only then is the provider made over the query. The reference is taken before the
// pointer is moved away and stays valid afterwards.
Query& TDefectDataModule::addQuery(const QString& providerName, const QString& queryName, const QString& sql,
                                   ProviderOptions options)
{
    std::unique_ptr<Query> q = session_.newQuery(queryName);
    q->setSql(sql);
    typeParams(*q);
    Query& ref = *q;
    dataSets_.push_back(std::move(q));
    addProvider(providerName, ref, options);
    return ref;
}

// The handler holds its own copy of the statements and a pointer to this module, so the provider
// may not outlive the module. The whole delta goes to applyDelta in one call.
void TDefectDataModule::makeUpdatable(TDataSetProvider& p, Statements statements)
{
    p.setAppliedByHandler(true);
    p.setOnUpdateData([this, statements = std::move(statements)](TDataSetProvider&, TClientDataSet& delta) {
        applyDelta(statements, delta);
    });
}

void TDefectDataModule::applyDelta(const Statements& st, TClientDataSet& delta)
{
    // The caller holds the transaction: an error undoes every record before it and the
    // change log's rows of the delta.
    const int32_t user = session_.host().userId();
    // One query is reused for the whole delta; it is closed and given a new text before each
    // statement.
    Query q(session_.database());
    q.setName(QStringLiteral("UpdateQuery"));
    for (delta.first(); !delta.eof(); delta.next()) {
        // A record with any other status keeps the null pointer and is skipped. An empty list is
        // different: the status is known, but the loop below has nothing to run.
        const QStringList* texts = nullptr;
        switch (delta.updateStatus()) {
        case usModified: texts = &st.modify; break;
        case usInserted: texts = &st.insert; break;
        case usDeleted: texts = &st.remove; break;
        default: break;
        }
        if (!texts)
            continue;
        // The texts of one record run in list order, which the economic factors depend on: their
        // old row is deleted before the new one is inserted.
        for (const QString& text : *texts) {
            // Bound anew for each record, because the columns left unchanged differ from record to
            // record and may alter the text itself.
            const DefectStatementCall call = BindDefectStatement(text, delta, user, st.unchanged);
            q.close();
            q.setSql(call.sql);
            for (size_t i = 0; i < call.params.size(); ++i) {
                Param* p = q.findParam(call.params[i].first);
                if (!p)
                    continue;
                // Every occurrence of the name gets the value.
                ParamGroup group = q.paramByName(call.params[i].first);
                // The type is set together with the value, so that a null also goes out with its
                // column's type.
                group.setDataType(call.types[i]);
                group.setValue(call.params[i].second);
            }
            // Stored before the statement runs, so that after a failure the error report shows the
            // statement that failed.
            session_.host().sql().setLastSqlInfo(LastSqlInfoText(q));
            q.execSql();
        }
    }
    // Back to the first record, whose structure stands for the whole delta in the log.
    delta.first();
    // The change log keeps the register's edits: those of the structures' tables.
    Field* zuvo = delta.findField(QStringLiteral("I_ZUVO"));
    // The user's own tables, regular works and economic factors, have no I_ZUVO column and so are
    // never logged.
    if (!zuvo || delta.isEmpty())
        return;
    // The old value stands in where the new one is empty, as when the first record is a deletion
    // or left its key alone.
    Variant v = delta.newValue(*zuvo);
    if (v.isClear())
        v = delta.oldValue(*zuvo);
    Variant ids;
    if (!v.isClear()) {
        // A one-element array counted from 1, holding the structure's id as an integer. When
        // neither value is there, ids stays empty and the log gets no structure.
        ids = Variant::createArray(varVariant, {{1, 1}});
        ids.set(1, Variant(v.toInt()));
    }
    // The 1991 variant shows and posts KAT_1991 under the name KAT: the log names the
    // column that changed.
    QByteArray logged = delta.packetBytes();
    if (guide_ == 1991 && st.table == QLatin1String("IPI0.I_DEF")) {
        // The rename is done on a decoded copy of the packet, so the delta keeps its field name
        // KAT.
        DataPacket packet = DataPacket::decode(logged);
        const int kat = packet.fieldIndex(QStringLiteral("KAT"));
        // A packet without KAT, or one that already has a KAT_1991, is logged as it is, so no
        // packet ends up with two fields of one name.
        if (kat >= 0 && packet.fieldIndex(QStringLiteral("KAT_1991")) < 0) {
            packet.fields[size_t(kat)].name = QStringLiteral("KAT_1991");
            logged = packet.encode();
        }
    }
    // Reached only when every statement has run: an error in execSql leaves the function first.
    session_.host().logDataChange(logged, st.table, kDefectEditEvent, ids);
}

Variant TDefectDataModule::photoRequest(TDataSetProvider& p, const Variant& input)
{
    DataSet& t = *p.dataSet();
    // The table is reused between requests, so the rows and filter of the last one go first. A
    // request with an unusable input therefore returns an empty value and leaves the table closed
    // and unfiltered.
    t.close();
    t.setFiltered(false);
    t.setFilter(QString());
    if (!input.isArray() || input.isByteArray() || input.elementCount() < 2)
        return Variant();
    // Numbers only: the filter is made of the two values, never of a client's text.
    const int lo = input.lowBound();
    // Counted from the array's own lower bound, so it may start at 0 or at 1: the structure comes
    // first, the defect second.
    const int32_t zuvo = input.at(lo).toInt();
    const int32_t def = input.at(lo + 1).toInt();
    t.setFilter(QStringLiteral("[I_ZUVO]=%1 AND [I_DEF]=%2").arg(zuvo).arg(def));
    // The filter is switched on before the table opens, so the packet holds the rows of this one
    // defect.
    t.setFiltered(true);
    t.open();
    return Variant::fromBytes(p.data());
}

// Each makeUpdatable call looks its provider up by name and dereferences the result, so the
// addQuery of that name has to come before it.
void TDefectDataModule::build()
{
    // Any guide but 1991 uses the plain KAT column.
    const QString kat = guide_ == 1991 ? QStringLiteral("KAT_1991") : QStringLiteral("KAT");
    const GuideTexts texts = guideTexts(kat);
    const ProviderOptions props{poIncFieldProps};
    // For lists where the ORDER BY matters to the reader: the second option tells the client data
    // set to keep the server's order.
    const ProviderOptions ordered{poIncFieldProps, poRetainServerOrder};

    // ALL_ELEM = 1 switches the element condition off and lists the defects of all elements. The
    // element's name is part of the row, so a defect that belongs to two elements appears twice in
    // spite of DISTINCT.
    addQuery(QStringLiteral("ProvS_DEF"), QStringLiteral("QueryS_DEF"),
             // The defect dictionary carries no mark of its own for defects outside the
             // bridge proper: the column is empty.
             QStringLiteral("SELECT DISTINCT SD.N_DEF, CAST(NULL AS VARCHAR(1)) AS PRZ, SD.C_DEF, SE.N_ELEM FROM "
                            "IPI0.S_DEF SD, IPI0.ELDEF E, IPI0.S_ELEM SE WHERE E.C_DEF = SD.C_DEF AND SE.C_ELEM = "
                            "E.C_ELEM AND (E.C_ELEM = :C_ELEM OR :ALL_ELEM = 1) AND ") +
                 cur(QStringLiteral("SD")) + QStringLiteral(" AND ") + cur(QStringLiteral("E")) +
                 QStringLiteral(" AND ") + cur(QStringLiteral("SE")) + QStringLiteral(" ORDER BY SD.N_DEF, SE.N_ELEM"),
             props);
    addQuery(QStringLiteral("ProvS_QUAL"), QStringLiteral("QueryS_QUAL"), texts.sQual, props);
    addQuery(QStringLiteral("ProvS_STEPR"), QStringLiteral("QueryS_STEPR"), texts.sStepr, props);

    Query& steprD = addQuery(QStringLiteral("ProvSTEPR_D"), QStringLiteral("QuerySTEPR_D"), texts.steprD, props);
    // The query returns the stored name as REAL_STEPR, so this name is free. The field has no
    // column in the database; the handler below fills it for each record.
    steprD.addCalculatedField(QStringLiteral("N_STEPR"), ftString, 120);
    // The unit comes from a left join and may be null, in which case an empty text is passed on.
    steprD.setOnCalcFields([](DataSet& ds) {
        const QString text = DescribeMeasuredDegree(ds.fieldByName(QStringLiteral("MIN")).value(),
                                                    ds.fieldByName(QStringLiteral("MAX")).value(),
                                                    ds.fieldByName(QStringLiteral("N_RAZ")).value().isClear()
                                                        ? QString()
                                                        : ds.fieldByName(QStringLiteral("N_RAZ")).value().toString(),
                                                    ds.fieldByName(QStringLiteral("KAT")).value());
        // A degree without limits gets null rather than an empty text, so a client can tell that
        // there is no description.
        ds.fieldByName(QStringLiteral("N_STEPR")).setValue(text.isEmpty() ? Variant::null() : Variant(text));
    });

    // Lists the degrees by name: GROUP BY brings rows with the same name and unit together, so a
    // name that covers several rows is shown once.
    addQuery(QStringLiteral("ProvSTEPR"), QStringLiteral("QuerySTEPR"),
             QStringLiteral("SELECT S.N_STEPR, U.N_RAZ, SUM(S.MIN) AS VAL, S.C_DEF, S.N_STEPR AS DEFAULT_NAME FROM "
                            "IPI0.S_STEPR S LEFT OUTER JOIN IPI0.S_RAZ U ON (U.C_RAZ = S.C_RAZ AND ") +
                 cur(QStringLiteral("U")) + QStringLiteral(") WHERE S.C_DEF = :C_DEF AND ") + cur(QStringLiteral("S")) +
                 QStringLiteral(" GROUP BY S.N_STEPR, U.N_RAZ, S.C_DEF ORDER BY S.N_STEPR"),
             props);

    // The structure's defects and their histories.
    Query& iDef = addQuery(QStringLiteral("ProvI_DEF"), QStringLiteral("QueryI_DEF"), texts.iDef, ordered);
    // Deleting here runs one statement, on the I_DEF row. The quality and degree histories are
    // deleted through their own providers below.
    makeUpdatable(*provider(QStringLiteral("ProvI_DEF")),
                  {QStringLiteral("IPI0.I_DEF"),
                   one(QStringLiteral("DELETE FROM IPI0.I_DEF WHERE H_I_ZUVO=:OLD_H_I_ZUVO AND I_ZUVO=:OLD_I_ZUVO AND "
                                      "I_DEF=:OLD_I_DEF")),
                   one(defectModify(kat)), one(defectInsert(kat))});
    Q_UNUSED(iDef);
    addQuery(QStringLiteral("ProvI_QUAL"), QStringLiteral("QueryI_QUAL"), texts.iQual, props);
    // N is the last part of the key: one defect has many entries, and an edit may change the
    // quality and its date but not the entry's number.
    makeUpdatable(*provider(QStringLiteral("ProvI_QUAL")),
                  {QStringLiteral("IPI0.I_QUAL"),
                   one(QStringLiteral("DELETE FROM IPI0.I_QUAL WHERE H_I_ZUVO=:OLD_H_I_ZUVO AND I_ZUVO=:OLD_I_ZUVO AND "
                                      "I_DEF=:OLD_I_DEF AND N=:OLD_N")),
                   one(QStringLiteral("UPDATE IPI0.I_QUAL SET C_QUAL=:C_QUAL, DATA=:DATA WHERE H_I_ZUVO=:OLD_H_I_ZUVO "
                                      "AND I_ZUVO=:OLD_I_ZUVO AND I_DEF=:OLD_I_DEF AND N=:OLD_N")),
                   one(QStringLiteral("INSERT INTO IPI0.I_QUAL (I_ZUVO, I_DEF, N, C_QUAL, DATA, H_I_ZUVO) VALUES "
                                      "(:I_ZUVO, :I_DEF, :N, :C_QUAL, :DATA, :H_I_ZUVO)"))});
    addQuery(QStringLiteral("ProvI_STEPR"), QStringLiteral("QueryI_STEPR"), texts.iStepr, props);
    // The same key as the quality history, with the measured value VAL as a third column that may
    // change.
    makeUpdatable(
        *provider(QStringLiteral("ProvI_STEPR")),
        {QStringLiteral("IPI0.I_STEPR"),
         one(QStringLiteral("DELETE FROM IPI0.I_STEPR WHERE H_I_ZUVO=:OLD_H_I_ZUVO AND I_ZUVO=:OLD_I_ZUVO AND "
                            "I_DEF=:OLD_I_DEF AND N=:OLD_N")),
         one(QStringLiteral("UPDATE IPI0.I_STEPR SET C_STEPR=:C_STEPR, VAL=:VAL, DATA=:DATA WHERE "
                            "H_I_ZUVO=:OLD_H_I_ZUVO AND I_ZUVO=:OLD_I_ZUVO AND I_DEF=:OLD_I_DEF AND N=:OLD_N")),
         one(QStringLiteral("INSERT INTO IPI0.I_STEPR (I_ZUVO, I_DEF, N, C_STEPR, VAL, DATA, H_I_ZUVO) VALUES "
                            "(:I_ZUVO, :I_DEF, :N, :C_STEPR, :VAL, :DATA, :H_I_ZUVO)"))});

    // Units are picked from the shared dictionary by class inside the subquery, so the outer left
    // join still keeps a volume whose unit is unknown. A class test in the outer WHERE would drop
    // such rows.
    addQuery(QStringLiteral("ProvV_DEF"), QStringLiteral("QueryV_DEF"),
             QStringLiteral("SELECT V.I_ZUVO, V.I_DEF, V.C_UNIT, V.V_DEF, V.DATE_ND, V.DATE_KD, V.H_I_ZUVO, U.N_UNIT "
                            "FROM IPI0.I_V_DEF V LEFT OUTER JOIN (SELECT OBJECT_KOD AS C_UNIT, OBJECT_NAME AS N_UNIT "
                            "FROM IC00.H_DIC_OBJECTS O WHERE O.CLASS_ID = %1 AND ")
                     .arg(kUnitClass) +
                 cur(QStringLiteral("O")) +
                 QStringLiteral(") U ON (U.C_UNIT = V.C_UNIT) WHERE V.I_ZUVO = :I_ZUVO AND V.H_I_ZUVO = :H_I_ZUVO "
                                "AND ") +
                 cur(QStringLiteral("V")) + QStringLiteral(" ORDER BY V.I_DEF, V.DATE_ND"),
             ordered);
    // The INSERT names no columns, so its values must stand in the table's own column order; a
    // column added to or moved in I_V_DEF means changing this text.
    makeUpdatable(
        *provider(QStringLiteral("ProvV_DEF")),
        {QStringLiteral("IPI0.I_V_DEF"),
         one(QStringLiteral("DELETE FROM IPI0.I_V_DEF WHERE H_I_ZUVO=:OLD_H_I_ZUVO AND I_ZUVO=:OLD_I_ZUVO AND "
                            "I_DEF=:OLD_I_DEF")),
         one(QStringLiteral("UPDATE IPI0.I_V_DEF SET C_UNIT=:C_UNIT, V_DEF=:V_DEF, DATE_ND=:DATE_ND, "
                            "DATE_KD=:DATE_KD WHERE H_I_ZUVO=:OLD_H_I_ZUVO AND I_ZUVO=:OLD_I_ZUVO AND "
                            "I_DEF=:OLD_I_DEF")),
         one(QStringLiteral("INSERT INTO IPI0.I_V_DEF VALUES (:I_ZUVO, :I_DEF, :C_UNIT, :V_DEF, :DATE_ND, "
                            ":DATE_KD, :H_I_ZUVO)"))});

    // The photos: the table's rows of one defect; changes go to the table as they are.
    {
        auto t = std::make_unique<Table>(session_.database());
        t->setName(QStringLiteral("TableI_FOTODEF"));
        t->setTableName(QStringLiteral("IPI0.I_FOTODEF"));
        t->setEnableBCD(false);
        // Taken before the move, because t is null after it; the table object itself stays where
        // it is.
        Table& ref = *t;
        dataSets_.push_back(std::move(t));
        TDataSetProvider& p = addProvider(QStringLiteral("ProvI_FOTODEF"), ref, props);
        // The rows to read come with each request, so the filter is set per call in photoRequest
        // and not by query parameters.
        p.setOnDataRequest([this](TDataSetProvider& prov, const Variant& input) { return photoRequest(prov, input); });
    }
    // One row per defect that has a current photo, however many it has, so the photos themselves
    // need not be read to find out.
    addQuery(QStringLiteral("ProvFOTO"), QStringLiteral("QueryFOTO"),
             QStringLiteral("SELECT DISTINCT F.I_DEF FROM IPI0.I_FOTODEF F WHERE F.I_ZUVO = :I_ZUVO AND F.H_I_ZUVO = "
                            ":H_I_ZUVO AND ") +
                 cur(QStringLiteral("F")) + QStringLiteral(" ORDER BY F.I_DEF"),
             props);

    // Five independent subselects: a join would multiply the rows, and here one maximum can be
    // null while the others have values. They do not look at dates, so the numbers of closed rows
    // count too.
    addQuery(
        QStringLiteral("ProvMAX_"), QStringLiteral("QueryMAX_"),
        QStringLiteral("SELECT (SELECT MAX(D.I_DEF) FROM IPI0.I_DEF D WHERE D.I_ZUVO = Z.I_ZUVO AND D.H_I_ZUVO = "
                       "Z.H_I_ZUVO) AS I_DEF, (SELECT MAX(S.N) FROM IPI0.I_STEPR S WHERE S.I_ZUVO = Z.I_ZUVO AND "
                       "S.H_I_ZUVO = Z.H_I_ZUVO) AS N_STEPR, (SELECT MAX(Q.N) FROM IPI0.I_QUAL Q WHERE Q.I_ZUVO = "
                       "Z.I_ZUVO AND Q.H_I_ZUVO = Z.H_I_ZUVO) AS N_QUAL, (SELECT MAX(W.I_RWORK) FROM IPI0.I_RWORK W "
                       "WHERE W.I_ZUVO = Z.I_ZUVO AND W.H_I_ZUVO = Z.H_I_ZUVO) AS I_RWORK, (SELECT MAX(P.I_RWORK) "
                       "FROM IPI0.I_RPWORK P WHERE P.I_ZUVO = Z.I_ZUVO AND P.H_I_ZUVO = Z.H_I_ZUVO) AS I_RPWORK "
                       "FROM IPI0.I_ZUVO Z WHERE Z.I_ZUVO = :I_ZUVO AND Z.H_I_ZUVO = :H_I_ZUVO AND ") +
            cur(QStringLiteral("Z")),
        props);

    // Works.
    Query& sRwork = addQuery(
        QStringLiteral("ProvS_RWORK"), QStringLiteral("QueryS_RWORK"),
        QStringLiteral("SELECT DISTINCT R.C_RWORK, R.N_RWORK, R.TRUD, R.RAZR, R.O_ZPL, R.STOIM, R.PRIM, R.N_GL, "
                       "R.C_RAZ, R.PRZ, U.N_RAZ FROM IPI0.S_RWORK R INNER JOIN IPI0.WORKDEF K ON (K.C_RWORK = "
                       "R.C_RWORK) LEFT OUTER JOIN IPI0.S_RAZ U ON (U.C_RAZ = R.C_RAZ AND ") +
            cur(QStringLiteral("U")) +
            QStringLiteral(") WHERE K.C_DEF = :C_DEF AND (K.USER_ID = :USER_ID OR K.USER_ID = 0) AND ") +
            cur(QStringLiteral("R")) + QStringLiteral(" ORDER BY R.N_RWORK"),
        props);
    // Limited to one structure and without its defects; the link between works and defects is read
    // separately through ProvWORKDEF.
    addQuery(QStringLiteral("ProvI_RWORK"), QStringLiteral("QueryI_RWORK"),
             QStringLiteral("SELECT ") + workColumns() + QStringLiteral(" FROM IPI0.I_RWORK W") + joinCatalogue() +
                 QStringLiteral(" WHERE W.I_ZUVO = :I_ZUVO AND W.H_I_ZUVO = :H_I_ZUVO AND ") +
                 cur(QStringLiteral("W")) + QStringLiteral(" ORDER BY W.I_RWORK"),
             props);
    // The catalogue columns in the delta have no parameters in these statements, so they serve for
    // display and are never written.
    makeUpdatable(*provider(QStringLiteral("ProvI_RWORK")),
                  {QStringLiteral("IPI0.I_RWORK"), one(workDelete(QStringLiteral("I_RWORK"))),
                   one(workModify(QStringLiteral("I_RWORK"))), one(workInsert(QStringLiteral("I_RWORK")))});
    addQuery(QStringLiteral("ProvWORKDEF"), QStringLiteral("QueryWORKDEF"),
             QStringLiteral("SELECT * FROM IPI0.I_WORKDEF WHERE I_ZUVO = :I_ZUVO AND H_I_ZUVO = :H_I_ZUVO AND "
                            "DATE_ND<=:CURR_DATE AND DATE_KD>:CURR_DATE ORDER BY I_DEF, I_RWORK"),
             props);
    // Covers all current structures, not one. Unlike worksList it joins the defects loosely, so a
    // work without a defect is listed, while a work with two defects still gives two rows.
    addQuery(QStringLiteral("ProvI_RPWORK"), QStringLiteral("QueryI_RPWORK"),
             QStringLiteral("SELECT ") + workColumns() + QStringLiteral(", W.I_RWORK2, W.PRZ, ") + structureText() +
                 QStringLiteral(" AS THE_ZUVO, D.I_DEF, SUBSTR(SD.N_DEF, 1, 254) AS N_DEF, SE.N_ELEM, D.KAT, D.B_OTS, "
                                "D.D_OTS, D.G_OTS, D.R_OTS FROM IPI0.I_RPWORK W INNER JOIN IPI0.I_ZUVO Z ON (Z.I_ZUVO "
                                "= W.I_ZUVO AND Z.H_I_ZUVO = W.H_I_ZUVO AND ") +
                 cur(QStringLiteral("Z")) +
                 QStringLiteral(") LEFT OUTER JOIN IPI0.S_ZUVO SZ ON (SZ.C_ZUVO = Z.C_ZUVO AND ") +
                 cur(QStringLiteral("SZ")) +
                 QStringLiteral(") LEFT OUTER JOIN IPI0.I_WORKDEF L ON (L.I_ZUVO = W.I_ZUVO AND L.H_I_ZUVO = "
                                "W.H_I_ZUVO AND L.I_RWORK = W.I_RWORK AND ") +
                 cur(QStringLiteral("L")) +
                 QStringLiteral(") LEFT OUTER JOIN IPI0.I_DEF D ON (D.I_ZUVO = L.I_ZUVO AND D.H_I_ZUVO = L.H_I_ZUVO "
                                "AND D.I_DEF = L.I_DEF) LEFT OUTER JOIN IPI0.S_DEF SD ON (SD.C_DEF = D.C_DEF AND ") +
                 cur(QStringLiteral("SD")) +
                 QStringLiteral(") LEFT OUTER JOIN IPI0.S_ELEM SE ON (SE.C_ELEM = D.C_ELEM AND ") +
                 cur(QStringLiteral("SE")) + QStringLiteral(")") + joinCatalogue() + QStringLiteral(" WHERE ") +
                 cur(QStringLiteral("W")) + QStringLiteral(" ORDER BY Z.KM, Z.PKT, Z.M, W.I_ZUVO, W.I_RWORK, D.I_DEF"),
             props);
    makeUpdatable(*provider(QStringLiteral("ProvI_RPWORK")),
                  {QStringLiteral("IPI0.I_RPWORK"), one(workDelete(QStringLiteral("I_RPWORK"))),
                   one(workModify(QStringLiteral("I_RPWORK"))), one(workInsert(QStringLiteral("I_RPWORK")))});
    addQuery(QStringLiteral("ProvZUVO_WORK"), QStringLiteral("QueryZUVO_WORK"),
             worksList(QStringLiteral("I_RWORK"), QString()), props);
    // A work is undone when it has no D_VP or one after the current date; a work done on that very
    // date is already left out.
    addQuery(QStringLiteral("ProvWORK_UNDONE"), QStringLiteral("QueryWORK_UNDONE"),
             worksList(QStringLiteral("I_RPWORK"), QStringLiteral(" AND (W.D_VP IS NULL OR W.D_VP > :CURR_DATE)")),
             props);
    // Two sets in one list: works not linked to a defect, and one row per structure with empty
    // work columns, so that a structure without such works appears as well. The casts give the
    // empty columns their types. The sort uses positions because it applies to the union: 5, 6 and
    // 7 are kilometre, picket and metre, 1 the structure and 8 the work.
    addQuery(
        QStringLiteral("ProvRegularWorks"), QStringLiteral("QueryRegularWorks"),
        QStringLiteral("SELECT Z.I_ZUVO, Z.H_I_ZUVO, Z.N_ZUVO, SZ.N_ZUVO AS ZUVO, Z.KM, Z.PKT, Z.M, W.I_RWORK, "
                       "W.C_RWORK, R.N_RWORK, W.VAL, W.D_PL, W.D_VP, U.N_RAZ FROM IPI0.I_ZUVO Z INNER JOIN "
                       "IPI0.S_ZUVO SZ ON (SZ.C_ZUVO = Z.C_ZUVO AND ") +
            cur(QStringLiteral("SZ")) +
            QStringLiteral(") INNER JOIN IPI0.I_RPWORK W ON (W.I_ZUVO = Z.I_ZUVO AND W.H_I_ZUVO = Z.H_I_ZUVO AND ") +
            cur(QStringLiteral("W")) + QStringLiteral(")") + joinCatalogue() + QStringLiteral(" WHERE ") +
            cur(QStringLiteral("Z")) +
            QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM IPI0.I_WORKDEF L WHERE L.I_ZUVO = W.I_ZUVO AND "
                           "L.H_I_ZUVO = W.H_I_ZUVO AND L.I_RWORK = W.I_RWORK AND ") +
            cur(QStringLiteral("L")) +
            QStringLiteral(") UNION ALL SELECT Z.I_ZUVO, Z.H_I_ZUVO, Z.N_ZUVO, SZ.N_ZUVO AS ZUVO, Z.KM, Z.PKT, "
                           "Z.M, CAST(NULL AS INTEGER), CAST(NULL AS INTEGER), CAST(NULL AS VARCHAR(500)), "
                           "CAST(NULL AS DECIMAL(12, 3)), CAST(NULL AS DATE), CAST(NULL AS DATE), CAST(NULL AS "
                           "VARCHAR(20)) FROM IPI0.I_ZUVO Z INNER JOIN IPI0.S_ZUVO SZ ON (SZ.C_ZUVO = Z.C_ZUVO AND ") +
            cur(QStringLiteral("SZ")) + QStringLiteral(") WHERE ") + cur(QStringLiteral("Z")) +
            QStringLiteral(" ORDER BY 5, 6, 7, 1, 8"),
        ordered);

    // The user's regular works, with the catalogue's columns the editor shows beside them
    // (so that no other query has to be open for them), and the user's economic factors.
    Query& regular = addQuery(
        QStringLiteral("ProvUserRegularWorks"), QStringLiteral("RegularWorks"),
        QStringLiteral("SELECT G.USER_ID, G.C_RWORK, R.N_RWORK, R.TRUD, R.RAZR, R.O_ZPL, R.STOIM, R.N_GL, U.N_RAZ FROM "
                       "I_PREF_REGWORKS G LEFT OUTER JOIN IPI0.S_RWORK R ON (R.C_RWORK = G.C_RWORK AND ") +
            cur(QStringLiteral("R")) + QStringLiteral(") LEFT OUTER JOIN IPI0.S_RAZ U ON (U.C_RAZ = R.C_RAZ AND ") +
            cur(QStringLiteral("U")) + QStringLiteral(") WHERE G.USER_ID = :USER_ID ORDER BY R.N_RWORK, G.C_RWORK"),
        props);
    // USER_ID and OLD_USER_ID are both bound to the session's user, so these statements reach that
    // user's rows alone. The INSERT names no columns and depends on the table having USER_ID first
    // and C_RWORK second.
    makeUpdatable(*provider(QStringLiteral("ProvUserRegularWorks")),
                  {QStringLiteral("IPI0.I_PREF_REGWORKS"),
                   one(QStringLiteral("DELETE FROM I_PREF_REGWORKS WHERE USER_ID=:OLD_USER_ID AND "
                                      "C_RWORK=:OLD_C_RWORK")),
                   one(QStringLiteral("UPDATE I_PREF_REGWORKS SET USER_ID=:USER_ID, C_RWORK=:C_RWORK WHERE "
                                      "USER_ID=:OLD_USER_ID AND C_RWORK=:OLD_C_RWORK")),
                   one(QStringLiteral("INSERT INTO I_PREF_REGWORKS VALUES (:USER_ID, :C_RWORK)"))});
    // The whole current catalogue, where ProvS_RWORK gives only the works that suit one defect.
    addQuery(
        QStringLiteral("ProvS_WORK"), QStringLiteral("QueryS_WORK"),
        QStringLiteral("SELECT R.C_RWORK, R.N_RWORK, R.TRUD, R.RAZR, R.O_ZPL, R.STOIM, R.PRIM, R.N_GL, R.C_RAZ, "
                       "R.PRZ, U.N_RAZ FROM IPI0.S_RWORK R LEFT OUTER JOIN IPI0.S_RAZ U ON (U.C_RAZ = R.C_RAZ AND ") +
            cur(QStringLiteral("U")) + QStringLiteral(") WHERE ") + cur(QStringLiteral("R")) +
            QStringLiteral(" ORDER BY R.N_RWORK"),
        props);
    Query& economy = addQuery(QStringLiteral("ProvEcomony"), QStringLiteral("EcomonyQuery"),
                              QStringLiteral("SELECT USER_ID, UNFORESEEN_COSTS, OVERHEAD_CHARGES, PLAN_STOCK, "
                                             "TERRITORIAL_FACTOR, SCALE_FACTOR FROM I_PREF_ECONOMICS WHERE USER_ID = "
                                             ":USER_ID"),
                              props);
    // A change deletes the user's row and inserts a full one. The INSERT needs a value for each
    // column, hence OldValue: if only OVERHEAD_CHARGES goes from 17 to 20, the other four are
    // written back with their old values. Deleted and inserted records have empty lists and write
    // nothing.
    makeUpdatable(
        *provider(QStringLiteral("ProvEcomony")),
        {QStringLiteral("IPI0.I_PREF_ECONOMICS"),
         {},
         {QStringLiteral("DELETE FROM I_PREF_ECONOMICS WHERE USER_ID=:OLD_USER_ID"),
          QStringLiteral("INSERT INTO I_PREF_ECONOMICS (USER_ID, UNFORESEEN_COSTS, OVERHEAD_CHARGES, PLAN_STOCK, "
                         "TERRITORIAL_FACTOR, SCALE_FACTOR) VALUES (:USER_ID, :UNFORESEEN_COSTS, :OVERHEAD_CHARGES, "
                         ":PLAN_STOCK, :TERRITORIAL_FACTOR, :SCALE_FACTOR)")},
         {},
         UnchangedColumns::OldValue});

    // The session's user, whatever a client sent, before the user's rows are read; a user
    // without economic factors gets the default ones (and keeps them).
    TableDataSession* session = &session_;
    // Captures the session pointer by value, because the handler runs long after build() has
    // returned.
    const auto ownUser = [session](DataSet& ds) {
        // The cast holds only for data sets that are queries, as the three that use this handler
        // are.
        auto& q = static_cast<Query&>(ds);
        q.paramByName(QStringLiteral("USER_ID")).setValue(Variant(session->host().userId()));
        // This handler takes the query's BeforeOpen place, so the common preparation is called
        // from here, after the user is set.
        QueryBeforeOpen(session->host().sql(), q);
    };
    sRwork.setBeforeOpen(ownUser);
    regular.setBeforeOpen(ownUser);
    // Runs before the select, so a row inserted here is already found by the query that is about
    // to open. ownUser is captured as a copy, since the local one ends with build().
    economy.setBeforeOpen([session, ownUser](DataSet& ds) {
        ownUser(ds);
        const Variant user(session->host().userId());
        Connection& c = session->database();
        // The leading :: picks the free function instead of a member of the same name.
        const Variant have =
            ::SelectValue(c, QStringLiteral("SELECT COUNT(*) FROM I_PREF_ECONOMICS WHERE USER_ID = :U"),
                          {{QStringLiteral("U"), user}});
        // The defaults follow the column order: unforeseen costs 10, overhead 17, plan stock 10,
        // territorial factor 1 and scale factor 26. Only a user without a row gets them, so saved
        // factors are not overwritten.
        if (have.isClear() || have.toInt() == 0)
            c.execute(QStringLiteral("INSERT INTO I_PREF_ECONOMICS (USER_ID, UNFORESEEN_COSTS, OVERHEAD_CHARGES, "
                                     "PLAN_STOCK, TERRITORIAL_FACTOR, SCALE_FACTOR) VALUES (?, 10, 17, 10, 1, 26)"),
                      {user});
    });

    // Main tracks and station tracks in one list, sorted by their label. A station track without a
    // NOM is labelled from its N and K, so 1 and 3 give "1-3", followed by its purpose when the
    // dictionary has one. The inner joins drop links whose track is not current.
    addQuery(
        QStringLiteral("ProvN_PUT"), QStringLiteral("QueryN_PUT"),
        QStringLiteral("SELECT T.PUTGL_ID AS ID_PUT, COALESCE(G.NOM, '') || ' (главный)' AS NOM FROM "
                       "IPI0.I_PUT_ZUVO T, IC01.PH_PUTGL G WHERE T.I_ZUVO = :I_ZUVO AND T.H_I_ZUVO = :H_I_ZUVO AND ") +
            cur(QStringLiteral("T")) + QStringLiteral(" AND G.PUTGL_ID = T.PUTGL_ID AND ") + cur(QStringLiteral("G")) +
            QStringLiteral(" UNION ALL SELECT T.PUTST_ID AS ID_PUT, COALESCE(H.NOM, COALESCE(H.N, '') || '-' || "
                           "COALESCE(H.K, '')) || ' ' || COALESCE(K.OBJECT_NAME, '') AS NOM FROM IPI0.I_PUT_ZUVO "
                           "T INNER JOIN ICP0.H_PUTST H ON (H.PUTST_ID = T.PUTST_ID AND ") +
            cur(QStringLiteral("H")) +
            QStringLiteral(") LEFT OUTER JOIN IC00.H_DIC_OBJECTS K ON (K.CLASS_ID = %1 AND K.OBJECT_KOD = "
                           "H.ID_TRA AND ")
                .arg(kTrackPurposeClass) +
            cur(QStringLiteral("K")) + QStringLiteral(") WHERE T.I_ZUVO = :I_ZUVO AND T.H_I_ZUVO = :H_I_ZUVO AND ") +
            cur(QStringLiteral("T")) + QStringLiteral(" ORDER BY 2"),
        props);
    // Both ends of the element range are included, and typeParams binds them as floating-point
    // numbers.
    addQuery(QStringLiteral("ProvTree"), QStringLiteral("QueryTree"),
             QStringLiteral("SELECT C_ELEM, N_ELEM FROM IPI0.S_ELEM WHERE (C_ELEM >= :ELEM1 AND C_ELEM <= :ELEM2) AND "
                            "DATE_ND<=:CURR_DATE AND DATE_KD>:CURR_DATE ORDER BY 1, 2"),
             props);
}

// ---------------------------------------------------------------------------------

TDefectDataModule1991::TDefectDataModule1991(TableDataSession& session) : TDefectDataModule(session, 1991)
{
}

// Starts with the 2006 module, so the providers are registered before useGuide is ever called.
DefectModuleSlot::DefectModuleSlot(TableDataSession& session)
    : session_(session), module_(std::make_unique<TDefectDataModule>(session))
{
}

DefectModuleSlot::~DefectModuleSlot() = default;

// After a switch, providers and data sets taken from the old module are gone, so a caller must
// look them up again.
void DefectModuleSlot::useGuide(int method)
{
    // Any number but 1991 means 2006, including 0 or an unknown year.
    const int wanted = method == 1991 ? 1991 : 2006;
    // The same guide keeps the module with its data sets as they are. The test for null matters
    // after a failed switch: the slot is then empty, and the next call builds a module again.
    if (module_ && module_->guide() == wanted)
        return;
    // The old module's providers go before the new one registers the same names.
    module_.reset();
    if (wanted == 1991)
        module_ = std::make_unique<TDefectDataModule1991>(session_);
    else
        module_ = std::make_unique<TDefectDataModule>(session_);
}
