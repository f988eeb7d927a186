/*
 * Holds the Russian wording of two documents, the weak-structures statement with its list and the
 * plan of recommended works, and hands it out as QString. Texts with a name sit in one table per
 * enum, and the overload of textOf picks the table by the type of the name it is given. Group
 * titles sit in plain arrays instead, reached by a group number from 1 to 10. Everything here is
 * constant, so lookups share no changing state and may come in any order.
 */
#include "documents/weak/weak_texts.h"

namespace {

// Entries follow the order of the WeakText enumerators, so a new text goes at the same place in
// both. Spaces, commas and line breaks at the ends of an entry belong to it, because callers join
// the pieces: RecordFailed ends where the SQL text is to follow, and SystemMessage begins with the
// semicolon that closes it.
constexpr TextEntry<WeakText> kTexts[] = {
    {WeakText::StatementDocName, "Слабые и дефектные сооружения"},
    {WeakText::ListDocName, "Список слабых и дефектных ЗУВО"},
    {WeakText::Title, "Слабые и дефектные сооружения по состоянию на %1 г."},
    {WeakText::Instruction, "согласно инструкции ЦП 628 1998 года"},
    {WeakText::Division, "ПЧ"},
    {WeakText::DivisionPrefix, "ПЧ-"},
    {WeakText::ByGroups, "По группам"},
    {WeakText::Total, "Всего"},
    {WeakText::Weak, "Слабые"},
    {WeakText::Defective, "Дефектные"},
    {WeakText::Section, ", участок: "},
    {WeakText::Km, " км, пк"},
    {WeakText::Picket, "м, пути: "},
    {WeakText::Tracks, ", "},
    {WeakText::RecordFailed, "Ошибка при формировании описания причин для ведомости СиДС.\r\nТекст SQL: "},
    {WeakText::SystemMessage, ";\r\nСистемное сообщение:\r\n"},
    {WeakText::ResultsTableUnavailable, "Таблица слабых и дефектных сооружений недоступна: %1"},
};
// Turns an entry put in the wrong place into a compile error, before a caller can be given the
// wrong text.
static_assert(textTableInOrder(kTexts));

// Indexed by group minus one. The legend array below copies pointers out of this one, so this one
// has to be defined first.
const char* const kGroupTitles[10] = {
    "1-ая группа: Сооружения с ограничением скорости, нагрузки и с недостаточной грузоподъемностью",
    "2-ая группа: Сооружения, имеющие недопустимые деформации (просадки, крены и пучения опор мостов, просадки "
    "звеньев труб и т.п.)",
    "3-я группа: Сооружения, имеющие дефекты основных несущих элементов, которые снижают или дальнейшее развитие "
    "которых может существенно понизить несущую способность конструкции в ближайшее время",
    "4-я группа: Мосты с железобетонными пролетными строениями, имеющими откидные консоли",
    "5-я группа: Мосты с пролетными строениями типа \"Пейне\".",
    "6-я группа: Мосты с пролетными строениями и опорами из сварных рельсовых пакетов",
    "7-я группа: Металлические мосты старых лет постройки",
    "8-я группа: Деревянные мосты и трубы",
    "9-я группа: Мосты и трубы с недостаточной водопропускной способностью, подверженные размывам",
    "10-я группа: Мосты, перегруженные балластом (с недостаточной грузоподъемностью или с не обеспеченной "
    "поперечной устойчивостью пути)",
};

// The legend differs from the list in two groups: group 6 names no supports, and
// group 10 ends without its closing parenthesis.
const char* const kLegendTitles[10] = {
    kGroupTitles[0],
    kGroupTitles[1],
    kGroupTitles[2],
    kGroupTitles[3],
    kGroupTitles[4],
    "6-я группа: Мосты с пролетными строениями из сварных рельсовых пакетов",
    kGroupTitles[6],
    kGroupTitles[7],
    kGroupTitles[8],
    "10-я группа: Мосты, перегруженные балластом (с недостаточной грузоподъемностью или с не обеспеченной "
    "поперечной устойчивостью пути",
};

}  // namespace

QString textOf(WeakText name)
{
    return textFrom(kTexts, name);
}

// Group 1 reads element 0 and group 10 element 9. A number outside that range gives a null string
// instead of reading past the array.
QString WeakGroupTitle(int group)
{
    return group >= 1 && group <= 10 ? QString::fromUtf8(kGroupTitles[group - 1]) : QString();
}

// Same range rule as WeakGroupTitle. A change to a list title reaches the legend too, except for
// groups 6 and 10, whose legend wording is stored separately.
QString WeakLegendTitle(int group)
{
    return group >= 1 && group <= 10 ? QString::fromUtf8(kLegendTitles[group - 1]) : QString();
}

namespace {

// Kept in the order of WorksText. WorkCost, SalaryCost and MaterCost end in a comma and a space
// because the plan appends the currency name to them.
constexpr TextEntry<WorksText> kWorksTexts[] = {
    {WorksText::DocName, "План рекомендуемых работ"},
    {WorksText::Title, "ПЛАН РЕМОНТНЫХ РАБОТ (РЕКОМЕНДУЕМЫХ)"},
    {WorksText::Date, "на %1"},
    {WorksText::Unforeseen, "Непредвиденные затраты:"},
    {WorksText::Prices1991, "В ценах 1991 г."},
    {WorksText::CurrentPrices, "В текущих ценах"},
    {WorksText::Overhead, "Накладные расходы:"},
    {WorksText::MaterialCost, "Стоимость материалов:"},
    {WorksText::PlanStock, "Плановые накопления:"},
    {WorksText::Salary, "Основная зар. плата:"},
    {WorksText::Territorial, "Территориальный коэффициент:"},
    {WorksText::ScaleFactor, "Коэффициент индексации:"},
    {WorksText::Labour, "Трудозатраты:"},
    {WorksText::ManHours, "чел.ч"},
    {WorksText::Percent, " %"},
    {WorksText::Number, "№"},
    {WorksText::Defect, "Дефект"},
    {WorksText::Work, "Рекомендуемая ремонтная работа"},
    {WorksText::Volume, "Объем"},
    {WorksText::Unit, "Ед. измерения"},
    {WorksText::LabourColumn, "Трудозатраты, чел.ч."},
    {WorksText::WorkCost, "Стоимость ремонтной работы, "},
    {WorksText::SalaryCost, "Основная зар. плата, "},
    {WorksText::MaterCost, "Стоимость материалов, "},
    {WorksText::In1991, "в ценах 1991 г."},
    {WorksText::InCurrent, "в текущих ценах"},
    {WorksText::NoDefects, "Дефектов не обнаружено"},
    {WorksText::StructureTotal, "Итого по сооружению: "},
    {WorksText::PlanTotal, "Итого: "},
    {WorksText::MaterialNeeds, "ПОТРЕБНОСТЬ В МАТЕРИАЛАХ"},
    {WorksText::Material, "Материал"},
};
static_assert(textTableInOrder(kWorksTexts));

}  // namespace

QString textOf(WorksText name)
{
    return textFrom(kWorksTexts, name);
}
