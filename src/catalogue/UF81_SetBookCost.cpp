// The price tiers: the grid's columns and bands, the class pick and the re-pricing commands.
#include "catalogue/UF81_SetBookCost.h"

#include "catalogue/BookPricing.h"
#include "catalogue/UF51_ClassBook.h"
#include "core/UCustomDB.h"
#include "framework/DBGrid.h"
#include "framework/UFDlg_ProcBar.h"

#include <QCoreApplication>

TF81_SetBookCost* F81_SetBookCost = nullptr;

namespace {

// A whole number as its digits, any other number as it stands.
QString decimalText(const QVariant& v)
{
    const double d = v.toDouble();
    return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d);
}

} // namespace

TF81_SetBookCost::TF81_SetBookCost(QWidget* owner)
    : TRuleGrid(owner, QStringLiteral("BookCost"), QStringLiteral("ClassCode,ChaStatr asc,NO"))
{
    setObjectName(QStringLiteral("F81_SetBookCost"));
    setWindowTitle(QStringLiteral("書本租金設定"));
    setCaption(Action5, QStringLiteral("分類視窗(&W)"));
    ActionSingle = addBarAction(QStringLiteral("ActionSingle"), QStringLiteral("單項調價(&S)"), QKeySequence(),
                                [this] { RepriceSingle(); });
    ActionAll = addBarAction(QStringLiteral("ActionAll"), QStringLiteral("全面調價(&A)"), QKeySequence(),
                             [this] { RepriceAll(); });
    tabRules->setObjectName(QStringLiteral("tabBookCost"));
    tabRules->beforePost = [](Dataset& d) { BookPricing::checkTierBeforePost(d); };

    DBGrid* g = dxDBGrid1;
    g->addColumn(QStringLiteral("NO")).hide();
    g->addColumn(QStringLiteral("ClassCode"), QStringLiteral("類別")).number().band(QStringLiteral("類別")).width(70);
    g->addColumn(QStringLiteral("ClassName"), QStringLiteral("名稱")).band(QStringLiteral("類別")).width(120);
    g->addColumn(QStringLiteral("ChaStatr"), QStringLiteral("起")).number().band(QStringLiteral("書本訂價")).width(60);
    g->addColumn(QStringLiteral("ChaEnd"), QStringLiteral("迄")).number().band(QStringLiteral("書本訂價")).width(60);
    g->addColumn(QStringLiteral("RetCostNew"), QStringLiteral("新"))
        .number()
        .band(QStringLiteral("外借租金"))
        .width(50);
    g->addColumn(QStringLiteral("RetCostOld"), QStringLiteral("舊"))
        .number()
        .band(QStringLiteral("外借租金"))
        .width(50);
    g->addColumn(QStringLiteral("RetinCost"), QStringLiteral("內閱")).number().band(QStringLiteral("內閱")).width(50);
    g->addColumn(QStringLiteral("OverCostNew"), QStringLiteral("新")).number().band(QStringLiteral("逾期")).width(50);
    g->addColumn(QStringLiteral("OverCostOld"), QStringLiteral("舊")).number().band(QStringLiteral("逾期")).width(50);
    start();
}

bool TF81_SetBookCost::isFaulty(int recNo) const
{
    return BookPricing::isInverted(valueAt(recNo, QStringLiteral("ChaStatr")),
                                   valueAt(recNo, QStringLiteral("ChaEnd")));
}

void TF81_SetBookCost::applyPick(const ClassPick& pick)
{
    tabRules->setValue(QStringLiteral("ClassCode"), pick.code);
    tabRules->setValue(QStringLiteral("ClassName"), pick.thirdLevelName);
}

void TF81_SetBookCost::RepriceSingle()
{
    reprice(true);
}

void TF81_SetBookCost::RepriceAll()
{
    reprice(false);
}

void TF81_SetBookCost::reprice(bool single)
{
    tabRules->checkBrowseMode(); // a tier being typed in is saved before it is applied
    QString question = QStringLiteral("確定要全面調價嗎？");
    qint64 tierNo = 0;
    if (single) {
        if (tabRules->recNo() < 1)
            return;
        if (tabRules->isNull(QStringLiteral("ClassCode"))) {
            MsgBox(QStringLiteral("此筆租金設定沒有類別，無法單項調價！"), QStringLiteral("錯誤"),
                   QStringLiteral("Err"));
            return;
        }
        tierNo = tabRules->integer(QStringLiteral("NO"));
        // Several tiers share a class: the band tells which one is meant.
        question = QStringLiteral("確定要針對類別") + decimalText(tabRules->value(QStringLiteral("ClassCode"))) +
                   QStringLiteral(":") + tabRules->text(QStringLiteral("ClassName")) +
                   QStringLiteral(" (%1–%2 元) ")
                       .arg(decimalText(tabRules->value(QStringLiteral("ChaStatr"))),
                            decimalText(tabRules->value(QStringLiteral("ChaEnd")))) +
                   QStringLiteral("調價嗎？");
    }
    if (Prompts::confirm(question, QStringLiteral("調價"), Buttons::YesNo, QStringLiteral("Inf")) != Answer::Yes)
        return;

    ShowProgress(50);
    // The bar creeps on by itself; held below its end, it stays up as long as the statement runs.
    const BookPricing::Tick tick = [] {
        if (FDlg_ProcBar && FDlg_ProcBar->position() > 94)
            FDlg_ProcBar->setPosition(94);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    int books = 0;
    try {
        books = single ? BookPricing::repriceByTier(db(), tierNo, tick) : BookPricing::repriceAll(db(), tick);
    } catch (...) {
        ShowProgress(100);
        throw;
    }
    ShowProgress(100);
    MsgBox(QStringLiteral("已重新設定 %1 本書的租金。").arg(books), QStringLiteral("調價完成"), QStringLiteral("Inf"));
}
