/*
 * Holds the Russian messages of the report and picture code in one constant table and looks them
 * up by ReportText.
 */
#include "passport/report/texts.h"

namespace {

// Callers fill %1 and %2 with arg() in that order: PictureTimedOut takes the format, then the
// milliseconds.
constexpr TextEntry<ReportText> kTexts[] = {
    {ReportText::BadPageFile, "Файл страниц отчета поврежден"},
    {ReportText::BandTooTall, "Полоса %1 не помещается на странице отчета"},
    {ReportText::DamagedPicture, "Рисунок в формате %1 поврежден"},
    {ReportText::PictureTooLarge, "Рисунок размером %1 x %2 точек больше допустимого"},
    {ReportText::UnsupportedPicture, "Рисунки в формате %1 не поддерживаются: показан рисунок-заменитель"},
    {ReportText::StoredPictureTooLarge, "Рисунок размером %1 байт больше допустимого (%2 байт)"},
    {ReportText::DamagedWrapper, "Сжатый рисунок не распаковывается: %1"},
    {ReportText::PictureTimedOut, "Рисунок в формате %1 не прочитан за отведенное время (%2 мс)"},
};
// Checked while compiling; keep the entries in the enum's order.
static_assert(textTableInOrder(kTexts));

}  // namespace

QString textOf(ReportText name)
{
    return textFrom(kTexts, name);
}
