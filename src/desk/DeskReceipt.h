// The receipt of a customer's last settled visit, gathered from what the settlement wrote: the
// journal rows of its charges (rentals, renewals, compensations, fines) and the loans it closed,
// with the customer's balance after it; and the receipt's text, laid out for a till roll.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Database;

struct ReceiptLine {
    qint64 idno = 0; // the loan
    QString bookCode, title;
    QString state; // 租書, 續租, 還書, 賠書
    qint32 price = 0;
    qint32 fine = 0;
    QDate due; // a rental's or renewal's new due date; a returned book's old one
};

struct Receipt {
    QString customerCode, customerName;
    QString worker; // the employee on duty, by name (by code when the name is unknown)
    QDateTime settledAt;
    QList<ReceiptLine> lines;
    qint64 rentTotal = 0, fineTotal = 0, balance = 0;
    bool isEmpty() const { return lines.isEmpty(); }
};

namespace DeskReceipt {

// The customer's last settled visit; empty when the customer has none. A settlement's rows all
// carry its moment to within a few seconds, so rows up to a minute before the latest belong to it.
Receipt lastVisit(Database& db, const QString& customer);

// The customer of the shop's latest settled visit (the desk's recent list is empty after a
// restart); empty when there is none. The shop's own in-store account is left out.
QString lastSettledCustomer(Database& db);

// The receipt as lines of at most `width` columns (a CJK character takes two): 32 for a 58 mm
// roll, 48 for an 80 mm one.
QStringList text(const Receipt& receipt, const QString& shopTitle, int width);

// The display width of a text: two columns for a wide character, one otherwise.
int columns(const QString& s);

} // namespace DeskReceipt
