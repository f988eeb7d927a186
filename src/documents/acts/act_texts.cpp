/*
 * Supplies the Russian wording of the act and its reports, looked up by ActText value or by a
 * party, category or month number. The tables are constant, and lookups change nothing. Numbers
 * outside 1 to 3 give a null string instead of an error, so a caller that passes one prints
 * nothing.
 */
#include "documents/acts/act_texts.h"

#include <array>

namespace {

// Entries follow the order of ActText, so a new text goes into both at the same place. Leading and
// trailing spaces belong to the texts: pieces such as Across or Metres are meant to be joined to
// values, and trimming them would run words together.
constexpr TextEntry<ActText> kTexts[] = {
    {ActText::DocName, "Акт осмотра"},
    {ActText::Title, "АКТ"},
    {ActText::Subtitle, "осмотра искусственных сооружений "},
    {ActText::Commission, "Комиссия в составе председателя: %1, членов: %2"},
    {ActText::InspectedIn, "составила настоящий Акт в том, что при осмотре состояния искусственных сооружений и "
                           "подходов к ним, проведенном в период "},
    {ActText::Period, "c %1 по %2, выявлены и подлежат устранению %3 следующие дефекты:"},
    {ActText::ReportTitle, "ОТЧЕТ"},
    {ActText::ReportSubtitle, "об устранении дефектов искусственных сооружений "},
    {ActText::ReportPeriod, "за период с %1 по %2"},
    {ActText::NoDefects, "Дефектов не обнаружено"},
    {ActText::NoEliminated, "Нет устраненных дефектов"},
    {ActText::NoBridges, "Среди выбранных сооружений нет мостов: отчет об осмотре составляется только для мостов и "
                         "путепроводов."},
    {ActText::BridgeBrigadePhrase, " мостовой бригадой "},
    {ActText::TrackBrigadePhrase, " путевой бригадой "},
    {ActText::SpecialOrgPhrase, " специализированной организацией "},
    {ActText::HeadNumber, "№ п/п"},
    {ActText::HeadStructure, " Сооружение и дефекты, выявленные при периодическом осмотре сооружений и в процессе "
                             "последующего надзора за ними; рекомендуемые ремонтные работы для их устранения"},
    {ActText::HeadCategory, "Категория дефекта"},
    {ActText::HeadDegree, "Степень развития дефекта / Объём ремонтной работы"},
    {ActText::HeadDates, "Дефект устранить до (дата) / дефект устранен (дата)"},
    {ActText::HeadScores, "Балл (показатель качества) по состоянию / содержанию"},
    {ActText::HeadSignature, "Подпись лица, ответственного за устранение дефекта"},
    {ActText::Across, " ч/з "},
    {ActText::Km, " км, пк"},
    {ActText::Picket, ", "},
    {ActText::Metres, " м; путь "},
    {ActText::Scheme, "         "},
    {ActText::ByScheme, " - по схеме "},
    {ActText::FullLength, " - полная длина "},
    {ActText::SchemeLength, ", полная длина "},
    {ActText::Track, ", путь "},
    {ActText::Averages, "Средняя балльная оценка Ксост / Кcод:"},
    {ActText::Quality, "Показатели качества по сост. / сод.:"},
    {ActText::OfThem, ", из них:"},
    {ActText::RepairPrefix, "Ремонт: "},
    {ActText::Code, "(код "},
    {ActText::WithoutParameters, "Без параметров"},
    {ActText::Main, "главный"},
};
// Stops the build when the table and the enumeration disagree, which would otherwise show up as a
// wrong text in a document.
static_assert(textTableInOrder(kTexts));

}  // namespace

// ModuleText has a textOf of its own; the type of the argument selects the table.
QString textOf(ActText name)
{
    // Placeholders such as %1 come back unfilled, and the caller supplies the values with arg.
    return textFrom(kTexts, name);
}

// The numbering is that of ActTotalsSql, so one number selects both the rows and their caption.
// Unlike that query, which takes an unknown number as the bridge brigade, this gives no caption
// for it.
QString BrigadeTotalsCaption(int party)
{
    static const char* const kCaptions[3] = {"Всего дефектов, устраняемых мостовой бригадой",
                                             "Всего дефектов, устраняемых путевой бригадой",
                                             "Всего дефектов, устраняемых спец. организациями"};
    // The range is tested before the index is formed: party 3 reads element 2, and party 0 would
    // read before the array.
    return party >= 1 && party <= 3 ? QString::fromUtf8(kCaptions[party - 1]) : QString();
}

QString CategoryWord(int category)
{
    // The words are in the genitive, to follow a noun, as in "дефектов первой категории".
    static const char* const kWords[3] = {"первой категории", "второй категории", "третьей категории"};
    return category >= 1 && category <= 3 ? QString::fromUtf8(kWords[category - 1]) : QString();
}

// The index starts at zero, so May, month 5, is element 4.
const std::array<QString, 12>& ActMonthNames()
{
    // The second as the act has always written it, with a capital letter.
    static const std::array<QString, 12> kNames = {
        QStringLiteral("января"),   QStringLiteral("Февраля"), QStringLiteral("марта"),  QStringLiteral("апреля"),
        QStringLiteral("мая"),      QStringLiteral("июня"),    QStringLiteral("июля"),   QStringLiteral("августа"),
        QStringLiteral("сентября"), QStringLiteral("октября"), QStringLiteral("ноября"), QStringLiteral("декабря")};
    // The reference stays valid after the call because the array is static; it is filled once, on
    // first use, even when several threads ask at the same time.
    return kNames;
}
