#include "objects/texts.h"

namespace {

constexpr TextEntry<ObjectText> kTexts[] = {
    {ObjectText::NoObjectInSlot, "Объект с идентификатором %1 не существует или уже освобожден"},
    {ObjectText::UnknownReference, "Объект #%1 не существует или уже освобожден"},
    {ObjectText::TooManyReferences, "Превышено допустимое число объектов, на которые ссылается клиент (%1)"},
};
static_assert(textTableInOrder(kTexts));

}  // namespace

QString textOf(ObjectText name)
{
    return textFrom(kTexts, name);
}
