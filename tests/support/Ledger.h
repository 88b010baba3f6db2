// The ledger rule, checked after a test's visits: every customer's balance moved by exactly the
// sum of the journal rows written for that customer since the check began, and no journal row
// names a customer or a loan that does not exist.
#pragma once

#include "db/Database.h"
#include "db/Schema.h"

#include <QHash>
#include <QTest>

class Ledger {
public:
    // Takes each customer's balance less its journal as the starting point.
    explicit Ledger(Database& db) : m_db(db), m_start(offsets()) {}

    // Fails the running test, naming what is wrong, when the rule does not hold.
    bool holds(const char* file, int line)
    {
        QStringList faults;
        const QHash<QString, qint64> now = offsets();
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const auto start = m_start.constFind(it.key());
            if (start == m_start.cend())
                continue; // registered during the test: no balance of its own before it
            if (*start != it.value())
                faults << QStringLiteral("%1: balance moved %2 more than its journal")
                              .arg(it.key())
                              .arg(it.value() - *start);
        }
        const qint64 noCustomer =
            m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM GuestCost c WHERE NOT EXISTS "
                                       "(SELECT 1 FROM Guest g WHERE g.GuestCode = c.Guest_CODE)"))
                .toLongLong();
        if (noCustomer)
            faults << QStringLiteral("%1 journal rows name no customer").arg(noCustomer);
        const qint64 noLoan =
            m_db.scalar(QStringLiteral(
                            "SELECT COUNT(*) FROM GuestCost c WHERE c.Mode IN ('DR','CO','OV','PN','IN') "
                            "AND NOT EXISTS (SELECT 1 FROM Rent_Back r WHERE r.idno = CAST(c.Tran_CODE AS INTEGER))"))
                .toLongLong();
        if (noLoan)
            faults << QStringLiteral("%1 journal rows name no loan").arg(noLoan);
        if (faults.isEmpty())
            return true;
        QTest::qFail(qPrintable(QStringLiteral("ledger: ") + faults.join(QStringLiteral("; "))), file, line);
        return false;
    }

private:
    QHash<QString, qint64> offsets()
    {
        QHash<QString, qint64> out;
        Statement st(
            m_db, QStringLiteral("SELECT g.GuestCode, CAST(IFNULL(g.Leave_Mon, 0) AS INTEGER) - "
                                 "(SELECT IFNULL(SUM(c.piece), 0) FROM GuestCost c WHERE c.Guest_CODE = g.GuestCode) "
                                 "FROM Guest g WHERE g.GuestCode <> :shop"));
        st.bind({{QStringLiteral("shop"), Schema::kShopAccount}});
        while (st.step())
            out.insert(st.value(0).toString().toUpper(), st.value(1).toLongLong());
        return out;
    }

    Database& m_db;
    QHash<QString, qint64> m_start;
};

// Checks the ledger in a test function: fails it (and returns) when the rule does not hold.
#define LEDGER_HOLDS(ledger)                                                                                           \
    do {                                                                                                               \
        if (!(ledger).holds(__FILE__, __LINE__))                                                                       \
            return;                                                                                                    \
    } while (false)
