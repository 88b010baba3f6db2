// Reading the books behind their labels.
#include "catalogue/BookLabels.h"

#include "db/Schema.h"

namespace BookLabels {

QList<Label> labels(Database& db, const QStringList& codes, QStringList* unknown)
{
    QList<Label> out;
    const QString sql = QStringLiteral("SELECT B.Code, B.Name, B.Vol, C.ClassName FROM BookDetail AS B "
                                       "LEFT JOIN ClassBook AS C ON C.ClassNum = B.Class_Num WHERE B.Code = :code");
    for (const QString& code : codes) {
        Statement st(db, sql); // the connection keeps it prepared
        st.bind({{QStringLiteral("code"), code}});
        if (!st.step()) {
            if (unknown)
                *unknown << code;
            continue;
        }
        Label l;
        l.code = st.value(0).toString();
        const QString vol = st.value(2).toString();
        l.heading = st.value(1).toString();
        if (!vol.isEmpty() && vol != QLatin1String("0"))
            l.heading += QStringLiteral(" 第%1集").arg(vol);
        if (const QString className = st.value(3).toString(); !className.isEmpty())
            l.lines << className;
        out << l;
    }
    return out;
}

namespace {

QStringList codes(Database& db, const QString& sql, const Params& params)
{
    QStringList out;
    Statement st(db, sql);
    st.bind(params);
    while (st.step())
        out << st.value(0).toString();
    return out;
}

} // namespace

QStringList stockedOn(Database& db, const QDate& day)
{
    return codes(db,
                 QStringLiteral("SELECT Code FROM BookDetail WHERE InBookData >= :from AND InBookData < :to "
                                "AND Code <> :shop ORDER BY Code"),
                 {{QStringLiteral("from"), day}, {QStringLiteral("to"), day.addDays(1)},
                  {QStringLiteral("shop"), Schema::kShopAccount}});
}

QStringList between(Database& db, const QString& from, const QString& to)
{
    return codes(db,
                 QStringLiteral("SELECT Code FROM BookDetail WHERE Code >= :from AND Code <= :to AND Code <> :shop "
                                "ORDER BY Code"),
                 {{QStringLiteral("from"), from}, {QStringLiteral("to"), to}, {QStringLiteral("shop"), Schema::kShopAccount}});
}

} // namespace BookLabels
