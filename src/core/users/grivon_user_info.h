#pragma once
// What the user directory (Grivon Server) tells about a user: its UserInfo array
// read into fields, and the rules that turn a role into the server's level, status,
// extra id and railway code.
#include "platform/variant.h"

#include <QList>
#include <QString>

struct GrivonRight {
    int a = 0;
    int b = 0;
    QString text;
};

struct GrivonUnit {
    int a = 0, b = 0, c = 0;
};

struct GrivonUserInfo {
    int railwayNumber = 0;  // 0: all railways
    int level = 0;
    int extraId = 0;
    QList<GrivonRight> rights;
    QList<GrivonUnit> units;
    int userNumber = 0;
    QString lastName, firstName, middleName;
    int roleCode = 0;

    // Reads the directory's array (elements by index from its low bound). Raises
    // EVariantError when an element that must be a number is not one.
    static GrivonUserInfo fromVariant(const Variant& info);

    // The level id of the role: 4711, 4712 and 4713 give 10, 4714 and 4715 the
    // directory's level; any other role the directory's level too.
    int levelId() const;
    // The extra id: the directory's for role 4715, -1 otherwise.
    int extraIdForRole() const;
    // "*" for all railways (railway 0, or role 4711), else the railway number.
    QString railwayCode() const;
    // The status id written into a new users-table row: by the first number of the
    // first rights line (1 gives 30, 2 gives 10, 3 gives 20); no rights or another
    // number give 10, the lowest status.
    int statusIdForNewRow() const;
    QString fullName() const { return lastName + QLatin1Char(' ') + firstName + QLatin1Char(' ') + middleName; }
};
