// The shift hand-over without its windows: the cash count, the check of the
// employee taking over, the sums of a shift period and the WorkClass record,
// and the on-duty employee a restarted desk takes up again.
#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class Database;

namespace ShiftClose {

// The employee on duty and the moment the shift began.
struct Duty {
    QString code, name;
    QDateTime start;
};

// The seven denominations of the cash count, largest first, with the captions of their boxes.
inline constexpr std::array<int, 7> kDenominations{2000, 1000, 500, 100, 50, 10, 1};
inline constexpr int kMaxCount = 32767; // the counts are small integers
QString countCaption(int index);        // "二千元：" .. "壹元："

using Counts = std::array<qint64, 7>;
qint64 cashTotal(const Counts& counts);

// One cash box's text as a count: empty reads as 0. Otherwise the message to show (nothing is
// read): "金額輸入錯誤！" for what is no number, a message naming the box for a count above
// what the column holds.
struct CountRead {
    qint64 value = 0;
    QString error;
};
CountRead readCount(int index, const QString& text);

// The figures of a shift period, from its start, included, to the hand-over, excluded.
struct Sums {
    qint64 SellMoney = 0, GetMoney = 0, RetMoney = 0, RetInMoney = 0, fineMoney = 0;
    qint64 RetBook = 0, BacBook = 0, RetInBook = 0, PeopNum = 0;
};
Sums sumPeriod(Database& db, const QDateTime& from, const QDateTime& to);

// The cash that went through the drawer in a shift period (as the sums: start included, end
// excluded), each kind on its own line, and what the drawer should hold at its end.
struct CashFlow {
    qint64 opening = 0;  // the count handed over when the shift began
    qint64 payments = 0; // payments into balances and scheme sales: the cash of "I"
    qint64 refunds = 0;  // refunds paid out: the cash of "RT", 0 or less
    qint64 walkIns = 0;  // walk-in readings, paid at the desk
    qint64 amounts = 0;  // the desk's cash amounts
    qint64 other = 0;    // the cash of every other journal row
    qint64 expected() const { return opening + payments + refunds + walkIns + amounts + other; }
};
CashFlow cashFlow(Database& db, const QDateTime& from, const QDateTime& to);

struct CashLine {
    QString caption; // without a colon
    qint64 value;
};
// The lines of the flow in the order the windows and the sheet show them, the expected sum last.
std::vector<CashLine> cashLines(const CashFlow& flow);
// "短少" when the count is below what the drawer should hold, "溢收" when above, empty when equal.
QString differenceCaption(qint64 difference);

// The newest moment the shop holds, of a hand-over or a journal row (where several counters work
// the shop, of this counter's); invalid in a new shop.
QDateTime newestMoment(Database& db);
// What to tell the clerk at start when the computer's clock is behind that moment; empty when not.
QString clockWarning(Database& db, const QDateTime& now);

// The employee's name when the code and password match (the password without regard to case,
// an employee without one taking an empty password); nothing otherwise.
std::optional<QString> takerName(Database& db, const QString& code, const QString& password);

struct HandOver {
    QString overCode;           // the employee handing over
    QString takeCode, password; // the employee taking over
    Counts counts{};
    QDateTime shiftStart, moment; // the shift period; the moment also starts the next shift
};
struct Outcome {
    bool ok = false;
    QString error; // shown with caption "錯誤！" when not ok
    qint64 no = 0; // the new record's NO
    CashFlow flow; // the drawer as the record holds it
    Duty next;     // the employee now on duty, from the moment of the hand-over
};
// Checks both employees, then sums the period and writes the record in one transaction: a
// failure writes nothing and says why. Refused while another transaction (a desk visit not yet
// settled) is open, since that visit's outcome would decide the record's; and when the moment is
// not after the newest hand-over (a clock set back, or the same second), since the periods
// would overlap or a row of that second would fall between them.
Outcome handOver(Database& db, const HandOver& h);

// The employee on duty at start: the one who took over at the newest hand-over, from that
// moment; the shop's default employee when there was none, from this counter's first journal row
// (or `now`, before it wrote any).
Duty startingDuty(Database& db, const QDateTime& now);

} // namespace ShiftClose
