#pragma once
// Text measured or drawn with the fonts (the engine's own measurer, the reports and
// cards painted to pictures and PDF) needs the GUI application object, which also runs
// Qt's event loops: the test files of a program that does include this header in place
// of qt_app.h, so that the one application made is it.
#include "support/qt_app_environment.h"

#include <QGuiApplication>

namespace zuvo_test {

inline ::testing::Environment* const qtFontsAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment<QGuiApplication>);

}  // namespace zuvo_test
