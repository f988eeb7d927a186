#include "remote/texts.h"

namespace {

constexpr TextEntry<RemoteText> kTexts[] = {
    {RemoteText::DeltaExpected, "LogDataChange: ожидается пакет изменений (массив байтов)"},
    {RemoteText::WrongPassword, "Пароль неверный"},
    {RemoteText::UserNotFound, "Пользователь не найден"},
    {RemoteText::GrivonConnectMethod, "Функция GrivonServer.Connect"},
    {RemoteText::DirectConnectNotLoggedIn, "Операция DirectConnect недоступна: пользователь не вошел в систему"},
    {RemoteText::DatabaseNotForSession, "База данных %1 недоступна этому сеансу"},
    {RemoteText::ReconnectFailed, "Ошибка при повторном соединении с базой данных. Системное сообщение:\r\n"},
    {RemoteText::AnonymousLastName, "Анонимный"},
    {RemoteText::AnonymousFirstName, "Пользователь"},
    {RemoteText::BadModuleReference, "Недопустимая ссылка на модуль сервера: %1"},
    {RemoteText::ProfileNotLoggedIn, "Профиль пользователя недоступен: пользователь не вошел в систему"},
    {RemoteText::DefectsModuleMissing, "Модуль дефектов не реализован на этом сервере"},
    {RemoteText::StructureSelectionMissing, "Выборка сооружений не реализована на этом сервере"},
    {RemoteText::BadArgument, "Недопустимое значение аргумента %1 (%2) операции %3: "},
    {RemoteText::ExpectedUserInfoCut, "ожидается объект {LevelID, StatusID, UserID, Name}"},
    {RemoteText::OperationNotImplemented, "Операция %1 не реализована на этом сервере"},
    {RemoteText::UnknownOperation, "Неизвестная операция: %1"},
    {RemoteText::ArgumentRange, "от %1 до %2"},
    {RemoteText::WrongArgumentCount, "Неверное число аргументов операции %1: ожидается %2, передано %3"},
    {RemoteText::OperationNeedsLogin, "Операция %1 недоступна: пользователь не вошел в систему"},
    {RemoteText::OperationRegisteredTwice, "Операция %1 зарегистрирована дважды"},
    {RemoteText::OperationNotRegistered, "Операция %1 не зарегистрирована"},
};
static_assert(textTableInOrder(kTexts));

}  // namespace

QString textOf(RemoteText name)
{
    return textFrom(kTexts, name);
}
