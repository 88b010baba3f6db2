// The per-book statements, served by the index on Rent_Back(Book_Code, ...).
#include "stats/BookRentals.h"

namespace BookRentals {

std::vector<Point> load(Database& db, const QString& bookCode, Grouping grouping)
{
    const int width = grouping == Grouping::Day ? 10 : grouping == Grouping::Month ? 7 : 4;
    QString sql = QStringLiteral("SELECT substr(RDate, 1, :Width) AS RDate2, COUNT(*), SUM(OverMoney <> 0), "
                                 "SUM(InStudy <> 0) FROM Rent_Back ");
    if (!bookCode.isEmpty())
        sql += QStringLiteral("WHERE Book_Code = :Code ");
    sql += QStringLiteral("GROUP BY RDate2 ORDER BY RDate2");
    std::vector<Point> out;
    Statement st(db, sql);
    st.bind({{QStringLiteral("Code"), bookCode}, {QStringLiteral("Width"), width}});
    while (st.step()) {
        QString key = st.value(0).toString();
        key.replace(QLatin1Char('-'), grouping == Grouping::Month ? QLatin1Char('.') : QLatin1Char('/'));
        out.push_back({key, st.value(1).toInt(), st.value(2).toInt(), st.value(3).toInt()});
    }
    return out;
}

} // namespace BookRentals
