#include "statforms/transfer/ago1_texts.h"

namespace {

constexpr TextEntry<Ago1Text> kTexts[] = {
    {Ago1Text::NoDataToProcess, "Нет данных для обработки"},
    {Ago1Text::ExecuteMethod, "TAGO1Thread.Execute"},
    {Ago1Text::VersionCheckMethod, "Ошибка проверки версии сервера АГО-1."},
    {Ago1Text::PrepareAgu13Method, "CreatePELNOData.AGU13"},
    {Ago1Text::PrepareAgo26Method, "CreatePELNOData.AGO1-26"},
    {Ago1Text::StartMethod, "CreatePELNOData"},
    {Ago1Text::StartAgo1DataMethod, "CreateAGO1Data"},
    {Ago1Text::TaskFailed, "Ошибка во время выполнения задачи АГО1:\r\n%1"},
    {Ago1Text::BadReportIds, "Неверное значение параметра \"массив идентификаторов отчетов\"."},
    {Ago1Text::BadPredIds, "Неверное значение параметра \"массив идентификаторов ПЧ\"."},
    {Ago1Text::NoDistancesOfRailway, "Нет данных по ЗУВО для выбранных дистанций пути."},
    // %1 the server's address, %2 the reason (the server's text or the connection's error).
    {Ago1Text::LoginFailed,
     "Возникла ошибка при соединении/аутентификации\r\nс сервером АГО-1 на машине %1.\r\nСистемное сообщение: \r\n%2"},
    {Ago1Text::BadRecord, "Неверная строка: %1"},
    {Ago1Text::SendReportPrefix, "SendReportIRE2: "},
    {Ago1Text::SaveDataBlockPrefix, "SaveDataBlock: "},
    {Ago1Text::Agu13FailedMethod, "Ошибка при формировании или передаче данных серверу АГО-1"},
    // %1 the table's letter, %2 the distance ("ПЧ-3").
    {Ago1Text::ProgressTable13, "Передача данных серверу АГО-1 - таблица %1 (%2)"},
    {Ago1Text::ProgressTable26, "Передача данных серверу АГО-1 - таблица 26"},
    {Ago1Text::FormingTable26, "Формирование таблицы №26"},
    {Ago1Text::SelectionProgress, "Передача выборки сооружений"},
    // The transfer of an empty list of distances.
    {Ago1Text::EmptyIds, "Не выбрано ни одной дистанции пути: серверу АГО-1 передавать нечего."},
    // The newer server answered, but no access code is agreed in the settings.
    {Ago1Text::NoAccessCode,
     "Код доступа к серверу АГО-1 не задан в настройках сервера приложений (kem3.ini, раздел [PELNO], ключ "
     "AccessCode)."},
    // %1 the value a client gave as a distance's id.
    {Ago1Text::BadDistanceId, "Идентификатор дистанции пути \"%1\" не является целым числом."},
    {Ago1Text::BadReportId, "Идентификатор отчета \"%1\" не является целым числом."},
    // %1 the distances asked for, %2 the setting's limit.
    {Ago1Text::TooManyDistances,
     "Слишком много дистанций пути для одной передачи серверу АГО-1: %1 (не более %2, kem3.ini, раздел [Limits], "
     "ключ Ago1MaxDistances)."},
    // What a failed preparation's report tells of the connection; %1 the address, %2 the
    // client's login name (its password is never written).
    {Ago1Text::ConnectionInfo, "Address: %1\r\nLogin: %2\r\n"},
    {Ago1Text::Table26DocName, "АГО-1, таблица 26. Мосты"},
    {Ago1Text::Table26Totals, "ВСЕГО"},
    {Ago1Text::TransferJobName, "Передача данных серверу АГО-1"},
    {Ago1Text::Table26FormName, "Форма АГО-1"},
    {Ago1Text::Table26Title, "Таблица 26. Мосты"},
    {Ago1Text::Table26Sections, "Участки"},
    {Ago1Text::Table26Track, "Путь"},
    {Ago1Text::Table26Count, "Число мостов, шт"},
    {Ago1Text::Table26All, "всего"},
    {Ago1Text::Table26Temporary, "в т.ч. временных"},
    {Ago1Text::Table26Length, "Полная длина, м"},
    // %1 the report date.
    {Ago1Text::Table26DateLine, "на %1 г."},
    {Ago1Text::Table26SameName, "--//--"},
    {Ago1Text::ThreadFailed, "Ошибка выполнения задачи"},
    // A connection to the statistics server that did not open: %1 its address, %2 its
    // port, %3 the reason (one of the three below, or the connection's error).
    {Ago1Text::ServerUnreachable, "Сервер АГО-1 на машине %1 (порт %2) недоступен: %3"},
    {Ago1Text::ConnectionRefused, "соединение отклонено"},
    {Ago1Text::ConnectionClosedByServer, "сервер закрыл соединение"},
    // %1 the seconds of the setting.
    {Ago1Text::NoAnswerWithin, "нет ответа за %1 с (kem3.ini, раздел [Limits], ключ Ago1Timeout)"},
    {Ago1Text::AnswerTooLong, "Сервер АГО-1 назвал в ответе %1 строк блока, а в блоке их %2: ответ не принят"},
};
static_assert(textTableInOrder(kTexts));

}  // namespace

QString textOf(Ago1Text name)
{
    return textFrom(kTexts, name);
}
