// The period ranking's dates and statement.
//
// The loans of the period are counted per book code (and age band) first, on the range of
// RDate, and only the counts are joined to the books and classes: joining every loan to its
// title before grouping costs several times more on a year of loans.
#include "stats/TimeRankRules.h"

#include "db/Clock.h"
#include "db/Schema.h"

namespace TimeRank {

std::pair<QDate, QDate> periodDates(Period period, bool previous, const QDate& today)
{
    const int y = today.year();
    const int m = today.month();
    switch (period) {
    case Period::Year:
        return {QDate(y - previous, 1, 1), QDate(y - previous, 12, 31)};
    case Period::Quarter: {
        const QDate first = QDate(y, (m - 1) / 3 * 3 + 1, 1).addMonths(previous ? -3 : 0);
        return {first, first.addMonths(3).addDays(-1)};
    }
    case Period::Month: {
        const QDate first = QDate(y, m, 1).addMonths(previous ? -1 : 0);
        return {first, first.addMonths(1).addDays(-1)};
    }
    case Period::Week: {
        const QDate yesterday = today.addDays(-1);
        const int w = yesterday.dayOfWeek() % 7 + 1; // Sunday 1 .. Saturday 7
        const QDate sunday = today.addDays(-w - (previous ? 7 : 0));
        return {sunday, sunday.addDays(6)};
    }
    case Period::Day:
        break;
    }
    const QDate day = today.addDays(previous ? -1 : 0);
    return {day, day};
}

int shopBand(int width)
{
    return (200 + width - 1) / width;
}

QString ageLabel(int band, int width)
{
    if (band >= shopBand(width))
        return QStringLiteral("店內資料");
    return QStringLiteral("%1 ~ %2").arg(band * width).arg(band * width + width - 1);
}

QString statement(const Options& o)
{
    // The loans of the period per book code (and age band): customers whose row is missing are
    // not counted, as a loan whose book or class row is missing is not (the joins below).
    QString counted = QStringLiteral("SELECT R.Book_Code AS Code, ");
    if (o.byAge)
        counted += QStringLiteral("min((:ThisYear - CAST(substr(G.Birthday, 1, 4) AS INTEGER)) / :Width, :ShopBand) "
                                  "AS Band, ");
    else
        counted += QStringLiteral("0 AS Band, ");
    counted += QStringLiteral("COUNT(*) AS N FROM Rent_Back AS R JOIN Guest AS G ON G.GuestCode = R.Guest_CODE "
                              "WHERE R.RDate >= :Date1 AND R.RDate < :Date2 ");
    if (o.sex != Sex::Any)
        counted += QStringLiteral("AND G.SEX = :Sex ");
    if (o.inStore == InStore::Only)
        counted += QStringLiteral("AND R.Guest_CODE = :Shop ");
    else if (o.inStore == InStore::Exclude)
        counted += QStringLiteral("AND R.Guest_CODE <> :Shop ");
    counted += QStringLiteral("GROUP BY R.Book_Code, Band");

    // Per book code, or per title (the class, the name and the adult mark) with the title
    // standing in for the code and the volume.
    QString grouped = o.volumesApart ? QStringLiteral("SELECT C.ClassName AS Class_Name, B.Code AS Book_Code, "
                                                      "B.Name AS Book_Name, B.Vol AS Book_Vol, ")
                                     : QStringLiteral("SELECT C.ClassName AS Class_Name, B.Name AS Book_Code, "
                                                      "B.Name AS Book_Name, B.Name AS Book_Vol, ");
    // A book code is one row of L already (per age band), so only titles need grouping again.
    grouped += o.volumesApart
                   ? QStringLiteral("B.Over_18 AS Book_Over_18, L.Band AS Guest_Age, L.N AS \"Count\" ")
                   : QStringLiteral("B.Over_18 AS Book_Over_18, L.Band AS Guest_Age, SUM(L.N) AS \"Count\" ");
    grouped += QStringLiteral("FROM L JOIN BookDetail AS B ON B.Code = L.Code "
                              "JOIN ClassBook AS C ON C.ClassNum = B.Class_Num ");
    if (!o.withAdult)
        grouped += QStringLiteral("WHERE B.Over_18 = 0 ");
    if (!o.volumesApart)
        grouped += QStringLiteral("GROUP BY C.ClassName, B.Name, B.Over_18, L.Band");

    // Ranks restart in every age band and, with the class split, in every class.
    QString partition = QStringLiteral("Guest_Age");
    if (o.byClass)
        partition += QStringLiteral(", Class_Name");
    const QString within = o.volumesApart ? QStringLiteral("\"Count\" DESC, Book_Vol, Book_Name, Book_Code")
                                          : QStringLiteral("\"Count\" DESC, Book_Name");
    QString order = QStringLiteral("Guest_Age IS NULL, Guest_Age, ");
    if (o.byClass)
        order += QStringLiteral("Class_Name, ");

    return QStringLiteral("WITH L AS (") + counted + QStringLiteral("), T AS (") + grouped +
           QStringLiteral("), K AS (SELECT *, ROW_NUMBER() OVER (PARTITION BY ") + partition +
           QStringLiteral(" ORDER BY ") + within +
           QStringLiteral(") AS Rank_1 FROM T) "
                          "SELECT Class_Name, Book_Code, Book_Name, Book_Vol, Book_Over_18, Guest_Age, \"Count\", "
                          "Rank_1 FROM K WHERE Rank_1 <= :Limit ORDER BY ") +
           order + QStringLiteral("Rank_1");
}

Params params(const Options& o, const QDate& from, const QDate& to)
{
    Params p{{QStringLiteral("Date1"), toDbText(from)},
             {QStringLiteral("Date2"), toDbText(to.addDays(1))},
             {QStringLiteral("Limit"), o.limit}};
    if (o.byAge) {
        p.insert(QStringLiteral("Width"), o.ageWidth);
        p.insert(QStringLiteral("ShopBand"), shopBand(o.ageWidth));
        p.insert(QStringLiteral("ThisYear"), Clock::today().year()); // an age is a difference of calendar years
    }
    static const QString sexes[] = {QString(), QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("n")};
    if (o.sex != Sex::Any)
        p.insert(QStringLiteral("Sex"), sexes[int(o.sex)]);
    if (o.inStore != InStore::Include)
        p.insert(QStringLiteral("Shop"), Schema::kShopAccount);
    return p;
}

std::vector<Row> run(Database& db, const Options& options, const QDate& from, const QDate& to)
{
    std::vector<Row> out;
    Statement st(db, statement(options));
    st.bind(params(options, from, to));
    while (st.step()) {
        Row r;
        r.className = st.value(0).toString();
        r.code = st.value(1).toString();
        r.bookName = st.value(2).toString();
        r.vol = st.value(3).toString();
        r.over18 = st.value(4).toBool();
        if (options.byAge)
            r.ageView =
                st.value(5).isNull() ? QStringLiteral("生日未輸入") : ageLabel(st.value(5).toInt(), options.ageWidth);
        r.count = st.value(6).toInt();
        r.rank = st.value(7).toInt();
        out.push_back(r);
    }
    return out;
}

} // namespace TimeRank
