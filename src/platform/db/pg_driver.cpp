#include "platform/db/driver.h"

std::unique_ptr<DbDriver> makePgDriver()
{
    throw EDatabaseError(QStringLiteral("PostgreSQL driver not built yet"));
}
