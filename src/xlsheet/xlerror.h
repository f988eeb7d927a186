#pragma once
// The spreadsheet engine's exception class: every failure of the engine that is not a
// failure of the platform layers below it carries its message in an EXLGridError.
#include "platform/exception.h"

ZUVO_DECLARE_EXCEPTION(EXLGridError, Exception)

// A stored sheet block that ends early or holds impossible values.
ZUVO_DECLARE_EXCEPTION(EXLReadError, EXLGridError)

// Message texts of the engine, kept in one place.
namespace xltext {
inline constexpr const char* kDuplicateStyle1 = "Стиль с именем ";
inline constexpr const char* kDuplicateStyle2 = " уже существует!";
inline constexpr const char* kDetachedStyle = "Нельзя использовать отсоединенный стиль!";
inline constexpr const char* kUnknownFormat = "Неизвестный формат!";
inline constexpr const char* kOutOfRange = "Значение вне допустимого диапазона!";
inline constexpr const char* kReadError = "Ошибка чтения потока";
inline constexpr const char* kListIndexError = "Индекс списка вне границ (%1)";
inline constexpr const char* kCharsNotStored =
    "Символы, которых нет в кодовой странице Windows-1251, сохранены как \"?\": %1";
inline constexpr const char* kHBreaksDropped =
    "Горизонтальных разрывов страниц %1, книга Excel допускает не более %2: остальные не записаны";
inline constexpr const char* kVBreaksDropped =
    "Вертикальных разрывов страниц %1, книга Excel допускает не более %2: остальные не записаны";
}  // namespace xltext
