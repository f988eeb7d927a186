/*
 * Registers a fixed set of named data providers with a session, each wrapping one query whose SQL
 * is written here. The constructor makes them through add(), which prepares the query, hands it to
 * its provider and hooks in the rights check for changes and the refusal of commands. The
 * destructor takes them out of the session's registry again. The session is held by reference and
 * used by the hooks, so it must outlive the module.
 */
#include "objects/tc_editor.h"

#include "core/data/provider.h"
#include "core/data/table_data_host.h"
#include "core/data/table_data_session.h"
#include "objects/texts.h"
#include "platform/db/param.h"
#include "platform/db/query.h"

namespace tc_editor {

// The workplaces and the materials in use, written once for the providers that share them.
const char* const kWorkplaces =
    "SELECT DISTINCT WORPLACE_ID AS WORKPLACE_ID, WORKPLACE_DESC FROM IPI0.S_WORKPLACES WHERE WORKPLACE_DESC IS NOT "
    "NULL ORDER BY WORKPLACE_DESC";

// UNION removes equal rows, so a material used in several of the four tables comes once. The
// branches share one column list because a union needs matching columns, and ORDER BY 3 sorts the
// whole result by N_MATERIAL, the third of them.
QString materialsUsed()
{
    const QString columns =
        QStringLiteral("M.I_MATERIAL, M.I_MATGROUP, M.N_MATERIAL, M.MARKA, M.GOST, M.ASORT, M.C_EDIZM");
    return QStringLiteral("SELECT ") + columns +
           QStringLiteral(
               " FROM IPI0.S_SKMTR M, IPI0.S_WMACHINES_TNV W WHERE M.I_MATERIAL = W.I_MACHINE UNION SELECT ") +
           columns +
           QStringLiteral(
               " FROM IPI0.S_SKMTR M, IPI0.S_WVOLUME_TNV V WHERE M.I_MATERIAL = V.I_MATERIAL UNION SELECT ") +
           columns +
           QStringLiteral(" FROM IPI0.S_SKMTR M, IPI0.S_WVOLUME V WHERE M.I_MATERIAL = V.I_MATERIAL UNION SELECT ") +
           columns +
           QStringLiteral(" FROM IPI0.S_SKMTR M, IPI0.S_WMACHINES V WHERE M.I_MATERIAL = V.I_MATERIAL ORDER BY 3");
}

// A short list of code and name over three tables; S_WMACHINES_TNV, which materialsUsed also
// reads, is not among them. There is no ORDER BY, so callers cannot count on an order.
QString materialLookup()
{
    const QString part = QStringLiteral("SELECT DISTINCT S.I_MATERIAL, S.N_MATERIAL FROM IPI0.S_SKMTR S, %1 M WHERE "
                                        "S.I_MATERIAL = M.I_MATERIAL");
    return part.arg(QStringLiteral("IPI0.S_WMACHINES")) + QStringLiteral(" UNION ") +
           part.arg(QStringLiteral("IPI0.S_WVOLUME")) + QStringLiteral(" UNION ") +
           part.arg(QStringLiteral("IPI0.S_WVOLUME_TNV"));
}

// The sizes of the providers' text fields, as their field objects declare them: the
// packets carry these whatever the engine reports for a column (a shorter column of the
// register, an expression of a union).
struct TextSizes {
    // Compared exactly with the name given to add(), case included: some names begin with
    // DataSource and others with Datasource.
    const char* provider;
    const char* fields;  // "NAME size, ..."
};
constexpr TextSizes kTextSizes[] = {
    {"DataSourceS_WORKS", "N_WORK 128, CODES_REF 64, W_COMMENT 128, N_WORK_SH 40"},
    {"DataSourceWA_TNV", "N_WORKA_TNV 128, W_COMMENT 128"},
    {"DataSourceS_WORK_ATOMS", "N_WORKA 128, CODES_REF 64, W_COMMENT 128, VEXA_WORKPLACE 8"},
    {"DataSourceS_RAZ", "N_RAZ 128, N_RAZ_S 32"},
    {"DataSourceS_WGROUPS", "N_WGROUP 128"},
    {"DataSourceS_MATERIAL", "N_MATERIAL 128, MARKA 64, GOST 64, ASORT 64"},
    {"DataSourceWORKPLACES", "WORK_KIND 6, WORK_DESC 40, WORKPLACE_ID 8, WORKPLACE_DESC 40"},
    {"DataSourceWID", "WORKPLACE_ID 8, WORKPLACE_DESC 40"},
    {"DatasourceD_WID", "WORKPLACE_ID 8, WORKPLACE_DESC 40"},
    {"DataSourceWORKERS", "WORK_KIND 6, WORK_DESC 40"},
    {"DatasourceS_MAT_LOOKUP", "N_MATERIAL 128"},
    {"DataSourceS_MATERIAL_USED", "N_MATERIAL 128, MARKA 64, GOST 64, ASORT 64"},
    {"DataSourceMSEARCH", "N_MATERIAL 128, MARKA 64, GOST 64, ASORT 64"},
    {"DataSourceTIME", "CODES_REF 64, N_WORK 128, N_RAZ 128"},
    {"DataSourceMATERIALS", "CODES_REF 64, N_WORK 128, N_RAZ 128"},
};

// A provider missing from the table, such as DataSourceCARDS, matches nothing and gets no declared
// sizes. Must run after the SQL is set and before the query moves into its provider, as add()
// does.
void declareTextSizes(Query& q, const QString& providerName)
{
    for (const TextSizes& t : kTextSizes) {
        if (providerName != QLatin1String(t.provider))
            continue;
        // The format is strict: a comma and one space between fields, one space before the size.
        // "N_RAZ 128, N_RAZ_S 32" gives N_RAZ with 128 and N_RAZ_S with 32; an item without a size
        // would index past the end of nameAndSize.
        for (const QString& item : QString::fromLatin1(t.fields).split(QStringLiteral(", "))) {
            const QStringList nameAndSize = item.split(QLatin1Char(' '));
            q.setTextFieldSize(nameAndSize[0], nameAndSize[1].toInt());
        }
    }
}

}  // namespace tc_editor

