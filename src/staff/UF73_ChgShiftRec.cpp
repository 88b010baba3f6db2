// The shift record listing.
#include "staff/UF73_ChgShiftRec.h"

#include "core/UCustomDB.h"
#include "db/Dataset.h"
#include "framework/DBGrid.h"
#include "staff/ShiftClose.h"

#include <QToolTip>

TF73_ChgShiftRec* F73_ChgShiftRec = nullptr;

namespace {

// The names come from Worker by its unique CODE; a code with no employee shows no name.
QString listing(bool mismatchOnly)
{
    return QStringLiteral("SELECT C.*, (SELECT W.Name FROM Worker W WHERE W.CODE = C.WorkOver) AS OverName, "
                          "(SELECT W.Name FROM Worker W WHERE W.CODE = C.WorkTake) AS TakeName FROM WorkClass C ") +
           (mismatchOnly ? QStringLiteral("WHERE C.DiffMoney <> 0 ") : QString()) + QStringLiteral("ORDER BY C.NO");
}

const char* const kCountFields[] = {"TwoThousand", "Thousand", "FiveHundred", "Hundred", "FiveTen", "Ten", "One"};
const char* const kCountCaptions[] = {"2000", "1000", "500", "100", "50", "10", "1"};

} // namespace

QColor TF73_ChgShiftRec::faintColour()
{
    return QColor(0xB9, 0xD1, 0xEA);
} // an inactive title bar's gradient
QColor TF73_ChgShiftRec::nameBackground()
{
    return QToolTip::palette().color(QPalette::ToolTipBase);
}
QColor TF73_ChgShiftRec::countBackground()
{
    return QColor(0xE0, 0xF0, 0xFF);
}

TF73_ChgShiftRec::TF73_ChgShiftRec(QWidget* owner) : Tfm_BaseISNAVGrid(owner)
{
    setObjectName(QStringLiteral("F73_ChgShiftRec"));
    setWindowTitle(QStringLiteral("員工交班記錄"));
    for (QAction* a : {Action2, Action3, Action4, Action5})
        setButtonVisible(a, false);

    qryMain = new Dataset(db(), this);
    qryMain->setObjectName(QStringLiteral("qryMain"));
    qryMain->setSql(listing(false));
    qryMain->addCalcField(QStringLiteral("allRealMoney"));
    qryMain->onCalcField = [](const Dataset& d, int recNo, const QString&) {
        ShiftClose::Counts counts{};
        for (size_t i = 0; i < counts.size(); ++i)
            counts[i] = d.valueAt(recNo, d.fieldIndex(QString::fromLatin1(kCountFields[i]))).toLongLong();
        return QVariant(ShiftClose::cashTotal(counts));
    };
    const auto showStatus = [this](Dataset& d) { ShowRecordStatus(d, 2); };
    qryMain->afterOpen = showStatus;
    qryMain->beforeScroll = showStatus;

    DBGrid* g = dxDBGrid1;
    g->setEditable(false).setRowSelect(true).setFixedFirstBand(true).setFitWidth(false);
    const QString time = QStringLiteral("時間"), general = QStringLiteral("一般"), money = QStringLiteral("金額"),
                  count = QStringLiteral("數量"), cash = QStringLiteral("櫃台現金");
    g->addColumn(QStringLiteral("ClassTime"), QStringLiteral("交班時間"))
        .date(QStringLiteral("yyyy/MM/dd HH:mm:ss"))
        .band(time)
        .width(150);
    g->addColumn(QStringLiteral("OverName"), QStringLiteral("交班員工")).band(general).tint(nameBackground()).width(75);
    g->addColumn(QStringLiteral("TakeName"), QStringLiteral("接班員工")).band(general).tint(nameBackground()).width(75);
    g->addColumn(QStringLiteral("Counter"), QStringLiteral("櫃台")).band(general).width(75);
    const std::pair<const char*, const char*> moneyColumns[] = {{"SellMoney", "銷售"}, {"GetMoney", "預繳"},
                                                                {"RetMoney", "租借"},  {"RetInMoney", "內閱"},
                                                                {"fineMoney", "逾期"}, {"indemnify", "賠償"}};
    for (const auto& [field, caption] : moneyColumns)
        g->addColumn(QString::fromLatin1(field), QString::fromUtf8(caption)).number().band(money).width(55);
    const std::pair<const char*, const char*> countColumns[] = {
        {"RetBook", "租書"}, {"BacBook", "還書"}, {"RetInBook", "內閱"}, {"PeopNum", "來客"}};
    for (const auto& [field, caption] : countColumns)
        g->addColumn(QString::fromLatin1(field), QString::fromUtf8(caption))
            .number()
            .band(count)
            .tint(countBackground())
            .width(45);
    for (size_t i = 0; i < std::size(kCountFields); ++i)
        g->addColumn(QString::fromLatin1(kCountFields[i]), QString::fromLatin1(kCountCaptions[i]))
            .number()
            .band(cash)
            .width(45);
    g->addColumn(QStringLiteral("allRealMoney"), QStringLiteral("總金額"))
        .money(QStringLiteral("$,0;-$,0"))
        .band(cash)
        .width(80);
    // What the drawer should have held, and the count less that (empty in records made before).
    const QString drawer = QStringLiteral("對帳");
    g->addColumn(QStringLiteral("ExpectMoney"), QStringLiteral("應有現金"))
        .money(QStringLiteral("$,0;-$,0"))
        .band(drawer)
        .width(80);
    g->addColumn(QStringLiteral("DiffMoney"), QStringLiteral("差額")).money(QStringLiteral("$,0;-$,0")).band(drawer).width(70);
    ActionMismatch = addBarAction(QStringLiteral("ActionMismatch"), QStringLiteral("只看不符(&U)"), Qt::Key_F6,
                                  [this] { showMismatchOnly(ActionMismatch->isChecked()); },
                                  ActionPrint);
    ActionMismatch->setCheckable(true);
    g->hideColumns({QStringLiteral("NO"), QStringLiteral("WorkOver"), QStringLiteral("WorkTake"),
                    QStringLiteral("GrossMoney"), QStringLiteral("chaMoney"), QStringLiteral("GetDeposit"),
                    QStringLiteral("BakDeposit"), QStringLiteral("ChaBook"), QStringLiteral("ShiftStart")});
    DatasetModel* model = g->datasetModel();
    g->onCellText([model](int recNo, const QString& field) {
        const int column = model->columnOf(field);
        const int row = model->rowOfRecNo(recNo);
        if (column < 0 || row < 0)
            return QColor();
        const QString shown = model->displayText(row, column);
        if (field == QLatin1String("DiffMoney") && !shown.isEmpty() && shown != QLatin1String("$0"))
            return QColor(Qt::red);
        return shown == QLatin1String("0") ? faintColour() : QColor();
    });

    fitColumns();
    setDataSource(qryMain);
    qryMain->open();
    qryMain->last();
}

