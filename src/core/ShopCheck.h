// The check of a shop file: the engine's integrity check and the rules that tie
// books, loans, customers and the money journal together. It only reads; what it
// finds, the owner decides.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

class Database;

namespace ShopCheck {

struct Finding {
    QString title;     // what kind of finding, for the clerk
    bool fault = true; // false: listed for information, the file is still sound
    qint64 count = 0;  // rows found
    QStringList rows;  // the first rows, each named
};

struct Report {
    std::vector<Finding> findings; // only the kinds that found rows
    QString error;                 // set when the file could not be checked at all
    qint64 milliseconds = 0;

    bool ok() const; // checked, and no fault
    int faults() const;
    // The whole report as text, one finding a paragraph.
    QString text() const;
};

// How many rows of one kind a report names; the count always tells all of them.
inline constexpr int kRowsListed = 50;

// Checks the open shop on `db`.
Report run(Database& db, int rowsListed = kRowsListed);
// Opens the file for reading alone and checks it. Setting `stop` (from another thread) ends
// the check early, with the report's error set.
Report checkFile(const QString& path, int rowsListed = kRowsListed, const std::atomic<bool>* stop = nullptr);

} // namespace ShopCheck