using namespace tc_editor;

TDataModuleTCEditor::TDataModuleTCEditor(TableDataSession& session) : session_(session)
{
    // Each name must equal the :NAME in the SQL it is passed with, because add() looks the
    // parameter up by it.
    const QString i = QStringLiteral("I_WORK"), a = QStringLiteral("I_WORKA"), t = QStringLiteral("I_WORKA_TNV");
    // Work 1999 is listed and 2000 is not. DataSourceTIME and DataSourceMATERIALS repeat this
    // bound in each of their branches, so a change here has to be made there too.
    add(QStringLiteral("DataSourceS_WORKS"),
        QStringLiteral("SELECT I_WORK, N_WORK, C_RAZ, SALARY, MACHINES, MACHINES_SALARY, MATERIALS, WORK_TIME, COST, "
                       "CODES_REF, W_COMMENT, AVG_WCLASS_TNV, WORK_TIME_TNV, N_WORK_SH, TC_ID, TC_SUBID FROM "
                       "IPI0.S_WORKS WHERE I_WORK < 2000"));
    add(QStringLiteral("DataSourceWA_TNV"),
        QStringLiteral("SELECT I_WORKA_TNV, N_WORKA_TNV, C_RAZ, WORK_TIME, PEOPLE_COUNT, W_COMMENT FROM "
                       "IPI0.S_WORK_ATOMS_TNV"));
    add(QStringLiteral("DataSourceS_WORK_ATOMS"),
        QStringLiteral("SELECT I_WORKA, N_WORKA, UNIT_SALARY, UNIT_MACHINES, UNIT_MACHINES_SALARY, UNIT_MATERIALS, "
                       "UNIT_COST, UNIT_WORK_TIME, CODES_REF, C_RAZ, I_WGROUP, W_COMMENT, AVG_WCLASS, VEXA_WORKPLACE, "
                       "WORKER_COUNT FROM IPI0.S_WORK_ATOMS"));
    // N_RAZ is read twice so that the client gets two fields of different declared widths, 128 and
    // 32.
    add(QStringLiteral("DataSourceS_RAZ"), QStringLiteral("SELECT C_RAZ, N_RAZ, N_RAZ as N_RAZ_S FROM IPI0.S_RAZ"));
    add(QStringLiteral("DataSourceS_WGROUPS"),
        QStringLiteral("SELECT I_WGROUP, N_WGROUP, NAKLAD_RASX, SMET_PRIB FROM IPI0.S_WGROUPS"));
    add(QStringLiteral("DataSourceWVOLUME_TNV"),
        QStringLiteral("SELECT I_WORK, I_MATERIAL, QUANTITY, C_RAZ FROM IPI0.S_WVOLUME_TNV WHERE I_WORK=:I_WORKA_TNV"),
        {t});
    // I_WORK in S_WVOLUME holds the code of an elementary work, as the join T.I_WORKA = V.I_WORK
    // in DataSourceMATERIALS shows; that is why the parameter is I_WORKA.
    add(QStringLiteral("DataSourceMAT_FER"),
        QStringLiteral("SELECT I_WORK, I_MATERIAL, QUANTITY, C_RAZ, QUANT_COST FROM IPI0.S_WVOLUME WHERE "
                       "I_WORK=:I_WORKA"),
        {a});
    add(QStringLiteral("DataSourceS_MATERIAL"),
        QStringLiteral("SELECT I_MATERIAL, I_MATGROUP, N_MATERIAL, MARKA, GOST, ASORT, C_EDIZM FROM IPI0.S_SKMTR"));
    // The table's column is spelled WORPLACE_ID. The alias gives the client WORKPLACE_ID, and
    // kTextSizes names the alias too.
    add(QStringLiteral("DataSourceWORKPLACES"),
        QStringLiteral("SELECT WORK_KIND, WORK_DESC, WORPLACE_ID AS WORKPLACE_ID, WORKPLACE_DESC FROM "
                       "IPI0.S_WORKPLACES"));
    // Two names share one statement, but each add() makes its own query, so the two are opened and
    // read independently.
    add(QStringLiteral("DataSourceWID"), QString::fromLatin1(kWorkplaces));
    add(QStringLiteral("DatasourceD_WID"), QString::fromLatin1(kWorkplaces));
    add(QStringLiteral("DataSourceWORKERS"),
        QStringLiteral("SELECT DISTINCT WORK_KIND, WORK_DESC FROM IPI0.S_WORKPLACES WHERE WORPLACE_ID IN ('T000S001', "
                       "'T000S002', 'T000S003', 'T000S004', 'T000S005') ORDER BY WORK_DESC"));
    add(QStringLiteral("DataSourceMACH_FER"),
        QStringLiteral("SELECT I_WORK, I_MATERIAL, QUANTITY, QUANT_COST, QUANT_SALARY, MACHINE_COUNT, MACHINE_TIME, "
                       "OPERATOR_TIME, VEXA_WORKPLACE, VEXA_WORKER FROM IPI0.S_WMACHINES WHERE I_WORK=:I_WORKA"),
        {a});
    add(QStringLiteral("DataSourceWMACHINES"),
        QStringLiteral("SELECT I_WORK, I_MACHINE, MACHINE_TIME, OPERATOR_TIME, CNT, VEXA_WORKPLACE FROM "
                       "IPI0.S_WMACHINES_TNV WHERE I_WORK=:I_WORKA_TNV"),
        {t});
    add(QStringLiteral("DataSourceCARDS"),
        QStringLiteral("SELECT I_WORK, I_WORKA, ATOM_QUANTITY FROM IPI0.S_WTECH_CARDS WHERE I_WORK = :I_WORK"), {i});
    add(QStringLiteral("DataSourceWCARD_TNV"),
        QStringLiteral("SELECT I_WORK, I_WORKA_TNV, UNIT_QUANTITY FROM IPI0.S_WTECH_CARDS_TNV WHERE I_WORK = :I_WORK"),
        {i});
    add(QStringLiteral("DatasourceS_MAT_LOOKUP"), materialLookup());
    add(QStringLiteral("DataSourceS_MATERIAL_USED"), materialsUsed());
    // Only the column is upper-cased, so the client has to send the pattern in upper case with its
    // own wildcards: %ABC% finds "xAbc", while under a case-sensitive comparison %Abc% finds
    // nothing.
    add(QStringLiteral("DataSourceMSEARCH"),
        QStringLiteral("SELECT M.I_MATERIAL, M.I_MATGROUP, M.N_MATERIAL, M.MARKA, M.GOST, M.ASORT, M.C_EDIZM FROM "
                       "IPI0.S_SKMTR M WHERE UPPER(N_MATERIAL) LIKE :MAT_PA ORDER BY 3"),
        {}, {QStringLiteral("MAT_PA")});
    // The first half gives one total row per work with I_WORKA 0, the second one row per card
    // line; sorting by 1, 2 puts the total above lines with positive codes. Lines of 0.5 times 2
    // and 0.25 times 4 give 60 each and a total of 120. The outer joins keep a work without a
    // card, with a Null total.
    add(QStringLiteral("DataSourceTIME"),
        QStringLiteral(
            "SELECT W.I_WORK, CAST(0 AS INTEGER) AS I_WORKA, W.CODES_REF, W.N_WORK, 0.0 as ATOM_QUANTITY, R.N_RAZ, "
            "SUM(A.UNIT_WORK_TIME * WT.ATOM_QUANTITY)  * 60 AS OP_WORK_TIME FROM IPI0.S_WORKS W LEFT OUTER JOIN "
            "IPI0.S_RAZ R ON (W.C_RAZ = R.C_RAZ) LEFT OUTER JOIN IPI0.S_WTECH_CARDS WT ON (W.I_WORK = WT.I_WORK) LEFT "
            "OUTER JOIN IPI0.S_WORK_ATOMS A ON (WT.I_WORKA = A.I_WORKA) WHERE W.I_WORK < 2000 GROUP BY W.I_WORK, "
            "W.CODES_REF, W.N_WORK, R.N_RAZ UNION ALL SELECT W.I_WORK, A.I_WORKA, '      ' || A.CODES_REF AS "
            "CODES_REF, '      ' || A.N_WORKA AS N_WORK, WT.ATOM_QUANTITY, R.N_RAZ, A.UNIT_WORK_TIME * "
            "WT.ATOM_QUANTITY  * 60 AS OP_WORK_TIME FROM IPI0.S_WORKS W, IPI0.S_WTECH_CARDS WT, IPI0.S_WORK_ATOMS A, "
            "IPI0.S_RAZ R WHERE W.I_WORK = WT.I_WORK AND WT.I_WORKA = A.I_WORKA AND A.C_RAZ = R.C_RAZ AND W.I_WORK < "
            "2000 ORDER BY 1, 2"));
    // Three levels: works, their elementary works, and the materials of those, marked by IS_MAT 1.
    // Column 7 is MAT_VOLUME, 0 on an elementary work's own row, so that row comes before its
    // materials with a positive volume; equal volumes go by name. A QUANTITY of 1.5 with
    // ATOM_QUANTITY 2 gives 3. The casts bring the branches' columns to common types, and the
    // leading spaces show the level.
    add(QStringLiteral("DataSourceMATERIALS"),
        QStringLiteral(
            "SELECT W.I_WORK, CAST(0 AS INTEGER) AS I_WORKA, CAST(W.CODES_REF AS VARCHAR(64)) AS CODES_REF, W.N_WORK, "
            "CAST(0.0 AS NUMERIC(7, 3)) AS ATOM_QUANTITY, R.N_RAZ, CAST(0.0 AS NUMERIC(7, 3)) AS MAT_VOLUME, 0 AS "
            "IS_MAT FROM IPI0.S_WORKS W, IPI0.S_RAZ R WHERE W.C_RAZ = R.C_RAZ  AND W.I_WORK < 2000 UNION ALL SELECT "
            "W.I_WORK, A.I_WORKA, CAST('     ' || A.CODES_REF AS VARCHAR(64)) AS CODES_REF, CAST('     ' || "
            "A.N_WORKA AS VARCHAR(128)) AS N_WORK, WT.ATOM_QUANTITY, R.N_RAZ, CAST(0.0 AS NUMERIC(7, 3)) AS "
            "MAT_VOLUME, 0 AS IS_MAT FROM IPI0.S_WORKS W, IPI0.S_WTECH_CARDS WT, IPI0.S_WORK_ATOMS A, IPI0.S_RAZ R "
            "WHERE W.I_WORK = WT.I_WORK AND WT.I_WORKA = A.I_WORKA AND A.C_RAZ = R.C_RAZ AND W.I_WORK < 2000 UNION "
            "ALL SELECT W.I_WORK, T.I_WORKA, CAST('         ' || CAST(V.I_MATERIAL AS CHAR(32)) AS VARCHAR(64)) AS "
            "CODES_REF, CAST('         ' || M.N_MATERIAL AS VARCHAR(128)) AS N_WORK, T.ATOM_QUANTITY, R.N_RAZ, "
            "V.QUANTITY*T.ATOM_QUANTITY AS MAT_VOLUME, 1 AS IS_MAT FROM IPI0.S_WORKS W, IPI0.S_WTECH_CARDS T, "
            "IPI0.S_WVOLUME V LEFT OUTER JOIN IPI0.S_RAZ R ON (V.C_RAZ = R.C_RAZ), IPI0.S_SKMTR M WHERE W.I_WORK = "
            "T.I_WORK AND T.I_WORKA = V.I_WORK AND M.I_MATERIAL = V.I_MATERIAL AND W.I_WORK < 2000 ORDER BY 1, 2, 7, "
            "4"));
}

