// The rules behind the reservation windows, without a widget: the customer the list is
// for, the list's filter and its status texts, the per-row state, the pick list of the
// new reservations, and writing and deleting reservations.
#pragma once

#include "db/Dataset.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace Reservations {

// "顯示型態": reservations not yet lent out, or all of them.
enum class Show { Pending = 1, All = 2 };
// "出借時間" without a limit; the other choices are a number of days either side of today.
inline constexpr int kAnyTime = 99999;

inline const QString kNoCustomerText = QStringLiteral("尚未取得客戶代號，無法辦理新增預約作業");

struct Customer {
    QString code, name, tel;
    bool found() const { return !code.isEmpty(); }
};

// The customer for a typed text: by code, then by exact name (the first registered of several
// with that name). byCode says which matched; with neither, the customer is empty.
struct Lookup {
    Customer customer;
    bool byCode = false;
};
Lookup findCustomer(Database& db, const QString& text);
// Status text of a found customer.
QString customerText(const Customer& c);

// A where clause over SubBook with its parameters and order, for Dataset::setTable. Only
// reservations whose book and customer exist are listed.
struct ListFilter {
    QString where;
    QString orderBy;
    Params params;
};
// The list for a typed customer text (empty: everyone), matched by code or by name as the
// lookup said; reservations whose desired day lies from `days` days before `today` to `days`
// after, both ends included (a reservation without a desired day never does).
ListFilter listFilter(const QString& text, bool byCode, Show show, int days, const QDate& today);
// The list as the window first opens: every pending reservation, with no date condition.
ListFilter openingFilter();
// Status texts describing a filter, and the one shown before the first refresh.
QString filterText(const QString& text, Show show, int days, const QDate& today);
QString openingFilterText();

// What the list shows beside a reservation's own columns.
struct Details {
    QString guestName, bookName, bookVol;
    qint64 onShelf = 0;   // the book's copies not lent out
    qint64 sameCount = 0; // reservations of this book by this customer, fulfilled ones counted
};
// The same beside each row of a list over SubBook (Dataset::setJoinedColumns): the columns
// G_Name, B_Name, B_Vol, Book_Num (copies not lent out) and Same_Count, and their joins.
QString joinedColumns();
QString joins();
// Details of every reservation the filter lists, by NO, read with one statement.
QHash<qint64, Details> details(Database& db, const ListFilter& filter);
// "有現書" or "無現書", or "重複預約" when the customer reserved the book more than once.
QString stateText(const Details& d);

// One reservation as the delete confirmation shows it (NO bound as :no).
QString oneSql();

// A pick-list entry: a book to reserve.
struct PickEntry {
    QString code, name, vol;
    // What the pick list shows: code, ten spaces, name, one space, volume.
    QString text() const;
};

// The books collected for new reservations, each code at most once (any letter case).
class PickList {
public:
    // False, and nothing added, when the code is already there.
    bool add(const PickEntry& entry);
    // Replaces the whole list (duplicates dropped, order kept).
    void replaceAll(const QList<PickEntry>& entries);
    void removeAt(int index); // an index out of range does nothing
    void clear();
    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<PickEntry>& entries() const { return m_entries; }
    QStringList codes() const;

private:
    QList<PickEntry> m_entries;
    QSet<QString> m_keys;
};

// Reads a typed desired day ("yyyy/MM/dd", "yyyy-MM-dd" or "yyyyMMdd"); invalid when it is not a day.
QDate parseDay(const QString& typed);

// Writes one reservation per book for the customer, made today and wanted on `wanted`, all in
// one transaction; with no books nothing is written. A day that is not valid, or a customer no longer there, is shown
// to the user and nothing is written (Abort). Returns the number written.
// `tick` hears how many are written so far, for a progress display.
int write(Database& db, const QString& guestCode, const QStringList& bookCodes, const QDate& today,
          const QDate& wanted, const std::function<void(qint64 done, qint64 total)>& tick = {});

// Above these counts the pick list asks before it takes a whole search result, and before it
// writes its reservations, saying how many.
inline constexpr int kAskBeforeAdding = 100;
inline constexpr int kAskBeforeWriting = 20;

// Deletes the reservation; false when it was no longer there.
bool remove(Database& db, qint64 no);

} // namespace Reservations
