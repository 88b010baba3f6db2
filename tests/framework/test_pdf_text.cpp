// Printed PDFs read back by pdftotext give every character as itself: every character of the
// program's own texts and of the demo shop's names and titles, printed as a list, as a form sheet
// and as a receipt. The CJK font shares one glyph between an ideograph and the radical that looks
// like it (日 and ⽇), and a PDF that names the radical makes "列印日期" unfindable.
#include "db/Database.h"
#include "demo/DemoShop.h"
#include "desk/UReceiptPrint.h"
#include "framework/FormPrint.h"
#include "framework/GridPrint.h"
#include "framework/PdfText.h"

#include <QDirIterator>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

class TestPdfText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyCharacterReadsBack_data();
    void everyCharacterReadsBack();
    void radicalsReadAsIdeographs();

private:
    QStringList m_chunks; // what is printed, in pieces of a line
    QTemporaryDir m_dir;
};

namespace {

// Every character inside the string literals of the program's sources.
QSet<QChar> programTexts()
{
    QSet<QChar> out;
    QDirIterator it(QStringLiteral(BOOKRENTAL_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = literal.globalMatch(text); m.hasNext();)
            for (QChar c : m.next().captured(1))
                if (c.unicode() >= 0x80 && !c.isSurrogate())
                    out << c;
    }
    return out;
}

// Every character of every text the demo shop holds: names, addresses, titles, classes.
QSet<QChar> demoTexts(const QString& path)
{
    DemoShop::create(path, DemoShop::demo());
    Database db(path, Database::Open::ReadOnly);
    QStringList tables;
    for (Statement s(db, "SELECT name FROM sqlite_master WHERE type = 'table'"); s.step();)
        tables << s.value(0).toString();
    QSet<QChar> out;
    for (const QString& t : tables) {
        Statement s(db, QStringLiteral("SELECT * FROM \"%1\"").arg(t));
        while (s.step())
            for (int i = 0; i < s.columnCount(); ++i)
                if (s.value(i).typeId() == QMetaType::QString)
                    for (QChar c : s.value(i).toString())
                        if (c.unicode() >= 0x80 && !c.isSurrogate())
                            out << c;
    }
    return out;
}

QString readBack(const QString& pdf)
{
    QProcess p;
    p.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
}

QString printed(const QString& path, const QString& how, const QStringList& chunks)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    const PrintHeading heading{QStringLiteral("列印日期測試"), {}, QDateTime(QDate(2026, 3, 10), QTime(10, 0))};
    if (how == "list") {
        GridSnapshot snap;
        snap.columns << ShownColumn{QStringLiteral("文字"), {}, Qt::AlignLeft, ColumnKind::Text, {}, false};
        for (const QString& c : chunks)
            snap.rows << ShownRow{{c}, {c}, {c}, false};
        GridPrintLayout layout(snap, heading);
        layout.preparePrinter(&printer);
        layout.print(&printer);
    } else if (how == "form") {
        // A form is one sheet: sheets of three boxes side by side, twenty lines in each.
        QString text;
        for (int first = 0; first < chunks.size(); first += 60) {
            const QString sheet = path + QString::number(first);
            printer.setOutputFileName(sheet);
            QList<FormSection> sections(3, FormSection{QStringLiteral("文字"), {}});
            for (int i = first; i < qMin(first + 60, int(chunks.size())); ++i)
                sections[(i - first) / 20].rows.append({QStringLiteral("字"), chunks[i]});
            printForm(&printer, sections, heading);
            text += readBack(sheet);
        }
        return text;
    } else {
        ReceiptPrint::print(&printer, chunks, 80);
    }
    return readBack(path);
}

} // namespace

void TestPdfText::initTestCase()
{
    QSet<QChar> all = programTexts() + demoTexts(m_dir.filePath("demo.mdb"));
    QVERIFY(all.size() > 500);
    QList<QChar> sorted(all.begin(), all.end());
    std::sort(sorted.begin(), sorted.end());
    QString chunk;
    for (QChar c : sorted) {
        if (c.isSpace() || c.category() == QChar::Other_Format)
            continue;
        chunk += c;
        if (chunk.size() == 12) {
            m_chunks << chunk;
            chunk.clear();
        }
    }
    if (!chunk.isEmpty())
        m_chunks << chunk;
    // Latin letters and digits beside CJK text, as codes and amounts stand in a list.
    m_chunks << QStringLiteral("列印日期：2026/03/10 客戶代碼 G070 NT$1,234");
}

void TestPdfText::everyCharacterReadsBack_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("list") << "list";
    QTest::newRow("form sheet") << "form";
    QTest::newRow("receipt") << "receipt";
}

void TestPdfText::everyCharacterReadsBack()
{
    QFETCH(QString, how);
    QStringList chunks = m_chunks;
    // A form holds figures: the long line of a list would run over its caption.
    if (how == "form")
        chunks.removeLast();
    // The receipt's monospaced font draws "…" with a glyph of its own that no character maps to, so
    // the PDF cannot name it; receipts never print one.
    if (how == "receipt")
        for (QString& c : chunks)
            c.remove(QChar(0x2026));
    const QString text = printed(m_dir.filePath(how + ".pdf"), how, chunks);
    QVERIFY2(!text.isEmpty(), "pdftotext (poppler-utils) gave nothing");
    QString missing;
    for (const QString& chunk : chunks) {
        const QString flat = QString(chunk).remove(QRegularExpression(QStringLiteral("\\s")));
        if (text.contains(flat))
            continue;
        missing += flat + QStringLiteral("  (");
        for (QChar c : flat)
            if (!text.contains(c))
                missing += QStringLiteral(" U+%1").arg(c.unicode(), 4, 16, QChar('0'));
        missing += QStringLiteral(" )\n");
    }
    QVERIFY2(missing.isEmpty(), qPrintable("not read back as printed:\n" + missing));
    for (QChar c : text)
        QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(QString("a radical: %1").arg(c)));
}

void TestPdfText::radicalsReadAsIdeographs()
{
    // The table the rewriting uses, checked against characters the shop prints every day.
    const QHash<char16_t, char16_t>& shared = PdfText::sharedGlyphs(cjkPrintFamily());
    const QList<QPair<char16_t, QChar>> cases{
        {0x2F47, u'日'}, {0x2F3E, u'戶'}, {0x2EA0, u'民'}, {0x2FD3, u'龍'}, {0x2F3F, u'手'},
        {0x2F63, u'生'}, {0x2F25, u'女'}, {0x2FB4, u'頁'}, {0x301C, u'～'}, {0x2012, u'–'},
    };
    for (const auto& [radical, ideograph] : cases)
        QCOMPARE(QChar(shared.value(radical)), ideograph);
    // Nothing that is an ideograph itself is touched.
    QVERIFY(!shared.contains(u'日'));
}

QTEST_MAIN(TestPdfText)
#include "test_pdf_text.moc"
