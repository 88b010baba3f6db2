// Mode texts, the day's journal rows and the name lookups of the journal listing.
#include "customers/MoneyJournal.h"

#include "core/Counter.h"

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

void openDay(Dataset& journal, const QDate& day, const QString& counter)
{
    // A table dataset reads only the row ids at open: every row of a large journal opens at once.
    journal.clearParams();
    QStringList where;
    if (day.isValid()) {
        where << QStringLiteral("CostDate >= :d0 AND CostDate < :d1");
        journal.setParam(QStringLiteral("d0"), day);
        journal.setParam(QStringLiteral("d1"), day.addDays(1));
    }
    if (!counter.isEmpty()) {
        where << QStringLiteral("Counter = :counter");
        journal.setParam(QStringLiteral("counter"), counter);
    }
    journal.setTable(QStringLiteral("GuestCost"), where.join(QStringLiteral(" AND ")), QStringLiteral("CostDate, rowid"));
    journal.open();
}

QStringList counters(Database& db)
{
    // The hand-overs name every counter that ever closed a shift (a short table; the journal is not).
    QStringList out{Counter::name()};
    Statement st(db, QStringLiteral("SELECT DISTINCT Counter FROM WorkClass WHERE Counter IS NOT NULL"));
    st.bind({});
    while (st.step())
        if (const QString c = st.value(0).toString(); !out.contains(c, Qt::CaseInsensitive))
            out << c;
    out.sort(Qt::CaseInsensitive);
    return out;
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
