// Mode texts, the day's journal rows and the name lookups of the journal listing.
#include "customers/MoneyJournal.h"

namespace MoneyJournal {

const QList<ModeText>& modeTexts()
{
    static const QList<ModeText> texts = {
        {QStringLiteral("I"), QStringLiteral("存錢")},  {QStringLiteral("DR"), QStringLiteral("租書")},
        {QStringLiteral("PN"), QStringLiteral("賠償")}, {QStringLiteral("OV"), QStringLiteral("逾期")},
        {QStringLiteral("CO"), QStringLiteral("續租")}, {QStringLiteral("IN"), QStringLiteral("內閱")},
        {QStringLiteral("TH"), QStringLiteral("物品")}, {QStringLiteral("RT"), QStringLiteral("退款")}};
    return texts;
}

void openDay(Dataset& journal, const QDate& day)
{
    // A table dataset reads only the row ids at open: every row of a large journal opens at once.
    journal.clearParams();
    if (day.isValid()) {
        journal.setTable(QStringLiteral("GuestCost"), QStringLiteral("CostDate >= :d0 AND CostDate < :d1"),
                         QStringLiteral("CostDate, rowid"));
        journal.setParam(QStringLiteral("d0"), day);
        journal.setParam(QStringLiteral("d1"), day.addDays(1));
    } else {
        journal.setTable(QStringLiteral("GuestCost"), QString(), QStringLiteral("CostDate, rowid"));
    }
    journal.open();
}

QString NameCache::name(const QString& code)
{
    if (code.isEmpty())
        return {};
    const QString key = code.toLower();
    auto it = m_names.constFind(key);
    if (it == m_names.constEnd())
        it = m_names.insert(key, m_db.scalar(m_sql, {{QStringLiteral("code"), code}}).toString());
    return *it;
}

} // namespace MoneyJournal
