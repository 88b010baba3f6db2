#include "catalogue/UF02_AddBook.h"

QWidget* TF02_AddBook::OpenForNew(QWidget*) { return nullptr; }

QWidget* TF02_AddBook::OpenOnCode(QWidget*, const QString&) { return nullptr; }
