// The period ranking's rules: the dates of a period, and the count of the loans of a period per
// book or per title, with the class split, the filters, the age bands, the rank within each
// group and the cut to the first rows of each group.
#pragma once

#include "db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

namespace TimeRank {

enum class Period { Year, Quarter, Month, Week, Day };

// The first and last day of the period that holds today ("本次") or of the one before ("上次").
// A week runs Sunday to Saturday and is the one that holds yesterday.
std::pair<QDate, QDate> periodDates(Period period, bool previous, const QDate& today);

enum class Sex { Any, Male, Female, Unknown };
enum class InStore { Include, Only, Exclude };

struct Options {
    bool byClass = true;      // "書本分類": ranks restart in every class
    bool withAdult = false;   // "含十八禁"
    bool volumesApart = true; // "集數分開": each book code apart; otherwise each title
    Sex sex = Sex::Any;
    bool byAge = false; // "年齡分開"
    int ageWidth = 5;   // 2, 5 or 10 years a band
    InStore inStore = InStore::Include;
    int limit = 10; // rows of each rank group
};

// The whole ranking as one statement of the engine: fixed pieces only, every date and value
// bound (params()). run() gives the same rows; it counts in memory, several times faster on a
// year of loans. The tests and the benchmark hold the two side by side.
QString statement(const Options& options);
// Both days count whole: from the first day's midnight to the midnight after the last.
Params params(const Options& options, const QDate& from, const QDate& to);

// The label of an age band (the lowest band of 200 years and over stands for the shop's own
// in-store account, whose birthday lies far back).
QString ageLabel(int band, int width);
// The label of a row's band (Row::band), "生日未輸入" for customers without a birthday.
QString ageLabel(const QVariant& band, int width);
// The band number that gathers every band of 200 years and over.
int shopBand(int width);

struct Row {
    QVariant band; // the age band's number, null for a customer without a birthday; 0 without bands
    QString ageView;
    int rank = 0;
    QString className, bookName, vol, code;
    bool over18 = false;
    int count = 0;
    bool operator==(const Row&) const = default;
};
// A rank group whose cut left out rows that have the same count as its last row shown.
struct Tie {
    QString group; // the class and/or age band of the group; empty for one list
    int rank = 0;  // the last rank shown
    int more = 0;  // rows left out with its count
};

// What the ranking reads beside the period's loans (the customers with their bands, the classes,
// the books), kept between the searches of one window while the file is unchanged: reading two
// hundred thousand books at every search costs more than counting a month of loans.
class Reads {
public:
    Reads();
    ~Reads();
    Reads(const Reads&) = delete;
    Reads& operator=(const Reads&) = delete;
    // Lets go of what was kept; the next search reads it again.
    void clear();
    // How many times the customers and the books were read from the file (for the tests).
    int customerReads() const;
    int bookReads() const;

private:
    friend std::vector<Row> run(Database&, const Options&, const QDate&, const QDate&, Reads*, std::vector<Tie>*);
    struct Data;
    std::unique_ptr<Data> d;
};

// With `kept`, the customers, classes and books come from it while the file is unchanged;
// `ties`, when given, hears of every group whose cut left out rows of its last count.
std::vector<Row> run(Database& db, const Options& options, const QDate& from, const QDate& to,
                     Reads* kept = nullptr, std::vector<Tie>* ties = nullptr);
inline std::vector<Row> run(Database& db, const Options& options, const QDate& from, const QDate& to,
                            std::vector<Tie>* ties)
{
    return run(db, options, from, to, nullptr, ties);
}
// "第 10 名同分尚有 3 本", with the group in front when there is one ("漫畫：...").
QString tieText(const Tie& tie);
// The same rows through statement(): what run() is checked against.
std::vector<Row> runStatement(Database& db, const Options& options, const QDate& from, const QDate& to);
// The reads run() makes, in order: the customers, the loans of the period, the classes, the books.
QStringList readStatements(const Options& options);

} // namespace TimeRank
