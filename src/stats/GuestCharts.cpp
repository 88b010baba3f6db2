// The customer analysis statements: each is one customer's rows through an index on the
// customer code, so moving through the list redraws the charts at once.
#include "stats/GuestCharts.h"

#include <QHash>

#include <map>

namespace GuestCharts {

std::vector<Slice> classSlices(Database& db, const QString& guestCode, int level)
{
    return classPies(db, guestCode, {level}).front();
}

std::vector<std::vector<Slice>> classPies(Database& db, const QString& guestCode, const std::vector<int>& levels)
{
    // The class nodes, few enough to hold; a class name groups without regard to case, as the
    // column compares.
    QHash<qint64, QString> nodes;
    {
        Statement st(db, QStringLiteral("SELECT ClassNum, ClassName FROM ClassBook WHERE ClassNum IS NOT NULL"));
        while (st.step())
            nodes.insert(st.integer(0), st.value(1).toString());
    }
    struct Tally {
        QString name;
        int loans = 0;
    };
    std::vector<std::map<QByteArray, Tally>> tallies(levels.size());
    // Loans per class number: the per-level prefixes are cut from the few distinct numbers.
    Statement st(db, QStringLiteral("SELECT CAST(B.Class_Num AS TEXT), COUNT(*) FROM Rent_Back AS R "
                                    "JOIN BookDetail AS B ON B.Code = R.Book_Code "
                                    "WHERE R.Guest_CODE = :Code AND B.Class_Num IS NOT NULL GROUP BY B.Class_Num"));
    st.bind({{QStringLiteral("Code"), guestCode}});
    while (st.step()) {
        const std::string_view number = st.text(0);
        const int loans = int(st.integer(1));
        for (size_t i = 0; i < levels.size(); ++i) {
            const int level = levels[i];
            if (level < 1 || std::ssize(number) < level)
                continue;
            bool ok = false;
            const qint64 prefix = QByteArray(number.data(), level).toLongLong(&ok);
            const auto node = ok ? nodes.constFind(prefix) : nodes.cend();
            if (node == nodes.cend())
                continue;
            Tally& t = tallies[i][node.value().toUtf8().toLower()];
            if (t.name.isEmpty())
                t.name = node.value();
            t.loans += loans;
        }
    }
    std::vector<std::vector<Slice>> out(levels.size());
    for (size_t i = 0; i < levels.size(); ++i)
        for (const auto& [key, t] : tallies[i])
            out[i].push_back({t.name, t.loans});
    return out;
}

std::vector<LoanDay> loansPerDay(Database& db, const QString& guestCode)
{
    std::vector<LoanDay> out;
    Statement st(db, QStringLiteral("SELECT substr(RDate, 1, 10) AS RDate2, COUNT(*), SUM(OverMoney <> 0), "
                                    "SUM(InStudy <> 0) FROM Rent_Back WHERE Guest_CODE = :Code "
                                    "GROUP BY RDate2 ORDER BY RDate2"));
    st.bind({{QStringLiteral("Code"), guestCode}});
    while (st.step())
        out.push_back({st.value(0).toString(), st.value(1).toInt(), st.value(2).toInt(), st.value(3).toInt()});
    return out;
}

std::vector<CostDay> spendingPerDay(Database& db, const QString& guestCode)
{
    std::vector<CostDay> out;
    Statement st(db, QStringLiteral("SELECT substr(CostDate, 1, 10) AS CDate, SUM(Cost), SUM(ABS(piece)) "
                                    "FROM GuestCost WHERE Guest_CODE = :Code GROUP BY CDate ORDER BY CDate"));
    st.bind({{QStringLiteral("Code"), guestCode}});
    while (st.step())
        out.push_back({st.value(0).toString(), st.value(1).toLongLong(), st.value(2).toLongLong()});
    return out;
}

} // namespace GuestCharts
