// What the server is told for the file's statements where the two engines read the same words
// differently: where NULL sorts, and min()/max() of values with a NULL among them.
#include "db/PgDialect.h"

#include <QTest>

// Each row gives a statement as written for the file's engine, fragments the translated server
// text must contain, and fragments it must not; a row passes only when every one of them holds.
class TestPgDialect : public QObject {
    Q_OBJECT
private slots:
    void sortsAndPicksAsTheFile_data();
    void sortsAndPicksAsTheFile();
};

void TestPgDialect::sortsAndPicksAsTheFile_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("unsaid");
    // An ascending key gets NULLS FIRST, and the bare column name comes out quoted.
    QTest::newRow("up: NULL first") << "SELECT * FROM Guest ORDER BY Name"
                                    << QStringList{"ORDER BY \"Name\" NULLS FIRST"} << QStringList{};
    // Both descending keys get NULLS LAST with DESC or desc kept as spelled; the ascending key NO
    // is quoted but must be given no NULLS clause before LIMIT.
    QTest::newRow("down: NULL last, keys as they are")
        << "SELECT * FROM SubBook ORDER BY SubBook.SubDate2 DESC, SubEnd desc, NO LIMIT 5"
        << QStringList{"\"SubDate2\" DESC NULLS LAST, ", "\"SubEnd\" desc NULLS LAST, \"NO\" LIMIT 5"}
        << QStringList{"\"NO\" NULLS"};
    // Neither rowid nor R.idno may get any NULLS clause; the alias R stays unquoted while its
    // column is quoted.
    QTest::newRow("row ids and AutoNumbers never NULL") << "SELECT rowid FROM Rent_Back R ORDER BY R.idno, rowid"
                                                        << QStringList{"R.\"idno\", rowid"} << QStringList{"NULLS"};
    // Inside OVER (...) the ORDER BY ends at the closing parenthesis, so the clause is added
    // before the ')' and not after AS.
    QTest::newRow("in a window, up to its parenthesis")
        << "SELECT row_number() OVER (PARTITION BY rid ORDER BY length(pfx) DESC, NO) AS rank FROM pairs"
        << QStringList{"length(pfx) DESC NULLS LAST, \"NO\") AS"} << QStringList{};
    // A key that already states where NULL sorts keeps that and gets no second clause.
    QTest::newRow("said already") << "SELECT * FROM Guest ORDER BY Name NULLS LAST"
                                  << QStringList{"\"Name\" NULLS LAST"} << QStringList{"FIRST"};
    // A position number and a CASE expression count as keys like any column, and each gets NULLS
    // FIRST.
    QTest::newRow("expressions and positions") << "SELECT Name, 1 FROM Guest ORDER BY 2, CASE WHEN Name IS NULL THEN 1 END"
                                               << QStringList{"ORDER BY 2 NULLS FIRST, CASE", "END NULLS FIRST"}
                                               << QStringList{};
    // min and max with several arguments become min_of and max_of, never least or greatest, while
    // one-argument min stays the aggregate.
    QTest::newRow("min and max of values") << "SELECT min(RetNum, 3), max(a, b, c), min(Number) FROM BookDetail"
                                           << QStringList{"min_of(\"RetNum\", 3)", "max_of(a, b, c)", "min(\"Number\")"}
                                           << QStringList{"least", "greatest"};
}

void TestPgDialect::sortsAndPicksAsTheFile()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, said);
    QFETCH(QStringList, unsaid);
    // translate returns bytes in .text; they are read as UTF-8, and the whole text is printed when
    // a check fails.
    const QString server = QString::fromUtf8(PgDialect::translate(sql).text);
    for (const QString& s : said)
        QVERIFY2(server.contains(s), qPrintable(server));
    for (const QString& s : unsaid)
        QVERIFY2(!server.contains(s), qPrintable(server));
}

QTEST_GUILESS_MAIN(TestPgDialect)
#include "test_pg_dialect.moc"
