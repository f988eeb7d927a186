/*
 * Serves lists of structures, railways and enterprises valid at :CURR_DATE through read-only
 * providers. The constructor creates a query and a provider for each list, with one of two sets of
 * texts chosen by the locale, and registers the providers with the session. The structure lists
 * also answer data requests: dataRequest puts the client's input into the query's parameters and
 * returns the packed result. The object keeps both the queries and the providers, so it must live
 * as long as clients use them and end before the session.
 */
#include "structures/structure_lists.h"

#include "core/data/provider.h"
#include "core/data/provider_registry.h"
#include "core/data/table_data_session.h"
#include "platform/compress.h"
#include "platform/db/query.h"

namespace {

// The current structures with their kind and place: the station of PCHM, else the
// unit of another owner of SPCSTANP_KOD, else the operating unit.
QString structureList(const QString& condition)
{
    // `condition` must be empty or end with its own AND, since the date condition follows it
    // directly. A version counts from DATE_ND up to but not including DATE_KD, so on the day of a
    // change only the new one is listed. MIN(UP.NAME) keeps the innermost subquery to one value
    // when several units match.
    return QStringLiteral(
               "SELECT I_ZUVO.I_ZUVO, I_ZUVO.N_ZUVO, S_ZUVO.N_ZUVO AS ZUVO, I_ZUVO.KM, I_ZUVO.PKT AS PK, I_ZUVO.M, "
               "COALESCE((SELECT S.NAME FROM IC00.H_STAN S WHERE S.STAN_ID=I_ZUVO.PCHM AND S.DATE_ND <= :CURR_DATE "
               "AND S.DATE_KD > :CURR_DATE AND S.COR_TIP <> 'D'), COALESCE((SELECT UPO.NAME FROM IPI0.UP_OTHER UPO "
               "WHERE UPO.DOR_KOD = I_ZUVO.DOR_KOD AND UPO.UP_ID = I_ZUVO.SPCSTANP_KOD), (SELECT MIN(UP.NAME) FROM "
               "ICP0.H_UP UP WHERE UP.UP_ID = I_ZUVO.UP_ID AND UP.PRED_ID = I_ZUVO.PRED_ID AND UP.DOR_KOD = "
               "I_ZUVO.DOR_KOD AND UP.DATE_ND <= :CURR_DATE AND UP.DATE_KD > :CURR_DATE))) AS UP, I_ZUVO.PUT, "
               "I_ZUVO.T_PR, I_ZUVO.C_ZUVO, I_ZUVO.PRED_ID, I_ZUVO.H_I_ZUVO "
               "FROM IPI0.I_ZUVO I_ZUVO, IPI0.S_ZUVO S_ZUVO "
               "WHERE S_ZUVO.C_ZUVO = I_ZUVO.C_ZUVO AND S_ZUVO.DATE_ND <= :CURR_DATE AND S_ZUVO.DATE_KD > :CURR_DATE "
               "AND ") +
           condition +
           QStringLiteral(" I_ZUVO.DATE_ND <= :CURR_DATE AND I_ZUVO.DATE_KD > :CURR_DATE ORDER BY I_ZUVO.I_ZUVO");
}

// The enterprises subordinate to railway unit :DOR_KOD.
const QString kUnitEnterprises = QStringLiteral(
    "I_ZUVO.PRED_ID IN (SELECT SV.PRED_N_ID FROM IC00.H_VERTSV_MPS SV, IC00.H_PRED PR WHERE SV.PRED_V_ID = :DOR_KOD "
    "AND SV.PRED_N_ID = PR.PRED_ID AND PR.GR_ID=25 AND PR.VD_ID IN (802, 804) AND SV.DATE_ND <= :CURR_DATE AND "
    "SV.DATE_KD > :CURR_DATE AND PR.DATE_ND <= :CURR_DATE AND PR.DATE_KD > :CURR_DATE AND SV.COR_TIP <> 'D' AND "
    "PR.COR_TIP <> 'D') AND");

// ORDER BY 2 sorts by DOR_KOD itself, not by the caption that begins with it.
const QString kRailways = QStringLiteral(
    "SELECT DISTINCT CAST(I_ZUVO.DOR_KOD AS CHAR(2)) || ' ' || DOR.NAME AS NAME, I_ZUVO.DOR_KOD FROM IPI0.I_ZUVO "
    "I_ZUVO, IC00.DOR DOR WHERE I_ZUVO.DOR_KOD=DOR.DOR_KOD AND I_ZUVO.DATE_ND <= :CURR_DATE AND I_ZUVO.DATE_KD > "
    ":CURR_DATE ORDER BY 2");
// The unit's PRED_ID is returned as DOR_KOD, so this list has the same key column as kRailways.
// NOM is selected because the result is sorted by it under DISTINCT.
const QString kRailwayUnits = QStringLiteral(
    "SELECT DISTINCT PR.NAME, PR.PRED_ID AS DOR_KOD, PR.NOM FROM IC00.H_PRED PR, IPI0.I_ZUVO I WHERE PR.PRED_ID = "
    "I.OLD_PK AND PR.GR_ID=12 AND PR.COR_TIP <> 'D' AND PR.DATE_ND <= :CURR_DATE AND PR.DATE_KD > :CURR_DATE AND "
    "I.DATE_ND <= :CURR_DATE AND I.DATE_KD > :CURR_DATE ORDER BY 3");
// Sorting by columns 3 and 4 keeps the enterprises of one railway together, ordered by NOM.
const QString kEnterprises = QStringLiteral(
    "SELECT DISTINCT PRED.SNAME || ' ' || PRED.SNAME2 AS NAME, I_ZUVO.PRED_ID, I_ZUVO.DOR_KOD, PRED.NOM FROM "
    "IPI0.I_ZUVO I_ZUVO, IC00.H_PRED PRED WHERE I_ZUVO.PRED_ID=PRED.PRED_ID AND I_ZUVO.DATE_ND <= :CURR_DATE AND "
    "I_ZUVO.DATE_KD > :CURR_DATE AND PRED.COR_TIP <> 'D' AND PRED.DATE_ND <= :CURR_DATE AND PRED.DATE_KD > "
    ":CURR_DATE ORDER BY 3, 4");
// OLD_PK takes the place of DOR_KOD here and matches the key that kRailwayUnits returns, so
// enterprises can be tied to their unit.
const QString kEnterprisesOfUnits = QStringLiteral(
    "SELECT DISTINCT PRED.SNAME || ' ' || PRED.SNAME2 AS NAME, I_ZUVO.PRED_ID, I_ZUVO.OLD_PK AS DOR_KOD, PRED.NOM "
    "FROM IPI0.I_ZUVO I_ZUVO, IC01.PH_PRED PRED WHERE I_ZUVO.PRED_ID=PRED.PRED_ID AND I_ZUVO.DATE_ND <= :CURR_DATE "
    "AND I_ZUVO.DATE_KD > :CURR_DATE AND PRED.DATE_ND <= :CURR_DATE AND PRED.DATE_KD > :CURR_DATE ORDER BY 3, 4");

}  // namespace

