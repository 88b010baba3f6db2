// The desk's statements. Each one is served by an index: the lines by
// (Guest_CODE, flgRet), books by the unique Code, today's rows by RDate, loan
// rows by idno; every value comes in as a parameter.
#pragma once

#include <QString>

namespace DeskSql {

// The columns of a row of the desk's list: the loan and its book (the book's Vol).
inline QString loanColumns()
{
    return QStringLiteral("R.idno, R.Guest_CODE, R.Book_Code, B.Name, B.Vol, R.piece, R.RDate, R.IDate, R.BDate, "
                          "R.InStudy, R.flgRet, R.Bstate, R.OverMoney, B.Code, B.Author, B.Publish, B.Class_Num, "
                          "B.Money, B.Cost_New, B.Cost_Old, B.Cost_In, B.Over_New, B.Over_Old, B.Over_18, B.\"END\", "
                          "B.Brrow_Total, B.Spec_Day, B.New_Day, B.Sub_Day, B.RetNum, B.Number, B.\"Index\"");
}

// A lines row: those and whether the book has a reservation row. That one is asked per row
// through the reservations' index: as an EXISTS a server hashes every reservation first, its
// codes compared without regard to case, which took it 3 ms for a list of fifty.
inline QString lineColumns()
{
    return loanColumns() +
           QStringLiteral(", (SELECT 1 FROM SubBook S WHERE S.BookCode = B.Code LIMIT 1) IS NOT NULL AS Reserved");
}

// The open loans of a customer, the visit's new rentals among them (the key
// last, so rows made in the same second keep one order). A pending rental
// ("Ret") belongs to the visit that entered it: only this visit's own, whose
// keys :Pending holds as a JSON array, are lines here.
inline QString customerLines()
{
    return QStringLiteral("SELECT ") + lineColumns() +
           QStringLiteral(" FROM Rent_Back R INNER JOIN BookDetail B ON R.Book_Code=B.Code"
                          " WHERE R.flgRet=0 AND R.Guest_CODE = :Guest_CODE"
                          " AND (R.Bstate IS NOT 'Ret' OR R.idno IN (SELECT value FROM json_each(:Pending)))"
                          " ORDER BY R.RDate,B.Name,R.Vol,R.Book_Code,R.idno");
}

// Today's in-store rows (the bounds of the day as :Today and :Tomorrow). They are no customer's
// lines, so whether their books are reserved is not asked: the list grows all day and is read
// again after every reading.
inline QString todayReadings()
{
    return QStringLiteral("SELECT ") + loanColumns() +
           QStringLiteral(" FROM Rent_Back R INNER JOIN BookDetail B ON R.Book_Code=B.Code"
                          " WHERE R.RDate >= :Today AND R.RDate < :Tomorrow AND R.InStudy = 1"
                          " ORDER BY R.RDate,B.Name,R.Vol,R.Book_Code,R.idno");
}

inline QString todayInStoreTotal()
{
    return QStringLiteral("SELECT COALESCE(SUM(piece), 0) AS InTotal FROM Rent_Back "
                          "WHERE RDate >= :Today AND RDate < :Tomorrow AND InStudy = 1");
}

// A book the desk may lend: the whole barcode, without regard to case, not scrapped.
inline QString findBook()
{
    return QStringLiteral("SELECT * FROM BookDetail WHERE Code = :CODE AND nullify = 0");
}

// Who has a book out: a rental still pending in a visit is not out yet.
inline QString holdersOfBook()
{
    return QStringLiteral("SELECT DISTINCT Guest_CODE FROM Rent_Back WHERE Book_Code = :BookCode AND flgRet = 0 "
                          "AND Bstate IS NOT 'Ret'");
}

inline QString guestsHoldingBook()
{
    return QStringLiteral("SELECT * FROM Guest WHERE GuestCode IN "
                          "(SELECT Guest_CODE FROM Rent_Back WHERE Book_Code = :BookCode AND flgRet = 0 "
                          "AND Bstate IS NOT 'Ret') ORDER BY GuestCode");
}

// The largest value of a 16-bit column.
inline constexpr int kInt16Max = 32767;

// A counter raised by one that stops at its column's largest value (an empty one counts from 0).
inline QString countUp(const char* column)
{
    const QString c = QLatin1String(column);
    return QStringLiteral("MIN(COALESCE(%1, 0) + 1, %2)").arg(c).arg(kInt16Max);
}

inline QString insertRental()
{
    return QStringLiteral("INSERT INTO Rent_Back (Guest_Code,Book_Code,RDate,IDate,New,piece,BDate,flgRet,InStudy,"
                          "BState,WorkManCode,Counter) VALUES (:Guest,:BookCode,:RDate,:IDate,'否',:piece,NULL,0,0,'Ret',"
                          ":Worker,:Counter)");
}

} // namespace DeskSql
