#pragma once
// The one application object a test process needs for Qt's event loops: the first
// environment to run creates it (of the kind its header asks for), the others find it
// there. It lives until the process ends.
#include "support/qt_print.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace zuvo_test {

template <typename App> class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance() != nullptr)
            return;
        static int argc = 1;
        static char name[] = "zuvo-test";
        static char* argv[] = {name, nullptr};
        configure(new App(argc, argv));
    }

private:
    static void configure(App*) { }
};

}  // namespace zuvo_test
