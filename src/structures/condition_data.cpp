#include "structures/condition_data.h"

#include "core/data/provider.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "structures/selections.h"

namespace {

// G_KAT: the reliability row's category, "I" read as "II" when a current span carries
// a load class above 30; "-" for a structure without current spans. The span's dates
// are a condition of the join: a structure whose spans are all past still has its row.
const QString kQueryOts = QStringLiteral(
    "SELECT Z.I_ZUVO, Z.N_ZUVO, Z.KM, Z.M, Z.PKT, S.N_ZUVO AS N_ZUVO_1, A.B_POS, A.D_TIME, "
    "CASE WHEN MAX(PS.C_R_NAGR) > 30 THEN CASE WHEN A.G_KAT = 'I' THEN 'II' ELSE A.G_KAT END "
    "WHEN MAX(PS.C_R_NAGR) IS NULL THEN '-' ELSE A.G_KAT END AS G_KAT, "
    "A.R_OTS, B.B_OTS, B.D_OTS, B.G_OTS, B.R_OTS AS R_OTS_1 "
    "FROM TEMPO.IL_JULY IL, IPI0.S_ZUVO S, IPI0.I_ZUVO_ABS A, IPI0.I_ZUVO_BAL B, IPI0.I_ZUVO Z "
    "LEFT OUTER JOIN IPI0.I_PS PS ON PS.I_ZUVO = Z.I_ZUVO AND PS.H_I_ZUVO = Z.H_I_ZUVO "
    "AND PS.DATE_ND < :CURR_DATE AND PS.DATE_KD > :CURR_DATE "
    "WHERE Z.I_ZUVO = IL.I_ZUVO AND Z.H_I_ZUVO = IL.H_I_ZUVO AND S.C_ZUVO = Z.C_ZUVO "
    "AND S.DATE_ND <= :CURR_DATE AND S.DATE_KD > :CURR_DATE "
    "AND A.I_ZUVO = Z.I_ZUVO AND A.H_I_ZUVO = Z.H_I_ZUVO AND A.DATE_ND < :CURR_DATE AND A.DATE_KD > :CURR_DATE "
    "AND B.I_ZUVO = Z.I_ZUVO AND B.H_I_ZUVO = Z.H_I_ZUVO AND B.DATE_ND < :CURR_DATE AND B.DATE_KD > :CURR_DATE "
    "GROUP BY Z.I_ZUVO, Z.N_ZUVO, Z.KM, Z.M, Z.PKT, S.N_ZUVO, A.B_POS, A.D_TIME, A.G_KAT, A.R_OTS, B.B_OTS, "
    "B.D_OTS, B.G_OTS, B.R_OTS "
    // The number padded with zeros to seven characters is the sort key, not a field.
    "ORDER BY SUBSTR(('0000000' || Z.N_ZUVO), 7+LENGTH(Z.N_ZUVO)-6, 7)");

struct FieldLook {
    const char* name;
    const char* label;
    const char* format;
};

// The labels and formats of the packet's fields.
const FieldLook kFields[] = {
    {"I_ZUVO", "Код ЗУВО", ""},
    {"N_ZUVO", "№", ""},
    {"KM", "Км", ""},
    {"M", "м", ""},
    {"PKT", "ПК", ""},
    {"N_ZUVO_1", "Тип сооружения", ""},
    {"B_POS", "Вероятность безотказной работы", "0.00000"},
    {"D_TIME", "Остаточный срок службы", "##0.0"},
    {"G_KAT", "Категория по грузоподъемности", ""},
    {"R_OTS", "Стоимость ремонта", "#####0.000"},
};

}  // namespace

Variant GetOTSInformation(const DocumentContext& context, const Variant& zuvo, QString& lastSql)
{
    TemporarySelection selection(context);
    TDocDataModule module(context);
    Query q(module.Database());
    q.setName(QStringLiteral("QueryOTS"));
    q.setEnableBCD(false);
    module.HookQuery(q);
    struct Close {
        Query& q;
        TDocDataModule& m;
        QString& last;
        ~Close()
        {
            q.close();
            last = m.LastSqlInfo;
        }
    } close{q, module, lastSql};
    selection.fill(zuvo);
    QStringList sql{kQueryOts};
    selection.prepare(sql);
    q.setSql(sql);
    q.setAfterOpen([](DataSet& ds) {
        for (const FieldLook& f : kFields)
            if (Field* field = ds.findField(QString::fromLatin1(f.name))) {
                field->setDisplayLabel(QString::fromUtf8(f.label));
                field->setDisplayFormat(QString::fromLatin1(f.format));
            }
    });
    TDataSetProvider provider(QStringLiteral("QueryOTSProvider"));
    provider.setDataSet(&q);
    provider.setOptions({poIncFieldProps});
    q.open();
    return Variant::fromBytes(provider.data());
}
