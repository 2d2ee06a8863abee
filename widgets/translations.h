#pragma once

class QCoreApplication;

namespace tessor::ui {

// Makes the program speak Chinese on any machine: Qt's own texts (standard buttons,
// calendars, file and print dialogs) from Qt's Chinese translations, and the Chinese
// locale for day and month names and number formats. Call once, after the application
// object exists and before the first window. Returns false when Qt's translations are
// not installed (the program then still runs, with Qt's English texts).
bool installChineseTranslations(QCoreApplication& app);

}  // namespace tessor::ui
