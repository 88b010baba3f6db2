// Recomputing DayCost rows: journal totals by mode, loans by state and category,
// customers served and the day's last cash count.
#include "staff/DailyIncome.h"

#include "core/Prompts.h"
#include "db/Clock.h"
#include "db/Schema.h"

#include <cmath>

namespace DailyIncome {

namespace {

// Every statement compares the column with the day's bounds, so that the date indexes serve it.
Params dayBounds(const QDate& day)
{
    return {{QStringLiteral("d0"), day}, {QStringLiteral("d1"), day.addDays(1)}};
}

bool is(const QVariant& v, const char* code)
{
    return v.toString().compare(QLatin1String(code), Qt::CaseInsensitive) == 0;
}

} // namespace

DayFigures compute(Database& db, const QDate& day)
{
    DayFigures f;
    const Params bounds = dayBounds(day);
    {
        Statement st(db, QStringLiteral("SELECT Mode, SUM(ABS(Cost)), SUM(ABS(piece)) FROM GuestCost "
                                        "WHERE CostDate >= :d0 AND CostDate < :d1 GROUP BY Mode"));
        st.bind(bounds);
        while (st.step()) {
            const QVariant mode = st.value(0);
            const qint64 cost = st.value(1).toLongLong(), piece = st.value(2).toLongLong();
            if (is(mode, "I"))
                f.money = cost; // the cash paid, not the credit granted
            else if (is(mode, "DR") || is(mode, "CO"))
                f.CostOut += piece;
            else if (is(mode, "IN"))
                f.CostIn = piece;
            else if (is(mode, "OV"))
                f.OverMoney = piece;
            else if (is(mode, "TH"))
                f.money2 = piece;
        }
    }
    {
        // Books lent: the day's rentals still out when the day ended. A rental returned on a later
        // day has become "BCK" since, so it is told by the rental journal row that points at it;
        // a rental returned the same day counts only as returned. Every other state counts on the
        // day it closed. So a past day keeps its figures however often it is recomputed.
        Params p = bounds;
        p.insert(QStringLiteral("d2"), day.addDays(2)); // a visit settled after midnight
        Statement st(db, QStringLiteral("SELECT 'RetB', COUNT(*) FROM Rent_Back WHERE RDate >= :d0 AND RDate < :d1 "
                                        "AND (Bstate = 'RetB' OR (Bstate = 'BCK' AND BDate >= :d1 AND idno IN "
                                        "(SELECT CAST(Tran_CODE AS INTEGER) FROM GuestCost WHERE Mode = 'DR' "
                                        "AND CostDate >= :d0 AND CostDate < :d2))) "
                                        "UNION ALL "
                                        "SELECT Bstate, COUNT(*) FROM Rent_Back WHERE NOT Bstate IN ('con1', 'RetB') "
                                        "AND BDate >= :d0 AND BDate < :d1 GROUP BY Bstate"));
        st.bind(p);
        while (st.step()) {
            const QVariant state = st.value(0);
            const qint64 n = st.value(1).toLongLong();
            if (is(state, "RetB") || is(state, "Ret"))
                f.RetBook += n;
            else if (is(state, "BCK"))
                f.BackBook += n;
            else if (is(state, "IN"))
                f.InBook += n;
        }
    }
    {
        Params p = bounds;
        p.insert(QStringLiteral("shop"), Schema::kShopAccount);
        f.GuestNum = db.scalar(QStringLiteral("SELECT COUNT(DISTINCT Guest_CODE) FROM Rent_Back "
                                              "WHERE RDate >= :d0 AND RDate < :d1 AND Guest_CODE <> :shop"),
                               p)
                         .toLongLong();
    }
    {
        Statement st(db, QStringLiteral("SELECT substr(B.Class_Num, 1, 1) AS Num, SUM(ABS(R.piece)) "
                                        "FROM Rent_Back AS R JOIN BookDetail AS B ON R.Book_Code = B.Code "
                                        "WHERE R.RDate >= :d0 AND R.RDate < :d1 GROUP BY Num"));
        st.bind(bounds);
        while (st.step()) {
            const QString num = st.value(0).toString();
            const qint64 money = st.value(1).toLongLong();
            if (num == QLatin1String("1"))
                f.ComMon = money;
            else if (num == QLatin1String("2"))
                f.FicMon = money;
            else if (num == QLatin1String("3"))
                f.MegMon = money;
            else
                f.OthMon += money;
        }
    }
    {
        // A hand-over made after midnight, up to 02:24, still closes the day before.
        Statement st(db, QStringLiteral("SELECT 2000 * ifnull(TwoThousand, 0) + 1000 * ifnull(Thousand, 0) "
                                        "+ 500 * ifnull(FiveHundred, 0) + 100 * ifnull(Hundred, 0) "
                                        "+ 50 * ifnull(FiveTen, 0) + 10 * ifnull(Ten, 0) + ifnull(One, 0) "
                                        "FROM WorkClass WHERE ClassTime >= :d0 AND ClassTime <= :late "
                                        "ORDER BY ClassTime DESC, NO DESC LIMIT 1"));
        st.bind({{QStringLiteral("d0"), day}, {QStringLiteral("late"), QDateTime(day.addDays(1), QTime(2, 24))}});
        if (st.step())
            f.realMoney = st.value(0).toLongLong();
    }
    return f;
}

bool RecomputeDay(Database& db, const QDate& day)
{
    try {
        Transaction tx(db);
        const DayFigures f = compute(db, day);
        const Params bounds = dayBounds(day);
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM DayCost WHERE DayDate >= :d0 AND DayDate < :d1"), bounds)
                .toLongLong() == 0)
            db.exec(QStringLiteral("INSERT INTO DayCost (DayDate) VALUES (:d0)"), {{QStringLiteral("d0"), day}});
        Params p = bounds;
        const std::pair<const char*, qint64> values[] = {
            {"money", f.money},         {"CostIn", f.CostIn},      {"CostOut", f.CostOut},   {"money2", f.money2},
            {"OverMoney", f.OverMoney}, {"RetBook", f.RetBook},    {"BackBook", f.BackBook}, {"InBook", f.InBook},
            {"GuestNum", f.GuestNum},   {"ComMon", f.ComMon},      {"FicMon", f.FicMon},     {"MegMon", f.MegMon},
            {"OthMon", f.OthMon},       {"realMoney", f.realMoney}};
        for (const auto& [name, value] : values)
            p.insert(QString::fromLatin1(name), value);
        db.exec(QStringLiteral("UPDATE DayCost SET money = :money, CostIn = :CostIn, CostOut = :CostOut, "
                               "money2 = :money2, OverMoney = :OverMoney, RetBook = :RetBook, BackBook = :BackBook, "
                               "InBook = :InBook, GuestNum = :GuestNum, ComMon = :ComMon, FicMon = :FicMon, "
                               "MegMon = :MegMon, OthMon = :OthMon, realMoney = :realMoney "
                               "WHERE DayDate >= :d0 AND DayDate < :d1"),
                p);
        tx.commit();
        return true;
    } catch (const DbError&) {
        Prompts::msgBox(QStringLiteral("新增每日資料錯誤！"), QStringLiteral("SQL錯誤！"), QStringLiteral("Err"));
        return false;
    }
}

QDate lastDayToRecompute(const QDate& day, const QDate& today)
{
    if (day.year() == today.year() && day.month() == today.month())
        return today;
    return QDate(day.year(), day.month(), day.daysInMonth());
}

void RecomputeMonth(Database& db, const QDate& day, const std::function<void(int percent)>& progress)
{
    const QDate last = lastDayToRecompute(day, Clock::today());
    const int days = last.day();
    for (int n = 1; n <= days; ++n) {
        if (progress)
            progress(int(std::lround(n * 100.0 / days)));
        RecomputeDay(db, QDate(day.year(), day.month(), n));
    }
    if (progress)
        progress(100);
}

} // namespace DailyIncome
