/*
 * Builds two catalogues of span types as sets of named providers, each over one query or table. A
 * derived constructor hands its writable tables to the base class and then adds its data sets;
 * these all pass through addProvider, so they share the same options, edit check and refusal of
 * commands. The query texts are put together from two join helpers that derive column names from
 * the alias. The catalogue owns the providers and the session only has them registered, so the
 * session must outlive the catalogue, whose destructor takes them out again by name.
 */
#include "structures/span_catalogues.h"

#include "core/data/provider.h"
#include "core/data/table_data_session.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "structures/texts.h"

namespace {

// A dictionary class of IC00.H_DIC_OBJECTS as a table of (C_<X>, N_<X>). The
// catalogues read every period of a class (no validity filter).
QString dictionary(int classId, const QString& alias)
{
    // The column names come from the alias without its first two characters, so the alias must
    // start with a prefix such as "S_". For class 1437 and S_R_RN the result is a subquery with
    // the columns C_R_RN and N_R_RN, named S_R_RN.
    return QStringLiteral(
               "(SELECT OBJECT_KOD AS C_%2, OBJECT_NAME AS N_%2 FROM IC00.H_DIC_OBJECTS WHERE CLASS_ID = %1) "
               "AS %3")
        .arg(classId)
        .arg(alias.mid(2), alias);
}

// LEFT OUTER JOIN of a dictionary class on the code column of the catalogue.
QString joinDictionary(const QString& owner, int classId, const QString& alias, const QString& column = QString())
{
    // `column` changes only the owner's side of the condition, for a catalogue whose code column
    // is named differently: S_MT_PS with C_MAT gives ON (KGPS.C_MAT = S_MT_PS.C_MT_PS). The outer
    // join keeps a span whose code has no dictionary entry, with NULL as the name; a code found in
    // several rows of the class repeats the span.
    const QString code = QStringLiteral("C_") + alias.mid(2);
    return QStringLiteral(" LEFT OUTER JOIN ") + dictionary(classId, alias) + QStringLiteral(" ON (") + owner + u'.' +
           (column.isEmpty() ? code : column) + QStringLiteral(" = ") + alias + u'.' + code + u')';
}

// LEFT OUTER JOIN of a classifier table IPI0.S_<X> on C_<X>.
QString joinClassifier(const QString& owner, const QString& alias)
{
    // The alias is also the table's name here, and both sides use the same code column: KGPS and
    // S_TYPPRO give ON (KGPS.C_TYPPRO = S_TYPPRO.C_TYPPRO). A table whose code column does not
    // follow this pattern cannot be joined this way.
    const QString code = QStringLiteral("C_") + alias.mid(2);
    return QStringLiteral(" LEFT OUTER JOIN IPI0.") + alias + u' ' + alias + QStringLiteral(" ON (") + owner + u'.' +
           code + QStringLiteral(" = ") + alias + u'.' + code + u')';
}

}  // namespace

// ---------------------------------------------------------------------------------

SpanCatalogue::SpanCatalogue(TableDataSession& session, QStringList tables)
    : session_(session), tables_(std::move(tables))
{
}

SpanCatalogue::~SpanCatalogue()
{
    // This runs before providers_ is destroyed, so the session is not left with an entry for a
    // provider that is gone.
    for (auto& p : providers_)
        session_.providers().removeComponent(p->name());
}

