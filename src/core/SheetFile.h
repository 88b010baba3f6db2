// A table read from a file a shop brings in: a CSV (UTF-8 with or without a byte-order mark,
// or Big5 as older Taiwanese programs write it) or the first sheet of an .xlsx workbook.
// The first row holds the captions; every other row keeps the line it starts on in the file.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct SheetRow {
    int line = 0; // in the file: the CSV line the record starts on, the workbook's row number
    QStringList cells;
};

struct Sheet {
    QStringList header;
    QList<SheetRow> rows;
    QString encoding; // "UTF-8", "Big5" or "xlsx", as found
};

namespace SheetFile {

// Reads the file; on failure returns false with a message for the clerk. Rows whose cells are
// all empty are left out.
bool read(const QString& path, Sheet* sheet, QString* error);

// The CSV text split into records: quoted fields may hold commas, quotes ("" for one) and
// line breaks; CRLF, LF and CR end a line. Each record keeps its first line's number.
QList<SheetRow> parseCsv(const QString& text);
// The bytes as text: UTF-8 when they carry its byte-order mark or read as UTF-8, else Big5.
QString decode(const QByteArray& bytes, QString* encoding = nullptr);

} // namespace SheetFile
