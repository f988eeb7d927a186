#pragma once
// Widgets need the GUI application object; test files of the window include this
// header (in place of qt_app.h), so that the first environment creates a QApplication.
#include "support/qt_print.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace zuvo_test {

class QtGuiAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "zuvo-test";
            static char* argv[] = {name, nullptr};
            auto* app = new QApplication(argc, argv);
            app->setQuitOnLastWindowClosed(false);
        }
    }
};

inline ::testing::Environment* const qtGuiAppEnvironment = ::testing::AddGlobalTestEnvironment(new QtGuiAppEnvironment);

}  // namespace zuvo_test