TDataSetProvider* SpanCatalogue::provider(const QString& name) const
{
    // Only this catalogue's own providers are searched, without regard to case: "p_find" finds
    // P_Find. The pointer stays owned by the catalogue and is valid as long as the catalogue is.
    for (const auto& p : providers_)
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

QStringList SpanCatalogue::providerNames() const
{
    QStringList out;
    for (const auto& p : providers_)
        out << p->name();
    return out;
}

TDataSetProvider& SpanCatalogue::addProvider(const QString& providerName, std::unique_ptr<DataSet> dataSet)
{
    auto p = std::make_unique<TDataSetProvider>(providerName);
    p->setDataSet(std::move(dataSet));
    // Client command texts let a client put its own SELECT in place of the query, which is why the
    // two handlers below check edits and refuse commands for every provider.
    p->setOptions({poIncFieldProps, poAllowCommandText});
    p->setExported(true);
    // Capturing `this` holds because a catalogue cannot be copied and owns the provider that keeps
    // the handler. An exception from checkEdit refuses the update.
    p->setOnUpdateData([this](TDataSetProvider& prov, TClientDataSet&) { checkEdit(prov); });
    // The name is captured by value, since the parameter is a reference that has ended by the time
    // the handler runs.
    p->setBeforeExecute([providerName](Query&) {
        throw EProviderError(textOf(StructText::CatalogueRunsNoCommands).arg(providerName));
    });
    // The provider is registered by reference before it moves into the vector; moving the
    // unique_ptr, or a later growth of the vector, leaves the provider itself at the same address.
    session_.providers().addComponent(*p);
    providers_.push_back(std::move(p));
    return *providers_.back();
}

DataSet& SpanCatalogue::addQuery(const QString& providerName, const QString& queryName, const QString& sql)
{
    // The provider takes over the query; the returned reference lets the constructors set
    // parameter types and handlers afterwards. They may cast it to Query because this method
    // creates nothing else.
    std::unique_ptr<Query> q = session_.newQuery(queryName);
    q->setSql(sql);
    return *addProvider(providerName, std::move(q)).dataSet();
}

DataSet& SpanCatalogue::addTable(const QString& providerName, const QString& tableName, const QString& table)
{
    auto t = std::make_unique<Table>(session_.database());
    t->setName(tableName);
    t->setTableName(table);
    t->setEnableBCD(false);
    return *addProvider(providerName, std::move(t)).dataSet();
}

void SpanCatalogue::checkEdit(TDataSetProvider& provider) const
{
    // Status 30 passes and 29 does not. The status is checked before the table, so a user without
    // the right gets the same refusal whatever the provider would write to.
    if (session_.host().userStatusId() < kEditorStatus)
        throw EProviderError(textOf(StructText::CatalogueEditNotAllowed).arg(provider.name()));
    // A client's own SELECT may read another table: the catalogue's provider still
    // writes only to the catalogue.
    const QString table = provider.updateTableName();
    // The whole name is compared, schema included and case ignored: "ipi0.kgps" passes, while
    // "KGPS" alone or an empty name is refused.
    if (!tables_.contains(table, Qt::CaseInsensitive))
        throw EProviderError(textOf(StructText::CatalogueOtherTable).arg(provider.name(), table));
}

// ---------------------------------------------------------------------------------

TKAT_GB::TKAT_GB(TableDataSession& session) : SpanCatalogue(session, {QStringLiteral("IPI0.KGPS")})
{
    // The owner name given to the joins must be the alias used in the FROM clause of each query
    // below.
    const QString k = QStringLiteral("KGPS");
    // L_P > 0 leaves out types whose length is zero, negative or NULL. The norm's code is read
    // from the dictionary side, so it is NULL when the catalogue's code has no entry there.
    addQuery(QStringLiteral("P1_1"), QStringLiteral("Q1"),
             QStringLiteral("SELECT KGPS.KOD_PS, KGPS.L_P, KGPS.C_MAT, KGPS.C_TYPPRO, S_R_RN.C_R_RN, S_R_RN.N_R_RN, "
                            "S_TYPPRO.N_TYPPRO FROM IPI0.KGPS KGPS") +
                 joinDictionary(k, 1437, QStringLiteral("S_R_RN")) + joinClassifier(k, QStringLiteral("S_TYPPRO")) +
                 QStringLiteral(" WHERE KGPS.L_P > 0 ORDER BY S_R_RN.C_R_RN"));

    // One type: its row, then code and name of each classifier (codes the row has
    // itself come again with "_1", as the platform named a repeated column).
    DataSet& q2 = addQuery(
        QStringLiteral("P2_2"), QStringLiteral("Q2"),
        QStringLiteral("SELECT KGPS.*, S_SISTPS.C_SISTPS AS C_SISTPS_1, S_SISTPS.N_SISTPS, S_NESK.C_NESK AS C_NESK_1, "
                       "S_NESK.N_NESK, S_R_RN.N_R_RN, S_R_NAGR.N_R_NAGR, S_TYPPRO.C_TYPPRO AS C_TYPPRO_1, "
                       "S_TYPPRO.N_TYPPRO, S_TYPPRO.I_TYPPRO, S_TYPPRO.AVTOR, S_TYPPRO.G_TYPPRO, "
                       "S_TYPVO.C_TYPVO AS C_TYPVO_1, S_TYPVO.N_TYPVO, S_U_EZD.C_U_EZD AS C_U_EZD_1, "
                       "S_U_EZD.N_U_EZD, S_MT_PS.C_MT_PS, S_MT_PS.N_MT_PS, S_POKPS.C_POKPS AS C_POKPS_1, "
                       "S_POKPS.N_POKPS, S_TYPKO.C_TYPKO AS C_TYPKO_1, S_TYPKO.N_TYPKO FROM IPI0.KGPS KGPS") +
            joinDictionary(k, 1450, QStringLiteral("S_TYPKO")) + joinDictionary(k, 1437, QStringLiteral("S_R_RN")) +
            joinDictionary(k, 1436, QStringLiteral("S_R_NAGR")) + joinClassifier(k, QStringLiteral("S_TYPPRO")) +
            joinClassifier(k, QStringLiteral("S_U_EZD")) +
            joinDictionary(k, 1420, QStringLiteral("S_MT_PS"), QStringLiteral("C_MAT")) +
            joinDictionary(k, 1452, QStringLiteral("S_TYPVO")) + joinClassifier(k, QStringLiteral("S_SISTPS")) +
            joinDictionary(k, 1429, QStringLiteral("S_NESK")) + joinClassifier(k, QStringLiteral("S_POKPS")) +
            QStringLiteral(" WHERE KOD_PS = :KOD_PS"));
    // The type code is text, so the parameter is declared as a string before any value is set.
    static_cast<Query&>(q2).paramByName(QStringLiteral("KOD_PS")).setDataType(ftString);

    // DISTINCT reduces the catalogue to one row for each pair of code and name. The code is taken
    // from KGPS, so a norm in use but absent from the dictionary is still listed, with a NULL
    // name.
    addQuery(QStringLiteral("P_RNORM"), QStringLiteral("Q_RNORM"),
             QStringLiteral("SELECT DISTINCT KGPS.C_R_RN, S_R_RN.N_R_RN FROM IPI0.KGPS KGPS") +
                 joinDictionary(k, 1437, QStringLiteral("S_R_RN")) + QStringLiteral(" ORDER BY S_R_RN.N_R_RN"));
    // ORDER BY 2 means the second selected column, N_TYPPRO; inserting a column before it would
    // change the order of the list.
    addQuery(QStringLiteral("P_PR"), QStringLiteral("Q_PR"),
             QStringLiteral("SELECT DISTINCT KGPS.C_TYPPRO, S_TYPPRO.N_TYPPRO, S_TYPPRO.I_TYPPRO, S_TYPPRO.AVTOR, "
                            "S_TYPPRO.G_TYPPRO FROM IPI0.KGPS KGPS") +
                 joinClassifier(k, QStringLiteral("S_TYPPRO")) + QStringLiteral(" ORDER BY 2"));
}

// ---------------------------------------------------------------------------------

TKAT_MET::TKAT_MET(TableDataSession& session)
    : SpanCatalogue(session, {QStringLiteral("IPI0.S_MPSPH"), QStringLiteral("IPI0.KATPS")})
{
    // The joins need the alias MPSPH, not the table name S_MPSPH: S_TR gives ON (MPSPH.C_TR =
    // S_TR.C_TR).
    const QString m = QStringLiteral("MPSPH");
    // This provider is the reason for the second table in the constructor's list: without
    // IPI0.KATPS there, checkEdit would refuse its edits.
    addTable(QStringLiteral("P_KATPS"), QStringLiteral("T_KATPS"), QStringLiteral("IPI0.KATPS"));

    // Unlike P1_1 this list has no condition on the length, so it returns all rows of the table,
    // the shortest LR first and then by norm code.
    addQuery(QStringLiteral("P1"), QStringLiteral("Q1"),
             QStringLiteral("SELECT MPSPH.KOD_PS, MPSPH.LR, S_R_RN.C_R_RN, S_R_RN.N_R_RN, S_R_NAGR.C_R_NAGR, "
                            "S_R_NAGR.N_R_NAGR, S_U_EZD.N_U_EZD FROM IPI0.S_MPSPH MPSPH") +
                 joinDictionary(m, 1437, QStringLiteral("S_R_RN")) +
                 joinDictionary(m, 1436, QStringLiteral("S_R_NAGR")) + joinClassifier(m, QStringLiteral("S_U_EZD")) +
                 QStringLiteral(" ORDER BY MPSPH.LR, S_R_RN.C_R_RN"));

    // Classifier codes are read from the joined side only, so no column name repeats and none
    // needs the "_1" of P2_2; a code without an entry comes back as NULL. S_ZS and S_MS read the
    // same class 1427 under two aliases because a row holds two separate codes, C_ZS and C_MS. For
    // the walkways, OBJECT_KOD*(-1) + 2 turns 1 into 1 and 2 into 0, the values C_PCH is compared
    // with.
    DataSet& q2 = addQuery(
        QStringLiteral("P2"), QStringLiteral("Q2"),
        QStringLiteral(
            "SELECT MPSPH.KOD, MPSPH.KOD_PS, MPSPH.LR, MPSPH.LP, MPSPH.NP, MPSPH.DPK, MPSPH.DPS, MPSPH.HO, MPSPH.HS, "
            "MPSPH.BF, MPSPH.BB, MPSPH.HB, MPSPH.HP, MPSPH.VES, MPSPH.C_TR, MPSPH.LSXEMA_PS, MPSPH.H_STR_OP, "
            "MPSPH.H_STR_PR, MPSPH.PRIM, MPSPH.DATE_ND, MPSPH.DATE_KD, S_TR.N_TR, S_R_RN.C_R_RN, S_R_RN.N_R_RN, "
            "S_R_NAGR.C_R_NAGR, S_R_NAGR.N_R_NAGR, S_TYPPRO.C_TYPPRO, S_TYPPRO.N_TYPPRO, S_TYPPRO.I_TYPPRO, "
            "S_TYPPRO.AVTOR, S_TYPPRO.G_TYPPRO, S_U_EZD.C_U_EZD, S_U_EZD.N_U_EZD, S_MET.C_MET, S_MET.N_MET, "
            "S_ZS.C_ZS, S_ZS.N_ZS, S_MS.C_MS, S_MS.N_MS, S_RAZ.C_RAZ, S_RAZ.N_RAZ, S_SISTPS.C_SISTPS, "
            "S_SISTPS.N_SISTPS, S_NESK.C_NESK, S_NESK.N_NESK, S_PCH.C_PCH, S_PCH.N_PCH, S_POES.C_POES, "
            "S_POES.N_POES FROM IPI0.S_MPSPH MPSPH") +
            joinClassifier(m, QStringLiteral("S_TR")) + joinDictionary(m, 1437, QStringLiteral("S_R_RN")) +
            joinDictionary(m, 1436, QStringLiteral("S_R_NAGR")) + joinClassifier(m, QStringLiteral("S_TYPPRO")) +
            joinClassifier(m, QStringLiteral("S_U_EZD")) + joinDictionary(m, 1426, QStringLiteral("S_MET")) +
            joinDictionary(m, 1427, QStringLiteral("S_ZS")) + joinDictionary(m, 1427, QStringLiteral("S_MS")) +
            joinClassifier(m, QStringLiteral("S_RAZ")) + joinClassifier(m, QStringLiteral("S_SISTPS")) +
            joinDictionary(m, 1429, QStringLiteral("S_NESK")) +
            // Walkways: yes and no of class -1, read as 1 and 0.
            QStringLiteral(" LEFT OUTER JOIN (SELECT OBJECT_KOD*(-1) + 2 AS C_PCH, OBJECT_NAME AS N_PCH FROM "
                           "IC00.H_DIC_OBJECTS WHERE CLASS_ID = -1) AS S_PCH ON (MPSPH.C_PCH = S_PCH.C_PCH)") +
            joinDictionary(m, 1432, QStringLiteral("S_POES")) + QStringLiteral(" WHERE MPSPH.KOD_PS = :KOD_PS"));
    static_cast<Query&>(q2).paramByName(QStringLiteral("KOD_PS")).setDataType(ftString);

    // This and the next two lists start from the catalogue, so they offer the values that spans
    // really have, not the whole dictionary. The sort column is also selected, as SELECT DISTINCT
    // requires.
    addQuery(QStringLiteral("P_NA"), QStringLiteral("Q_NA"),
             QStringLiteral("SELECT DISTINCT MPSPH.C_R_NAGR, S_R_NAGR.N_R_NAGR FROM IPI0.S_MPSPH MPSPH") +
                 joinDictionary(m, 1436, QStringLiteral("S_R_NAGR")) + QStringLiteral(" ORDER BY S_R_NAGR.N_R_NAGR"));
    addQuery(QStringLiteral("P_YE"), QStringLiteral("Q_YE"),
             QStringLiteral("SELECT DISTINCT MPSPH.C_U_EZD, S_U_EZD.N_U_EZD FROM IPI0.S_MPSPH MPSPH") +
                 joinClassifier(m, QStringLiteral("S_U_EZD")) + QStringLiteral(" ORDER BY S_U_EZD.N_U_EZD"));
    addQuery(QStringLiteral("P_NO"), QStringLiteral("Q_NO"),
             QStringLiteral("SELECT DISTINCT MPSPH.C_R_RN, S_R_RN.N_R_RN FROM IPI0.S_MPSPH MPSPH") +
                 joinDictionary(m, 1437, QStringLiteral("S_R_RN")) + QStringLiteral(" ORDER BY S_R_RN.N_R_RN"));
    // The dictionary subquery stands alone in FROM here, so a load is found even when no span in
    // the catalogue uses it.
    DataSet& bmp =
        addQuery(QStringLiteral("P_BMP"), QStringLiteral("Q_BMP"),
                 QStringLiteral("SELECT C_R_NAGR, N_R_NAGR FROM ") + dictionary(1436, QStringLiteral("S_R_NAGR")) +
                     QStringLiteral(" WHERE  C_R_NAGR=:C_R_NAGR"));
    // This code is a number, unlike the text code KOD_PS.
    static_cast<Query&>(bmp).paramByName(QStringLiteral("C_R_NAGR")).setDataType(ftInteger);

    // DISTINCT is needed because the join with I_PS yields one row per span: a structure with
    // three spans of the type is listed once. Both structure tables have a column N_ZUVO, so the
    // kind's name is returned as ZUVO.
    DataSet& find = addQuery(
        QStringLiteral("P_Find"), QStringLiteral("QueryFind"),
        QStringLiteral("SELECT DISTINCT ZUVO.N_ZUVO, S_ZUVO.N_ZUVO AS ZUVO, ZUVO.KM, ZUVO.PKT, ZUVO.M, ZUVO.I_ZUVO "
                       "FROM IPI0.I_ZUVO ZUVO, IPI0.S_ZUVO S_ZUVO, IPI0.I_PS PS WHERE S_ZUVO.C_ZUVO=ZUVO.C_ZUVO AND "
                       "ZUVO.I_ZUVO=PS.I_ZUVO AND PS.KOD_PS=:KOD_PS"));
    static_cast<Query&>(find).paramByName(QStringLiteral("KOD_PS")).setDataType(ftString);
    // The captions of its persistent fields travel with the field properties.
    find.setAfterOpen([](DataSet& ds) {
        // The labels are set after each opening, when the fields exist. A client's own SELECT may
        // lack some of these columns; findField then gives nothing and the caption is skipped.
        const std::pair<const char*, const char*> captions[] = {
            {"N_ZUVO", "№ "}, {"ZUVO", "Тип сооружения"}, {"KM", "КМ"}, {"PKT", "ПК"},
            {"M", "М"},       {"I_ZUVO", "Код ЗУВО"},
        };
        for (const auto& [name, caption] : captions)
            if (Field* f = ds.findField(QString::fromLatin1(name)))
                f->setDisplayLabel(QString::fromUtf8(caption));
    });
}
