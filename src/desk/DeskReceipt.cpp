// Gathering a settled visit and writing its receipt.
#include "desk/DeskReceipt.h"

#include "db/Database.h"

#include <QMap>

namespace {

constexpr int kVisitSeconds = 60;

QList<QVariantList> rowsOf(Database& db, const QString& sql, const Params& params)
{
    Statement st(db, sql);
    st.bind(params);
    QList<QVariantList> out;
    while (st.step()) {
        QVariantList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << st.value(i);
        out << row;
    }
    return out;
}

QString money(qint64 v)
{
    const QString digits = QString::number(qAbs(v));
    return (v < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + digits;
}

// `left` and `right` on one line of `width` columns, the right one flush right.
QString spread(const QString& left, const QString& right, int width)
{
    const int gap = qMax(1, width - DeskReceipt::columns(left) - DeskReceipt::columns(right));
    return left + QString(gap, QLatin1Char(' ')) + right;
}

// Cuts a text to `width` columns.
QString cut(const QString& s, int width)
{
    QString out;
    int used = 0;
    for (QChar c : s) {
        const int w = DeskReceipt::columns(QString(c));
        if (used + w > width)
            break;
        out += c;
        used += w;
    }
    return out;
}

} // namespace

int DeskReceipt::columns(const QString& s)
{
    int n = 0;
    for (QChar c : s)
        n += c.unicode() >= 0x1100 ? 2 : 1;
    return n;
}

Receipt DeskReceipt::lastVisit(Database& db, const QString& customer)
{
    Receipt r;
    r.customerCode = customer;
    const Params who{{QStringLiteral("g"), customer}};
    const QDateTime journalled = dbDateTime(db.scalar(
        QStringLiteral("SELECT MAX(CostDate) FROM GuestCost WHERE Guest_CODE = :g AND Mode IN ('DR','CO','PN','OV')"),
        who));
    const QDateTime returned = dbDateTime(db.scalar(
        QStringLiteral("SELECT MAX(BDate) FROM Rent_Back WHERE Guest_CODE = :g AND flgRet = 1 AND Bstate = 'BCK'"),
        who));
    r.settledAt = qMax(journalled.isValid() ? journalled : QDateTime(), returned.isValid() ? returned : QDateTime());
    if (!r.settledAt.isValid())
        return r;
    const Params span{{QStringLiteral("g"), customer},
                      {QStringLiteral("from"), r.settledAt.addSecs(-kVisitSeconds)},
                      {QStringLiteral("to"), r.settledAt.addSecs(1)}};

    QMap<qint64, ReceiptLine> lines;
    auto lineOf = [&](qint64 idno, const QString& code, const QString& title) -> ReceiptLine& {
        ReceiptLine& l = lines[idno];
        l.idno = idno;
        if (l.bookCode.isEmpty()) {
            l.bookCode = code;
            l.title = title;
        }
        return l;
    };
    QString workerCode;
    const QString journal = QStringLiteral(
        "SELECT c.Mode, c.piece, c.worker, r.idno, r.Book_Code, b.Name, r.IDate FROM GuestCost c "
        "JOIN Rent_Back r ON r.idno = CAST(c.Tran_CODE AS INTEGER) LEFT JOIN BookDetail b ON b.Code = r.Book_Code "
        "WHERE c.Guest_CODE = :g AND c.Mode IN ('DR','CO','PN','OV') AND c.CostDate >= :from AND c.CostDate < :to "
        "ORDER BY c.NO");
    for (const auto& row : rowsOf(db, journal, span)) {
        const QString mode = row[0].toString();
        const qint32 charge = -qint32(row[1].toLongLong());
        workerCode = row[2].toString();
        ReceiptLine& l = lineOf(row[3].toLongLong(), row[4].toString(), row[5].toString());
        if (mode == QLatin1String("OV")) {
            l.fine += charge;
            r.fineTotal += charge;
            if (l.state.isEmpty())
                l.state = QStringLiteral("還書");
            continue;
        }
        l.price += charge;
        r.rentTotal += charge;
        if (mode == QLatin1String("DR")) {
            l.state = QStringLiteral("租書");
            l.due = dbDate(row[6]);
        } else if (mode == QLatin1String("PN")) {
            l.state = QStringLiteral("賠書");
        } else {
            l.state = QStringLiteral("續租");
            // The renewal is a new loan of the same copy, opened by the settlement.
            l.due = dbDate(db.scalar(QStringLiteral("SELECT IDate FROM Rent_Back WHERE Guest_CODE = :g AND "
                                                    "Book_Code = :b AND Bstate = 'con1' AND RDate >= :from "
                                                    "ORDER BY idno DESC LIMIT 1"),
                                     {{QStringLiteral("g"), customer},
                                      {QStringLiteral("b"), l.bookCode},
                                      {QStringLiteral("from"), r.settledAt.addSecs(-kVisitSeconds)}}));
        }
    }
    // Books returned in the visit, with or without a fine.
    for (const auto& row : rowsOf(db,
                                  QStringLiteral("SELECT r.idno, r.Book_Code, b.Name, r.IDate, r.WorkManCode FROM "
                                                 "Rent_Back r LEFT JOIN BookDetail b ON b.Code = r.Book_Code WHERE "
                                                 "r.Guest_CODE = :g AND r.flgRet = 1 AND r.Bstate = 'BCK' AND "
                                                 "r.BDate >= :from AND r.BDate < :to ORDER BY r.idno"),
                                  span)) {
        ReceiptLine& l = lineOf(row[0].toLongLong(), row[1].toString(), row[2].toString());
        l.state = QStringLiteral("還書");
        l.due = dbDate(row[3]);
    }
    r.lines = lines.values();

    r.customerName = db.scalar(QStringLiteral("SELECT Name FROM Guest WHERE GuestCode = :g"), who).toString();
    r.balance = db.scalar(QStringLiteral("SELECT Leave_Mon FROM Guest WHERE GuestCode = :g"), who).toLongLong();
    const QString name =
        db.scalar(QStringLiteral("SELECT Name FROM Worker WHERE CODE = :c"), {{QStringLiteral("c"), workerCode}})
            .toString();
    r.worker = name.isEmpty() ? workerCode : name;
    return r;
}

QString DeskReceipt::lastSettledCustomer(Database& db)
{
    return db
        .scalar(QStringLiteral("SELECT Guest_CODE FROM (SELECT Guest_CODE, CostDate AS At FROM GuestCost WHERE Mode "
                               "IN ('DR','CO','PN','OV') UNION ALL SELECT Guest_CODE, BDate FROM Rent_Back WHERE "
                               "flgRet = 1 AND Bstate = 'BCK') WHERE Guest_CODE <> 'A001' ORDER BY At DESC LIMIT 1"))
        .toString();
}

QStringList DeskReceipt::text(const Receipt& r, const QString& shopTitle, int width)
{
    const QString rule(width, QLatin1Char('-'));
    QStringList out;
    const int pad = qMax(0, (width - columns(shopTitle)) / 2);
    out << QString(pad, QLatin1Char(' ')) + shopTitle;
    out << QStringLiteral("日期：") + r.settledAt.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    out << QStringLiteral("客戶：%1 %2").arg(r.customerCode, r.customerName);
    out << QStringLiteral("值班：") + r.worker;
    out << rule;
    for (const ReceiptLine& l : r.lines) {
        out << cut(QStringLiteral("%1 %2").arg(l.state, l.title.isEmpty() ? l.bookCode : l.title), width);
        const bool returned = l.state == QStringLiteral("還書");
        QString left = QStringLiteral("  ") + l.bookCode;
        if (l.due.isValid())
            left += (returned ? QStringLiteral(" 原到期 ") : QStringLiteral(" 到期 ")) +
                    l.due.toString(QStringLiteral("MM/dd"));
        // A returned book costs nothing but its fine.
        QString right = returned ? QString() : money(l.price);
        if (l.fine)
            right += QStringLiteral(" 罰") + money(l.fine);
        out << spread(left, right, width);
    }
    out << rule;
    out << spread(QStringLiteral("租金合計"), money(r.rentTotal), width);
    out << spread(QStringLiteral("逾期罰款"), money(r.fineTotal), width);
    out << spread(QStringLiteral("本次合計"), money(r.rentTotal + r.fineTotal), width);
    out << spread(QStringLiteral("餘額"), money(r.balance), width);
    out << rule;
    out << QStringLiteral("請於到期日前還書，謝謝光臨");
    return out;
}
