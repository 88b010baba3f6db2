// The rules behind the customer windows, without a widget: the defaults of a new
// customer, the check before a customer row is saved, the age shown beside the
// birthday, the password confirmation, and the statements of the customer search.
#pragma once

#include "db/Dataset.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace GuestRules {

// Loans and reservations hold customer codes of this length: a longer code could never rent.
inline constexpr int kMaxCodeLength = 10;

// Fills the defaults of a row just appended to a Guest table dataset.
void fillNewRow(Dataset& guest);
// The same defaults, column by column, for a row made elsewhere (an import).
void fillNewRow(const std::function<void(const QString& column, const QVariant& value)>& set);

// Before every save of a Guest row: a missing, too long or already used code is shown
// to the user and the save abandoned (Abort); the row stays in edit. A changed code that
// other rows hold is saved only once the clerk has confirmed how many rows go with it.
// The same as checkCode followed by confirmCodeMove.
void checkBeforePost(Dataset& guest);
void checkCode(Dataset& guest);
void confirmCodeMove(Dataset& guest);

// A customer's code changed in a pending edit: the stored code, the new one, and how many
// loans, journal rows and reservations hold the stored one.
struct CodeMove {
    QString from, to;
    qint64 loans = 0, journal = 0, reservations = 0;
    qint64 rows() const { return loans + journal + reservations; }
};
// What saving the current row would move; none when its code is not changed.
std::optional<CodeMove> codeMove(const Dataset& guest);
// Carries a changed code to the loans, journal rows and reservations that hold the stored
// one, so they stay the customer's; runs inside the save's transaction.
void carryCode(Dataset& guest);

// What a customer's row still holds the shop to: open loans, open reservations and a balance.
struct Ties {
    qint64 openLoans = 0;
    qint64 reservations = 0;
    double balance = 0;
    bool any() const { return openLoans > 0 || reservations > 0 || balance != 0; }
};
Ties tiesOf(Database& db, const QString& code);

// The stored values of the sex column and how every window shows them ("n" is unknown).
const QList<QPair<QString, QString>>& sexTexts();

// Whole years between the birthday and today followed by "歲"; empty without a birthday.
QString ageText(const QDate& birthday, const QDate& today);

// What the password field does once its confirmation is over.
struct PasswordVerdict {
    bool restore = false; // write the old password back
    bool refocus = false; // put the focus back into the field
};
// The focus leaves the password field holding `typed`; `old` was there when it took the focus.
// Asks the confirmation and shows the messages through Prompts.
PasswordVerdict leavePassword(const QString& typed, const QString& old);

} // namespace GuestRules

namespace GuestSearch {

enum class Field { Name, Code, IdNumber, Phone };

// A where clause over Guest with its parameters and order, for Dataset::setTable.
struct Filter {
    QString where;
    QString orderBy; // empty: the table's own order
    Params params;
};

// The customers whose chosen field begins with the literal text `value` (a quote, "%" or "_"
// in it is matched as itself), never the shop's own account; closed accounts only when asked.
// An empty value gives the starting list: every open account but the shop's own, by code.
Filter search(Field field, const QString& value, bool includeClosed);
// Every open account, the shop's own included, by code.
Filter allOpen();

// The loan history of the customer bound as :code, newest rental first; with onlyOut the
// rows in state "RetB" alone. Columns: those of Rent_Back, those of BookDetail and "Book.Vol".
QString historySql(bool onlyOut);

// `value` as a LIKE pattern matching it literally as a prefix (escape character "\").
QString likePrefix(const QString& value);

} // namespace GuestSearch
