#pragma once
// Text measured with the fonts (the engine's own measurer) needs the GUI application
// object, which also runs Qt's event loops: the test files of a program that measures
// include this header in place of qt_app.h, so that the one application made is it.
#include "support/qt_app_environment.h"

#include <QGuiApplication>

namespace zuvo_test {

inline ::testing::Environment* const qtGuiTextAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment<QGuiApplication>);

}  // namespace zuvo_test
