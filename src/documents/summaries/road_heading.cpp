/*
 * Works out the road heading of a sheet and writes it into the top row. The vector form of
 * GetDorName makes the text once and hands it to WriteDorName for each sheet, while
 * FormerDistanceHeading supplies the locale 2 text that stands when there are several distances.
 */
#include "documents/summaries/road_heading.h"

#include "core/process/locale.h"
#include "modules/data_module.h"
#include "platform/db/query.h"
#include "xlsheet/xlcell.h"
#include "xlsheet/xlsheet.h"

QString FormerDistanceHeading(TDocDataModule& module)
{
    const std::unique_ptr<Query> former = module.QueryKTL_KZ();
    former->open();
    const QString first = former->eof() ? QString() : former->fieldByName(QStringLiteral("SNAME")).asString();
    // Stepping past the first row tells one from several: at the end by now means at most one
    // former distance.
    former->next();
    return former->eof() ? first : QString::fromUtf8(kSecondDeploymentRailway);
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
    // A single distance replaces whatever locale 2 put into the text.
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
    // Only the vertical alignment changes; the rest is written back.
    layout.VertAlign = vaTop;
    cell->SetLayout(layout);
}
