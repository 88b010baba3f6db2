// Qt's own texts in Traditional Chinese: the standard buttons ("確定", "取消"),
// the dialogs' texts and the calendar's month and day names.
#pragma once

class QCoreApplication;

// Loads Qt's Traditional Chinese translations into the application and makes Taiwan's
// locale the default (month and day names follow the locale, not the translations).
// False when the translation file was not found; the locale is set either way.
bool useChineseTexts(QCoreApplication& app);
