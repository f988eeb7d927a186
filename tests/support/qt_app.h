#pragma once
// Qt's event loops (threads with their own loop, sockets, timers) need one
// application object per process. Test files that need it include this header.
#include "support/qt_app_environment.h"

namespace zuvo_test {

inline ::testing::Environment* const qtAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment<QCoreApplication>);

}  // namespace zuvo_test
