/*
 * Keeps the books' Russian texts in one constant table and hands them out by their BookText name
 * through textOf.
 */
#include "passport/books/texts.h"

namespace {

// The entries follow the order of BookText, so a new text needs the same place in both lists.
// InspectionBookUpdate starts with a blank because the PU-30 builder appends it straight to the
// book's name. Placeholders, such as %1 to %5 in TunnelFormat, are still in the text that the
// table holds.
constexpr TextEntry<BookText> kTexts[] = {
    {BookText::NotAnArray, "Книга не построена: параметр документа не является массивом"},
    {BookText::NoTemplate, "Шаблон книги \"%1\" не найден"},
    {BookText::BridgeBookRecord, "Книга большого и среднего моста"},
    {BookText::BridgePrefix, "Книга моста №"},
    {BookText::TunnelPrefix, "Тоннельная книга №"},
    {BookText::SmallPrefix, "Книга малого ЗУВО №"},
    {BookText::NotFormedBefore, "документ ранее не формировался"},
    {BookText::NoDefectsFound, "Дефектов не обнаружено"},
    {BookText::UnknownDocumentType, "Неизвестный тип документа!"},
    {BookText::UpdateSuffix, " - обновление данных"},
    {BookText::NotesSuffix, ", Бланк 22: Записи инспектирующих лиц"},
    {BookText::MainDataSuffix, ", \"Основные данные\""},
    {BookText::SchemeHistorySuffix, ", \"Схема сооружения\" и \"История\""},
    {BookText::WatercourseSuffix, ", Наблюдения за водотоком\""},
    {BookText::CharacteristicsSuffix, ", \"Характеристики сооружения\""},
    {BookText::SmallCharacteristicsSuffix, ", \"Бланк 7 - Характеристики сооружения\""},
    {BookText::PaintingSuffix, ", Окраска\""},
    {BookText::DeckSuffix, ", Мостовые брусья, охранные брусья, настил\""},
    {BookText::RepairSuffix, ", Бланк 21: Ремонтные работы\""},
    {BookText::NoData, "нет данных"},
    {BookText::NoDataCapital, "Нет данных"},
    {BookText::AbsentPlural, "отсутствуют"},
    {BookText::AbsentSingular, "отсутствует"},
    {BookText::RepairLabel, "Ремонт: "},
    {BookText::TrackLabel, ", путь "},
    {BookText::BuildYear, "Год постройки - "},
    {BookText::TunnelFormat, "Тоннель на %1, км %2 ПК%3 %4м, пути: %5"},
    {BookText::NoFaultsFound, "Неисправностей не обнаружено"},
    {BookText::InspectionBookUpdate, " обновление"},
    {BookText::SupportLabel, "; Оп.№"},
};
// Checked while compiling, so a table that fails the order test stops the build instead of giving
// wrong texts at run time.
static_assert(textTableInOrder(kTexts));

}  // namespace

QString textOf(BookText name)
{
    return textFrom(kTexts, name);
}
