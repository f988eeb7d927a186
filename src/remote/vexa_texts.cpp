/*
 * Holds the Russian messages of the works synchronisation in one compile-time table, from which
 * textOf fetches the text standing under a given name.
 */
#include "remote/vexa_texts.h"

namespace {

// Rows follow the order of the enumerators. The numbered places are left for the caller to fill:
// NotConfirmed takes the unconfirmed count, the total and the JOBID list.
constexpr TextEntry<VexaText> kTexts[] = {
    {VexaText::Done, "Синхронизация выполнена. Ответ сервера: "},
    {VexaText::NoWorks, "Синхронизация не выполнялась: нет работ предприятий из списка UXML_VEXA_SYNC_PREDS"},
    {VexaText::NotConfirmed, "Синхронизация не выполнена: система учёта работ не подтвердила %1 из %2 работ "
                             "(JOBID %3); работы сохранены для повторной отправки"},
    {VexaText::NoAddress, "Синхронизация не выполнена: адрес системы учёта работ не задан (настройка "
                          "UXML_VEXASYNCSERVICE)"},
    {VexaText::NoCredentials, "Синхронизация не выполнена: имя пользователя или пароль системы учёта работ не "
                              "заданы (настройки UXML_VEXASYNCSERVICE_LOGIN и UXML_VEXASYNCSERVICE_PASSW)"},
    {VexaText::BadWork, "Работа для синхронизации должна быть массивом из десяти значений с индексами от 0 до 9"},
    {VexaText::BadWorkField, "Значение %1 работы для синхронизации (%2) не подходит: %3"},
    {VexaText::Running, "Синхронизация работ этого сеанса ещё выполняется; повторите отправку после её окончания"},
    {VexaText::DumpFailed, "Не удалось записать список работ в файл \"%1\": %2"},
    {VexaText::FileFailed, "Не удалось записать файл \"%1\": %2"},
    {VexaText::Started, "Синхронизация работ: отправка %1 работ в %2"},
    {VexaText::Finished, "Синхронизация работ: "},
};
// A row out of order stops the build, so a new name and its text go to the same place in both
// lists.
static_assert(textTableInOrder(kTexts));

}  // namespace

QString textOf(VexaText name)
{
    return textFrom(kTexts, name);
}
