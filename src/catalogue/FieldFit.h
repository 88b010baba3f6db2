// Refuses a value that its column cannot hold before a row is saved, naming the field by
// its caption, so the clerk never meets the engine's own text and nothing is cut.
#pragma once

#include "db/Dataset.h"
#include "db/Schema.h"

#include <QList>

#include <optional>

struct FieldFit {
    QString field;
    QString caption; // as the window shows it, without the colon
    Schema::Type type;
    int size = 0; // for text
    std::optional<qint64> lowest; // a whole number's own lower bound, within its column's range
};

// The columns of the table with these captions, typed as the table declares them.
QList<FieldFit> fitsOf(const QString& table, const QList<QPair<QString, QString>>& captions);

// The message for the first value of the row that does not fit; empty when all fit.
QString misfit(const Dataset& row, const QList<FieldFit>& fits);
// Shows that message ("Waning", caption "資料錯誤") and abandons the save (Abort).
void requireFit(const Dataset& row, const QList<FieldFit>& fits);
