#include "passport/qel/texts.h"

namespace {

constexpr TextEntry<QelText> kTexts[] = {
    {QelText::CannotBuildRequest, "Невозможно сформировать запрос для "},
    {QelText::ErrorCodeLabel, "Код ошибки:"},
    {QelText::ResponseLabel, "ASQELResponse:"},
    {QelText::RequestLabel, "KemZuvoRequest:"},
    {QelText::NoServiceAddress, "Адрес службы технической документации не задан: укажите его в настройке "
                                "пользователя UXML_QEL_URL или в файле kem3.ini ([QEL] ServiceUrl)"},
    {QelText::UnknownPort, "Служба технической документации не имеет порта \"%1\""},
    {QelText::UnknownMessage, "Служба технической документации не имеет сообщения \"%1\""},
    {QelText::BadDeclaration, "Ошибка в описании сообщений службы технической документации: %1"},
    {QelText::WrongRequest, "Операция %1 порта %2 принимает запрос %3, а не %4"},
};
static_assert(textTableInOrder(kTexts));

}  // namespace

QString textOf(QelText name)
{
    return textFrom(kTexts, name);
}
