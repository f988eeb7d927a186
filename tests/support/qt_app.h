#pragma once
// Qt's event loops (threads with their own loop, sockets, timers) need one
// application object per process. Test files that need it include this header; the
// first environment to run creates the object, the others find it there.
#include "support/qt_print.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace zuvo_test {

class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "zuvo-test";
            static char* argv[] = {name, nullptr};
            app_ = new QCoreApplication(argc, argv);
        }
    }

private:
    QCoreApplication* app_ = nullptr;  // lives until the process ends
};

inline ::testing::Environment* const qtAppEnvironment = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace zuvo_test
