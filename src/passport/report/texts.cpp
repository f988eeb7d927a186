#include "passport/report/texts.h"

namespace {

constexpr TextEntry<ReportText> kTexts[] = {
    {ReportText::BadPageFile, "Файл страниц отчета поврежден"},
    {ReportText::BandTooTall, "Полоса %1 не помещается на странице отчета"},
};
static_assert(textTableInOrder(kTexts));

}  // namespace

QString textOf(ReportText name)
{
    return textFrom(kTexts, name);
}
