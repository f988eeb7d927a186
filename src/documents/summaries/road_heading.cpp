#include "documents/summaries/road_heading.h"

#include "core/process/locale.h"
#include "modules/data_module.h"
#include "platform/db/query.h"
#include "xlsheet/xlcell.h"
#include "xlsheet/xlsheet.h"

QString FormerDistanceSql()
{
    return QStringLiteral(
        "SELECT DISTINCT PRED.PRED_ID, PRED.SNAME, PRED.NOM\n"
        "FROM TEMPO.IL_JULY IL, IPI0.I_ZUVO ZUVO, IC01.PH_PRED PRED\n"
        "WHERE ZUVO.I_ZUVO = IL.I_ZUVO AND ZUVO.H_I_ZUVO = IL.H_I_ZUVO AND ZUVO.OLD_PK = PRED.PRED_ID\n"
        "AND ZUVO.DATE_ND <= :CURR_DATE AND ZUVO.DATE_KD > :CURR_DATE\n"
        "AND PRED.DATE_ND <= :CURR_DATE AND PRED.DATE_KD > :CURR_DATE\n"
        "ORDER BY PRED.NOM");
}

QString FormerDistanceHeading(TDocDataModule& module)
{
    Query former(module.Database());
    module.HookQuery(former);
    QStringList lines{FormerDistanceSql()};
    module.PrepareSql(lines);
    former.setSql(lines);
    former.open();
    const QString first = former.eof() ? QString() : former.fieldByName(QStringLiteral("SNAME")).asString();
    former.next();
    return former.eof() ? first : QString::fromUtf8(kSecondDeploymentRailway);
}

QString GetDorName(TDocDataModule& module, Query& distances, int locale)
{
    QString text;
    if (locale == 2)
        text = FormerDistanceHeading(module);
    if (!distances.isActive())
        distances.open();
    distances.first();
    const QString name = distances.eof() ? QString() : distances.fieldByName(QStringLiteral("NAME")).asString();
    const QString road = distances.eof() ? QString() : distances.fieldByName(QStringLiteral("D_NAME")).asString();
    distances.next();
    if (distances.eof())
        text = name;
    else if (locale != 2)
        text = road + QStringLiteral(" ") + GetLocalizedString(ltUnitWord, locale);
    distances.first();
    return text;
}

void GetDorName(TDocDataModule& module, Query& distances, int locale, const std::vector<TXLSheet*>& sheets)
{
    const QString text = GetDorName(module, distances, locale);
    for (TXLSheet* sheet : sheets)
        WriteDorName(*sheet, text);
}

void WriteDorName(TXLSheet& sheet, const QString& text)
{
    TXLCell* cell = sheet.GetCell(1, 0);
    TXLLayout layout = cell->GetLayout();
    cell->SetWidth(4);
    cell->SetValue(Variant(text));
    layout.VertAlign = vaTop;
    cell->SetLayout(layout);
}
