// Bringing rows of a table in from a sheet (books, customers): the file's columns matched to
// fields by caption, every row read by its column's type and checked by the table's own rules,
// and the accepted rows written all or none in one transaction. What a kind of row needs beyond
// that (its defaults, its checks) it brings itself (BookImport, GuestImport).
#pragma once

#include "core/SheetFile.h"
#include "db/Database.h"

#include <QSet>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace DataImport {

struct Field {
    QString column;      // of the table
    QString caption;     // as the registration window shows it, without the colon
    QStringList aliases; // other captions that name it (the lists' columns, the column's own name)
};

// A row as it will be stored: values by column name, as the engine takes them.
using Values = QVariantMap;

struct Kind {
    QString id;    // "books", "customers": what the remembered column choices are kept under
    QString table; // "BookDetail", "Guest"
    QString key;   // the column that tells rows apart ("Code", "GuestCode")
    QString title; // "書本", "客戶"
    QList<Field> fields;
    // The values of a new row before the file's are put in.
    std::function<void(Values&)> defaults;
    // Completes and checks one row (its file values already read by type): a new row holds the
    // defaults, a row with the same code its stored values, each under the file's values; `given`
    // holds the columns whose cell was not empty. Returns the reason it is refused, or empty.
    std::function<QString(Database&, Values& row, const QSet<QString>& given, bool isNew)> check;
    // Columns a file fills only in new rows: a stored row keeps them (money moves through the
    // journal, never by a file).
    QStringList keptWhenStored;
};

// For each column of the file: the index of the field it fills, or -1 for a column left out.
using Mapping = QList<int>;

// Matches captions without regard to case, spaces or a trailing colon.
Mapping matchCaptions(const Kind& kind, const QStringList& header);
// The choices made for a file of this shape earlier, when there were any; otherwise the match.
Mapping rememberedOrMatched(const Kind& kind, const QStringList& header);
void remember(const Kind& kind, const QStringList& header, const Mapping& mapping);
// Empty when the mapping can be used, else why not (the key column is not among the columns,
// or one field is filled by two columns).
QString mappingProblem(const Kind& kind, const Mapping& mapping);

struct Refused {
    int line = 0;
    QString reason;
    QStringList cells;
};

struct Checked {
    struct Row {
        int line = 0;
        Values values;       // the whole new row, or for a row that exists the file's values alone
        qint64 rowId = 0;    // of the stored row with the same code; 0 for a new one
        QString key;         // that row's code, as stored
        bool differs = false; // a row that exists holds other values than the file's
    };
    std::vector<Row> rows;
    QList<Refused> refused;
    int newRows() const;
    int existing() const;
    int differing() const;
};

// Called now and then on a long file: (rows done, rows in all).
using Progress = std::function<void(int, int)>;

// Reads and checks every row. Nothing is written.
Checked check(Database& db, const Kind& kind, const Sheet& sheet, const Mapping& mapping,
              const Progress& progress = {});

enum class Existing { Skip, Update };

struct Outcome {
    int added = 0;
    int updated = 0;
    int unchanged = 0; // rows that exist and were skipped or held the same values
};

// Writes the accepted rows in one transaction: new rows inserted, rows that exist updated in
// the columns the file fills (or left alone). Throws DbError, and nothing is written, when the
// engine refuses a row.
Outcome write(Database& db, const Kind& kind, const Checked& checked, Existing existing,
              const Progress& progress = {});

// The refused rows as a CSV to mend and bring in again: the file's captions, each row's cells,
// and its line and reason in two more columns that the import leaves out.
QByteArray refusedCsv(const Sheet& sheet, const QList<Refused>& refused);

// A cell read as a value of the column's type; `error` says why it cannot be one.
QVariant readCell(const QString& table, const QString& column, const QString& caption, const QString& cell,
                  QString* error);

// The captions of the two columns refusedCsv adds; the import leaves them out.
inline const QString kLineCaption = QStringLiteral("原檔行號");
inline const QString kReasonCaption = QStringLiteral("不匯入原因");

} // namespace DataImport
