// The statement of the customer spending ranking.
#include "customers/SpendingRanking.h"

#include "customers/GuestRules.h"
#include "db/Schema.h"

#include <algorithm>

namespace SpendingRanking {

namespace {

struct MeasureDef {
    const char* text;
    const char* caption;
    const char* aggregate;
    const char* table;
    const char* condition;
    const char* dateColumn;
};

const MeasureDef& def(Measure m)
{
    static const MeasureDef defs[] = {
        {"花費排名", "花費金額", "SUM(X.piece)", "GuestCost", "X.piece <> 0", "CostDate"},
        {"租書排名", "租書本數", "COUNT(*)", "GuestCost", "X.Mode IN ('DR', 'CO', 'IN')", "CostDate"},
        {"逾期排名", "逾期金額", "-SUM(X.piece)", "GuestCost", "X.Mode = 'OV'", "CostDate"},
        {"未書還排名", "未還本數", "COUNT(*)", "Rent_Back", "X.flgRet = 0", "RDate"},
        {"繳款金額排名", "繳款金額", "SUM(X.Cost)", "GuestCost", "X.Mode = 'I'", "CostDate"},
    };
    return defs[std::clamp(int(m), 0, 4)];
}

} // namespace

QString measureText(Measure m)
{
    return QString::fromUtf8(def(m).text);
}

QString measureCaption(Measure m)
{
    return QString::fromUtf8(def(m).caption);
}

Query statement(Measure m, Field f, const QString& value, bool includeClosed, const QDate& from, const QDate& to)
{
    const MeasureDef& d = def(m);
    const QString date = QStringLiteral("X.") + QString::fromLatin1(d.dateColumn);
    Query q;
    // The period's rows are summed per customer first and only the sums meet the customers: joining
    // every journal row to its customer before grouping reads the customer once per row, 4 to 5
    // times slower over a month of a large shop.
    q.sql = QStringLiteral("WITH S AS MATERIALIZED (SELECT X.Guest_CODE, %1 AS SUM1 FROM %2 AS X\n"
                           " WHERE X.Guest_CODE <> :shop AND %3 AND %4 >= :d0 AND %4 < :d1 GROUP BY X.Guest_CODE)\n"
                           "SELECT S.SUM1, G.GuestCode, G.Name, G.TEL, G.TEL2, G.SEX, G.ID_number, G.Leave_Mon, "
                           "G.Pledge_Mon, G.Email, G.Birthday, G.ADDR, G.ADDR2, G.VIP_number, G.Total_Mon, G.Pay_Num, "
                           "G.Last_Mon, G.Last_Rent, G.Come_Date, G.Over_Date, G.Papers, G.ID_Save, G.IsClose, G.PS\n"
                           "FROM S JOIN Guest AS G ON G.GuestCode = S.Guest_CODE\n"
                           "WHERE G.GuestCode <> :shop")
                .arg(QString::fromLatin1(d.aggregate), QString::fromLatin1(d.table), QString::fromLatin1(d.condition),
                     date);
    q.params.insert(QStringLiteral("shop"), Schema::kShopAccount);
    q.params.insert(QStringLiteral("d0"), from);
    q.params.insert(QStringLiteral("d1"), to.addDays(1)); // the last day counts whole
    if (!value.isEmpty()) {
        const QString like = QStringLiteral(" LIKE :pattern ESCAPE '\\'");
        if (f == Field::Phone) {
            q.sql += QStringLiteral("\n AND (G.TEL") + like + QStringLiteral(" OR G.TEL2") + like + QLatin1Char(')');
            q.params.insert(QStringLiteral("pattern"), GuestSearch::likePrefix(value));
        } else {
            const QString column = f == Field::Code       ? QStringLiteral("G.GuestCode")
                                   : f == Field::IdNumber ? QStringLiteral("G.ID_number")
                                                          : QStringLiteral("G.Name");
            q.sql += QStringLiteral("\n AND ") + column + like;
            q.params.insert(QStringLiteral("pattern"), QLatin1Char('%') + GuestSearch::likePrefix(value));
        }
    }
    if (!includeClosed)
        q.sql += QStringLiteral("\n AND G.IsClose = 0");
    q.sql += QStringLiteral("\nORDER BY S.SUM1 DESC, G.GuestCode");
    return q;
}

} // namespace SpendingRanking
