#pragma once
// The texts of the automation objects, kept in one place. Placeholders are Qt's %1, %2.
namespace objtext {
// Objects (ID) or ReleaseObject (ObjectId) with an id whose slot holds nothing; %1 the id.
inline constexpr const char* kNoObjectInSlot = "Объект с идентификатором %1 не существует или уже освобожден";
// A reference the client sends that names no living object of its session; %1 the reference.
inline constexpr const char* kUnknownReference = "Объект #%1 не существует или уже освобожден";
// The session refers to as many objects as Limits/MaxObjectReferences allows; %1 the limit.
inline constexpr const char* kTooManyReferences =
    "Превышено допустимое число объектов, на которые ссылается клиент (%1)";
}  // namespace objtext