StructureLists::StructureLists(TableDataSession& session, int locale) : s_(session)
{
    // Any locale other than 2 gets the lists by railway.
    const bool units = locale == 2;
    auto add = [this](const QString& queryName, const QString& providerName, const QString& sql, bool request) {
        std::unique_ptr<Query> q = s_.newQuery(queryName);
        q->setSql(sql);
        auto p = std::make_unique<TDataSetProvider>(providerName);
        // The provider gets a plain pointer; the query itself is kept in queries_.
        p->setDataSet(q.get());
        p->setOptions({poReadOnly, poIncFieldProps, poRetainServerOrder});
        p->setTag(-1);
        if (request)
            p->setOnDataRequest(&StructureLists::dataRequest);
        queries_.push_back(std::move(q));
        providers_.push_back(std::move(p));
    };
    add(QStringLiteral("QueryZuvoDIST"), QStringLiteral("QueryZuvoDISTProvider"),
        structureList(QStringLiteral("I_ZUVO.PRED_ID = :PRED_ID AND")), true);
    add(QStringLiteral("QueryNAPR"), QStringLiteral("DataSetNAPRProvider"),
        structureList(QStringLiteral("I_ZUVO.UP_ID = :UP_ID AND")), true);
    // Both variants keep the provider's name and the parameter :DOR_KOD, so a client makes the
    // same request in either locale.
    add(units ? QStringLiteral("QueryDOROG_KZ") : QStringLiteral("QueryDOROG"), QStringLiteral("DataSetDOROGProvider"),
        structureList(units ? kUnitEnterprises : QStringLiteral("I_ZUVO.DOR_KOD = :DOR_KOD AND")), true);
    // With no condition the query has no parameter but CURR_DATE, so the input of a request has no
    // effect.
    add(QStringLiteral("QueryALL"), QStringLiteral("DataSetALLProvider"), structureList(QString()), true);
    add(units ? QStringLiteral("QueryDORList_KZ") : QStringLiteral("QueryDOR_List"),
        QStringLiteral("QueryDOR_ListProvider"), units ? kRailwayUnits : kRailways, false);
    add(units ? QStringLiteral("QueryPREDList_KZ") : QStringLiteral("QueryPRED_List"),
        QStringLiteral("QueryPRED_ListProvider"), units ? kEnterprisesOfUnits : kEnterprises, false);
    for (auto& p : providers_)
        s_.providers().addComponent(*p);
}

StructureLists::~StructureLists()
{
    for (auto& p : providers_)
        s_.providers().removeComponent(p->name());
}

Variant StructureLists::dataRequest(TDataSetProvider& provider, const Variant& input)
{
    Query& q = static_cast<Query&>(*provider.dataSet());
    // Closed first, so that the new parameter values apply to a fresh run and not to a result
    // still open.
    q.close();
    for (int i = 0; i < q.paramCount(); ++i) {
        Param& p = q.params().at(i);
        // The input goes into every parameter but the date, which keeps its value: input 17 for
        // QueryZuvoDIST sets PRED_ID to 17.
        if (p.name().toUpper() != QLatin1String("CURR_DATE"))
            p.setValue(input);
    }
    // The packet is taken before the query closes, as it is built from the query's rows; the
    // client has to unpack the bytes it receives.
    const QByteArray packet = provider.data();
    q.close();
    return Variant::fromBytes(bzipPack(packet));
}
