#pragma once
// The logged-in user of a server object.
#include <QString>
#include <cstdint>

enum class LoginStatus : uint8_t {
    Refused = 0,  // unknown user or wrong password
    Blocked = 1,
    Admitted = 2,
};

// The user's status id (IPI0.S_STATUS), what the user may do: view the register, also
// edit it, also administer the server.
inline constexpr int32_t kStatusViewer = 10;
inline constexpr int32_t kStatusEditor = 20;
inline constexpr int32_t kStatusAdministrator = 30;

struct UserRecord {
    LoginStatus status = LoginStatus::Refused;
    int32_t levelId = 0;
    int32_t statusId = 0;
    int32_t userId = -1;   // -1 before login
    int32_t extraId = -1;  // the user's enterprise for level ids above 10
    QString clientIp;
    QString clientHost;
    QString fullName;  // last, first and middle name joined by blanks
    QString login;
};
