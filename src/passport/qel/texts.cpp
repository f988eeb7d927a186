/*
 * Holds the Russian wording of the documentation-service client in one compile-time table, and
 * textOf hands out an entry by its QelText name. The wording lives only here, while the names live
 * in the enum of the header, so a new text needs a line in both, at the same place in the order.
 */
#include "passport/qel/texts.h"

namespace {

// The markers %1 to %4 are for QString::arg, which fills the lowest number first, so the numbers
// fix the order of the arguments. WrongRequest, for example, takes the operation, the port, the
// request expected and the request given. A rewording may move a marker within its sentence but
// must not renumber it. Entries that end in a space are openings for a text that follows, so the
// space belongs to them.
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
    {QelText::EmptyRequest, "Невозможно отправить пустой запрос."},
    {QelText::UnknownCaption, "не известно"},
    {QelText::CallFailed, "При вызове веб-службы \"%1\" возникла ошибка:"},
    {QelText::SaveDocumentFailed, "Ошибка сохранения результатов выгрузки документа"},
    {QelText::SaveDefectsFailed, "Ошибка сохранения результатов выгрузки дефектов"},
    {QelText::SaveSourceFailed, "Ошибка сохранения результатов выгрузки "},
    {QelText::SavePu30Failed, "Ошибка сохранения результатов выгрузки документа ПУ-30"},
    {QelText::BadSourceTable, "Строку, из которой построен документ, нельзя отметить: таблица \"%1\" не является "
                              "таблицей строк бланка"},
    {QelText::BadSourceKey, "Строку, из которой построен документ, нельзя отметить: поле \"%1\" не является полем "
                            "таблицы %2"},
    {QelText::BadSourceValues, "Строку, из которой построен документ, нельзя отметить: ключ из %1 полей "
                               "задан %2 значениями"},
    {QelText::BookNotAccepted, "Книга записи осмотров не принята службой при этой выгрузке, поэтому её обновление "
                               "не отправлено"},
    {QelText::NoAnswerCode, "Служба технической документации не сообщила код ответа (code): документ не считается "
                            "принятым"},
    {QelText::NoDocumentId, "Служба технической документации ответила кодом 0, но не сообщила номер документа "
                            "(docid): документ не считается принятым"},
    {QelText::BadDocumentId, "Служба технической документации ответила кодом 0 и номером документа %1, а номер "
                             "принятого документа больше 0: документ не считается принятым"},
    {QelText::NotStorable, "Документ не отправлен: результаты его выгрузки нельзя было бы сохранить. %1"},
    {QelText::NotADate, "значение \"%1\" поля %2 не является датой"},
    {QelText::ObservationRow, "Наблюдение за водотоком N %1: "},
    {QelText::WorkRow, "Работа %1: "},
    {QelText::DefectRow, "Дефект %1: "},
    {QelText::StructureRow, "Сооружение %1: "},
};
// Stops the build when the table fails the order check, so a misplaced entry shows up at compile
// time and not as a wrong message.
static_assert(textTableInOrder(kTexts));

}  // namespace

QString textOf(QelText name)
{
    // Returns the text with its markers still unfilled; the caller supplies the arguments.
    return textFrom(kTexts, name);
}