void TF73_ChgShiftRec::showMismatchOnly(bool only)
{
    ActionMismatch->setChecked(only);
    qryMain->close();
    qryMain->setSql(listing(only));
    qryMain->open();
    qryMain->last();
}

// Each column as wide as its caption or the widest value it usually shows, and the window as wide
// as the columns, up to 1,024 pixels.
void TF73_ChgShiftRec::fitColumns()
{
    DBGrid* g = dxDBGrid1;
    const QFontMetrics fm(g->font());
    const auto fit = [&](const QString& field, const QString& widest) {
        if (GridColumn* c = g->column(field))
            c->width(std::max(fm.horizontalAdvance(c->caption()), fm.horizontalAdvance(widest)) + 12);
    };
    fit(QStringLiteral("ClassTime"), QStringLiteral("2026/12/31 23:59:59"));
    fit(QStringLiteral("OverName"), QStringLiteral("程 小九"));
    fit(QStringLiteral("TakeName"), QStringLiteral("程 小九"));
    fit(QStringLiteral("Counter"), QStringLiteral("櫃台一號"));
    for (const char* f : {"SellMoney", "GetMoney", "RetMoney", "RetInMoney", "fineMoney", "indemnify"})
        fit(QString::fromLatin1(f), QStringLiteral("99999"));
    for (const char* f : {"RetBook", "BacBook", "RetInBook", "PeopNum"})
        fit(QString::fromLatin1(f), QStringLiteral("999"));
    for (const char* f : kCountFields)
        fit(QString::fromLatin1(f), QStringLiteral("99"));
    for (const char* f : {"allRealMoney", "ExpectMoney"})
        fit(QString::fromLatin1(f), QStringLiteral("$99,999"));
    fit(QStringLiteral("DiffMoney"), QStringLiteral("-$9,999"));
    int total = 0;
    for (const char* f : {"ClassTime", "OverName", "TakeName", "Counter", "SellMoney", "GetMoney", "RetMoney", "RetInMoney",
                          "fineMoney", "indemnify", "RetBook", "BacBook", "RetInBook", "PeopNum", "allRealMoney",
                          "ExpectMoney", "DiffMoney"})
        if (GridColumn* c = g->column(QString::fromLatin1(f)))
            total += c->width();
    for (const char* f : kCountFields)
        total += g->column(QString::fromLatin1(f))->width();
    resize(std::min(total + 60, 1024), 520);
}
