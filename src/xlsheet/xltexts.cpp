#include "xlsheet/xltexts.h"

namespace {

constexpr TextEntry<XlText> kTexts[] = {
    {XlText::DuplicateStyle, "Стиль с именем %1 уже существует!"},
    {XlText::DetachedStyle, "Нельзя использовать отсоединенный стиль!"},
    {XlText::UnknownFormat, "Неизвестный формат!"},
    {XlText::OutOfRange, "Значение вне допустимого диапазона!"},
    {XlText::ReadError, "Ошибка чтения потока"},
    {XlText::ListIndexError, "Индекс списка вне границ (%1)"},
    {XlText::PictureNotSaved, "Не удалось сохранить рисунок: %1"},
    {XlText::StreamWriteError, "Ошибка записи в поток: %1"},
    {XlText::CellClassUnavailable, "Класс ячейки %1 недоступен"},
    {XlText::TextMeasureUnavailable, "Измерение текста недоступно: графическая подсистема не запущена"},
    {XlText::CellOutsideSheet, "Ячейка (%1, %2) вне листа"},
    {XlText::BadRowOrColumnCount, "Недопустимое количество строк или столбцов: %1"},
    {XlText::BadSize, "Недопустимый размер: %1"},
    {XlText::ChartNeedsGui, "Диаграмма не может быть нарисована без графического приложения"},
    {XlText::FontNotDefined, "Шрифт не определен!"},
    {XlText::TooManyMergedRanges, "Количество объединенных диапазонов ячеек\r\n"
                                  "превысило допустимое значение: %1"},
    {XlText::BadRecordSize, "Неверный размер данных - %1 в записи id=%2"},
    {XlText::TooManyRecords, "Слишком большое количество записей = %1, запись id=%2"},
    {XlText::RowBlockOffsetTooLarge, "Размер смещения блока строк №%1, строка №%2, превышает допустимый.\r\n"
                                     " Размер смещения = %3"},
    {XlText::TooManyOf, "Слишком большое количество %1 = %2 (допустимо не более %3)"},
    {XlText::OfColumns, "столбцов"},
    {XlText::OfRows, "строк"},
    {XlText::BadCellRange, "Неверный диапазон ячеек (%1, %2) - (%3, %4)"},
    {XlText::BadStreamName, "Недопустимое имя потока: %1"},
    {XlText::StreamExists, "Поток %1 уже существует"},
    {XlText::StreamTooLarge, "Слишком большой поток: %1"},
    {XlText::FileNotDeleted, "Не удалось удалить файл %1"},
    {XlText::FileNotCreated, "Не удалось создать файл %1: %2"},
    {XlText::CharsNotStored, "Символы, которых нет в кодовой странице Windows-1251, сохранены как \"?\": %1"},
    {XlText::HBreaksDropped,
     "Горизонтальных разрывов страниц %1, книга Excel допускает не более %2: остальные не записаны"},
    {XlText::VBreaksDropped,
     "Вертикальных разрывов страниц %1, книга Excel допускает не более %2: остальные не записаны"},
};
static_assert(textTableInOrder(kTexts));

}  // namespace

QString textOf(XlText name)
{
    return textFrom(kTexts, name);
}
