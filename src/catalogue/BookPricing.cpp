// Re-pricing by tiers, and the tier and rule checks.
#include "catalogue/BookPricing.h"

#include "catalogue/FieldFit.h"
#include "db/SlowWork.h"

#include <QElapsedTimer>

#include <sqlite3.h>

namespace BookPricing {

namespace {

// The tier's class code as a text prefix: whole codes without a decimal part, none as "".
const QString kPrefix =
    QStringLiteral("CASE WHEN ClassCode IS NULL THEN '' WHEN ClassCode = CAST(ClassCode AS INTEGER) "
                   "THEN CAST(CAST(ClassCode AS INTEGER) AS TEXT) ELSE CAST(ClassCode AS TEXT) END");
// A whole positive code as a number; such a code is matched through the index on Class_Num.
const QString kNumber = QStringLiteral(
    "CASE WHEN ClassCode > 0 AND ClassCode = CAST(ClassCode AS INTEGER) THEN CAST(ClassCode AS INTEGER) END");

} // namespace

QString repriceSql(bool single)
{
    // A positive class number c begins with the digits of a positive code p exactly when
    // c / 10^k = p for some k: each book, read in table order, looks its prefixes up among the
    // tiers. Other codes (none, negative, not whole) compare the texts. Each book then takes its
    // best tier once. Books with no class number or list price match no tier.
    return QStringLiteral(
               "WITH tier AS MATERIALIZED (SELECT NO, ChaStatr, ChaEnd, RetCostNew, RetCostOld, RetinCost, "
               "OverCostNew, OverCostOld, %1 AS pfx, %2 AS num FROM BookCost%3), "
               "pow(m) AS MATERIALIZED (VALUES (1), (10), (100), (1000), (10000), (100000), (1000000), (10000000), "
               "(100000000), (1000000000)), "
               "pairs AS (SELECT b.rowid AS rid, t.* FROM BookDetail AS b CROSS JOIN pow CROSS JOIN tier AS t "
               "ON t.num = b.Class_Num / pow.m WHERE b.Class_Num >= pow.m AND b.Money BETWEEN t.ChaStatr AND t.ChaEnd "
               "UNION ALL SELECT b.rowid AS rid, t.* FROM tier AS t CROSS JOIN BookDetail AS b "
               "ON substr(CAST(b.Class_Num AS TEXT), 1, length(t.pfx)) = t.pfx "
               "WHERE t.num IS NULL AND b.Money BETWEEN t.ChaStatr AND t.ChaEnd), "
               "best AS (SELECT rid, RetCostNew, RetCostOld, RetinCost, OverCostNew, OverCostOld, "
               "row_number() OVER (PARTITION BY rid ORDER BY length(pfx) DESC, NO) AS rank FROM pairs) "
               "UPDATE BookDetail SET Cost_New = best.RetCostNew, Cost_Old = best.RetCostOld, "
               "Cost_In = best.RetinCost, Over_New = best.OverCostNew, Over_Old = best.OverCostOld "
               "FROM best WHERE best.rank = 1 AND BookDetail.rowid = best.rid")
        .arg(kPrefix, kNumber, single ? QStringLiteral(" WHERE NO = :ANO") : QString());
}

namespace {

// Lets the engine call the tick between steps of a long statement, as long as it runs.
class TickWhileRunning {
public:
    TickWhileRunning(Database& db, const Tick& tick) : m_db(db), m_tick(tick)
    {
        // The file's engine alone calls back while a statement runs; on a server the statement runs whole.
        if (!m_tick || m_db.server())
            return;
        m_clock.start();
        sqlite3_progress_handler(m_db.handle(), 20000, &TickWhileRunning::step, this);
    }
    ~TickWhileRunning()
    {
        if (m_tick && !m_db.server())
            SlowWork::listen(m_db.handle()); // the connection beats again
    }
    TickWhileRunning(const TickWhileRunning&) = delete;
    TickWhileRunning& operator=(const TickWhileRunning&) = delete;

private:
    static int step(void* self)
    {
        auto* me = static_cast<TickWhileRunning*>(self);
        if (me->m_clock.elapsed() >= 50) {
            me->m_clock.restart();
            me->m_tick();
        }
        return 0; // never interrupts
    }

    Database& m_db;
    const Tick& m_tick;
    QElapsedTimer m_clock;
};

int run(Database& db, bool single, qint64 tierNo, const Tick& tick)
{
    Params p;
    if (single)
        p.insert(QStringLiteral("ANO"), tierNo);
    Transaction tx(db);
    int n = 0;
    {
        TickWhileRunning ticking(db, tick);
        n = db.exec(repriceSql(single), p);
    }
    tx.commit();
    return n;
}

} // namespace

int repriceByTier(Database& db, qint64 tierNo, const Tick& tick)
{
    return run(db, true, tierNo, tick);
}

int repriceAll(Database& db, const Tick& tick)
{
    return run(db, false, 0, tick);
}

void checkTierBeforePost(Dataset& tier)
{
    static const QList<FieldFit> fits = [] {
        QList<FieldFit> f;
        for (const auto& [field, caption] :
             QList<QPair<QString, QString>>{{QStringLiteral("RetCostNew"), QStringLiteral("外借租金 新")},
                                            {QStringLiteral("RetCostOld"), QStringLiteral("外借租金 舊")},
                                            {QStringLiteral("RetinCost"), QStringLiteral("內閱")},
                                            {QStringLiteral("OverCostNew"), QStringLiteral("逾期 新")},
                                            {QStringLiteral("OverCostOld"), QStringLiteral("逾期 舊")}})
            f.append({field, caption, Schema::Type::Int16, 0, std::nullopt});
        return f + fitsOf(QStringLiteral("BookCost"), {{QStringLiteral("ClassName"), QStringLiteral("名稱")}});
    }();
    requireFit(tier, fits);
}

void checkRuleBeforePost(Dataset& rule)
{
    static const QList<FieldFit> fits =
        fitsOf(QStringLiteral("CustBookDay"), {{QStringLiteral("ClassName"), QStringLiteral("名稱")}});
    requireFit(rule, fits);
}

bool isInverted(const QVariant& start, const QVariant& end)
{
    bool okStart = false, okEnd = false;
    const double s = start.toDouble(&okStart), e = end.toDouble(&okEnd);
    return !start.isNull() && !end.isNull() && okStart && okEnd && s > e;
}

QSet<qint64> overlappingRules(Database& db)
{
    QSet<qint64> out;
    Statement st(db, QStringLiteral("SELECT a.NO FROM CustBookDay AS a WHERE EXISTS (SELECT 1 FROM CustBookDay AS b "
                                    "WHERE b.NO <> a.NO AND b.ClassNum = a.ClassNum "
                                    "AND b.RetBookStart <= a.RetBookEnd AND a.RetBookStart <= b.RetBookEnd "
                                    "AND b.RetBookStart <= b.RetBookEnd AND a.RetBookStart <= a.RetBookEnd)"));
    while (st.step())
        out.insert(st.value(0).toLongLong());
    return out;
}

} // namespace BookPricing
