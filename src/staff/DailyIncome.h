// The daily income record: one DayCost row per day, recomputed on demand from the
// money journal, the loan ledger and the shift hand-overs.
#pragma once

#include "db/Database.h"

#include <QDate>

#include <functional>

namespace DailyIncome {

// The figures of one day, as DayCost stores them.
struct DayFigures {
    qint64 money = 0, CostIn = 0, CostOut = 0, money2 = 0, OverMoney = 0, realMoney = 0;
    qint64 RetBook = 0, BackBook = 0, InBook = 0, GuestNum = 0;
    qint64 ComMon = 0, FicMon = 0, MegMon = 0, OthMon = 0;
};

// Reads the day's figures from the ledgers: the day runs from its midnight, included, to the
// next midnight, excluded; the cash count is the latest hand-over up to 02:24 of the next day.
DayFigures compute(Database& db, const QDate& day);

// Recomputes and stores the day's row, inserting it when missing, in one transaction. After an
// error the row is as it was, the clerk is told ("新增每日資料錯誤！") and false comes back.
bool RecomputeDay(Database& db, const QDate& day);

// The last day of the month of `day` that a month recomputation covers: today in the current
// month, the month's last day otherwise.
QDate lastDayToRecompute(const QDate& day, const QDate& today);

// Recomputes every day of the month of `day` up to lastDayToRecompute, going on after a day
// that failed. progress(percent) is told before each day and with 100 at the end.
void RecomputeMonth(Database& db, const QDate& day, const std::function<void(int percent)>& progress = {});

} // namespace DailyIncome
