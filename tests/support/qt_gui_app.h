#pragma once
// Widgets need the GUI application object; test files of the window include this
// header (in place of qt_app.h), so that the first environment creates a QApplication.
#include "support/qt_app_environment.h"

#include <QApplication>

namespace zuvo_test {

// The window's tests close windows without ending the application.
template <> inline void QtApplicationEnvironment<QApplication>::configure(QApplication* app)
{
    app->setQuitOnLastWindowClosed(false);
}

inline ::testing::Environment* const qtGuiAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment<QApplication>);

}  // namespace zuvo_test
