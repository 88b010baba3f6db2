// The money journal as the windows list it: the texts of its modes and the rows of
// one day, and the names looked up for its codes.
#pragma once

#include "db/Dataset.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace MoneyJournal {

// Stored mode codes and the texts shown for them.
struct ModeText {
    QString code, text;
};
const QList<ModeText>& modeTexts();

// Opens `journal` on GuestCost, oldest first: the rows of the day from its midnight, included,
// to the next midnight, excluded; every row when `day` is not a valid date. Only counter
// `counter`'s rows when one is named.
void openDay(Dataset& journal, const QDate& day, const QString& counter = {});

// The counters that wrote journal rows or hand-overs, this one among them, in order of name.
QStringList counters(Database& db);

// Names of customer or employee codes, each looked up once (codes compared without regard to case).
class NameCache {
public:
    // `sql` selects the name of the code bound as :code.
    NameCache(Database& db, const QString& sql) : m_db(db), m_sql(sql) {}
    QString name(const QString& code);
    void clear() { m_names.clear(); }

private:
    Database& m_db;
    QString m_sql;
    QHash<QString, QString> m_names;
};

} // namespace MoneyJournal