// The body runs before providers_ is destroyed, so each provider leaves the registry while it
// still exists.
TDataModuleTCEditor::~TDataModuleTCEditor()
{
    for (auto& p : providers_)
        session_.providers().removeComponent(p->name());
}

QStringList TDataModuleTCEditor::providerNames() const
{
    QStringList out;
    for (const auto& p : providers_)
        out << p->name();
    return out;
}

void TDataModuleTCEditor::add(const QString& providerName, const QString& sql, const QStringList& integerParams,
                              const QStringList& textParams)
{
    std::unique_ptr<Query> q = session_.newQuery(providerName);
    q->setSql(sql);
    declareTextSizes(*q, providerName);
    // The types are fixed here, before any value arrives: integer for the key parameters, string
    // for the search pattern.
    for (const QString& p : integerParams)
        q->paramByName(p).setDataType(ftInteger);
    for (const QString& p : textParams)
        q->paramByName(p).setDataType(ftString);
    auto provider = std::make_unique<TDataSetProvider>(providerName);
    // The provider owns the query from here on and q is null, so all setup of the query has to
    // stand above this line.
    provider->setDataSet(std::move(q));
    provider->setExported(true);
    TableDataSession* session = &session_;
    // The status is read at every update, not once at creation, so a change of status during the
    // session counts at once. Status 19 is refused and 20 passes.
    provider->setOnUpdateData([session](TDataSetProvider& p, TClientDataSet&) {
        if (session->host().userStatusId() < kEditorStatus)
            throw EProviderError(textOf(ObjectText::NormsEditNotAllowed).arg(p.name()));
    });
    // Throws on every call, before the command runs. The name is captured by value because the
    // parameter is a reference that may be gone when the hook fires.
    provider->setBeforeExecute(
        [providerName](Query&) { throw EProviderError(textOf(ObjectText::NormsRunNoCommands).arg(providerName)); });
    // The registry is given the object itself. Moving the unique_ptr into the vector, or the
    // vector growing later, does not change that object's address.
    session_.providers().addComponent(*provider);
    providers_.push_back(std::move(provider));
}
