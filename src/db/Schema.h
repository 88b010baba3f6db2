// The shop's tables, columns, keys and indexes, shared by the program, the tools
// and the tests; and the making of a new shop file with its starter rows.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class Database;

namespace Schema {

enum class Type {
    AutoNumber, // 32-bit key assigned on insert
    Text,       // text of at most `size` characters
    Memo,       // long text
    Int16,      // 16-bit signed whole number
    Int32,      // 32-bit signed whole number
    Number,     // money or counts, whole or real
    Date,       // "YYYY-MM-DD HH:MM:SS"
    YesNo,      // 0 or 1
};

struct Column {
    QString name;
    Type type;
    int size = 0; // for Text
    bool unique = false;
};

struct Table {
    QString name;
    std::vector<Column> columns;
};

const std::vector<Table>& tables();
const Table* table(const QString& name);

// The whole numbers a 16- or 32-bit column holds.
struct WholeRange {
    qint64 low = 0;
    qint64 high = 0;
    int digits() const; // the most digits a value of the range has
};
// The range of `table`.`column` (names without regard to case); none for other columns.
std::optional<WholeRange> wholeRange(const QString& table, const QString& column);
// What a column of the range holds, as the engine's refusals and the number boxes say it:
// "必須是 -32768 至 32767 的整數".
QString rangeText(const WholeRange& range);

// A column added after the first shop files were made: an older shop gets it when opened.
bool isAddedColumn(const Table& table, const Column& column);
// Indexes of earlier versions that a wider one has replaced.
QStringList replacedIndexes();

// What a column holds, as its refusals say it ("必須是 0 或 1").
QString holdsText(const Column& column);
// The declared type of `table`.`column` in the file ("TEXT", "LONGTEXT", "SMALLINT", "INTEGER",
// "NUMBER", "DATETEXT", "YESNO"); empty for none of ours.
QString declType(const QString& table, const QString& column);

// The indexes of the lookups, as CREATE INDEX statements.
QStringList indexes();

// The text of the CREATE statements for every table and index.
QString ddl();

// Creates every table and index, and the rows a new shop needs to start.
void create(Database& db);
// Creates every table and index of a new file, with no row.
void createTables(Database& db);
void insertStarterRows(Database& db);

// Empty when the database holds every table and column of ours; otherwise what is missing.
QStringList missing(Database& db);

// The reserved in-store account and the default on-duty employee.
inline const QString kShopAccount = QStringLiteral("A001");
inline const QString kDefaultWorkerCode = QStringLiteral("6475");
inline const QString kDefaultWorkerName = QStringLiteral("程 小九");

// How a shop file was opened.
enum class Opened { Existing, Created };

// Opens the shop at `path`, creating it when missing. Throws DbError with a
// message for the user (naming the file) when the file is not a database of
// ours or cannot be used; such a file is left untouched.
std::unique_ptr<Database> openShop(const QString& path, Opened* how = nullptr);
// The next openShop() of `path` takes it for a new shop if it is empty: the one-program lock made it
// so (any other empty file is not a shop and is refused).
void expectNewShop(const QString& path);

} // namespace Schema
