// What one label or card carries: a code printed as a barcode with its characters under it,
// a heading line and smaller lines (a book's title and class, a member's name and the shop).
#pragma once

#include <QString>
#include <QStringList>

struct Label {
    QString code;
    QString heading;
    QStringList lines;
};
