// The book registration window "新增書本": registers new books and edits one.
// (Interface only for now; the window itself comes with the catalogue.)
#pragma once

#include <QString>

class QWidget;

class TF02_AddBook {
public:
    // Creates the window when there is none (owned by `owner`) and shows it ready for entry.
    static QWidget* OpenForNew(QWidget* owner);
    // Creates the window when needed and shows it positioned on the book with that code
    // (any letter case).
    static QWidget* OpenOnCode(QWidget* owner, const QString& code);
};
