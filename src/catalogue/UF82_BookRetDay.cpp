// The loan-period rules: the grid's columns, the class pick that keeps a name already there,
// and the red rows of bands that overlap.
#include "catalogue/UF82_BookRetDay.h"

#include "catalogue/BookPricing.h"
#include "catalogue/UF51_ClassBook.h"
#include "core/UCustomDB.h"
#include "framework/DBGrid.h"

TF82_BookRetDay* F82_BookRetDay = nullptr;

TF82_BookRetDay::TF82_BookRetDay(QWidget* owner)
    : TRuleGrid(owner, QStringLiteral("CustBookDay"), QStringLiteral("ClassNum,RetBookStart"))
{
    setObjectName(QStringLiteral("F82_BookRetDay"));
    setWindowTitle(QStringLiteral("書本可借天數設定"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setCaption(Action5, QStringLiteral("分類視窗(&w)"));
    tabRules->setObjectName(QStringLiteral("tabCustBookDay"));
    const auto recheck = [this](Dataset& d) {
        findOverlaps();
        ShowRecordStatus(d, 1);
    };
    tabRules->beforePost = [](Dataset& d) { BookPricing::checkRuleBeforePost(d); };
    tabRules->afterPost = recheck;
    tabRules->afterDelete = recheck;
    tabRules->afterOpen = recheck;

    DBGrid* g = dxDBGrid1;
    g->hideColumns({QStringLiteral("NO")});
    g->addColumn(QStringLiteral("ClassNum"), QStringLiteral("類別")).number().width(70);
    g->addColumn(QStringLiteral("ClassName"), QStringLiteral("名稱")).width(140);
    g->addColumn(QStringLiteral("RetBookStart"), QStringLiteral("本數(起)")).number().width(80);
    g->addColumn(QStringLiteral("RetBookEnd"), QStringLiteral("本數(訖)")).number().width(80);
    g->addColumn(QStringLiteral("BookDay"), QStringLiteral("天數")).number().width(60);
    g->hideColumns({QStringLiteral("newBookDay"), QStringLiteral("renewNum")});
    start();
}

void TF82_BookRetDay::findOverlaps()
{
    m_overlapping = BookPricing::overlappingRules(db());
    dxDBGrid1->viewport()->update();
}

bool TF82_BookRetDay::isFaulty(int recNo) const
{
    if (BookPricing::isInverted(valueAt(recNo, QStringLiteral("RetBookStart")),
                                valueAt(recNo, QStringLiteral("RetBookEnd"))))
        return true;
    const QVariant no = valueAt(recNo, QStringLiteral("NO"));
    return !no.isNull() && m_overlapping.contains(no.toLongLong());
}

void TF82_BookRetDay::applyPick(const ClassPick& pick)
{
    tabRules->setValue(QStringLiteral("ClassNum"), pick.code);
    const QVariant name = tabRules->value(QStringLiteral("ClassName"));
    if (name.isNull() || name.toString().isEmpty())
        tabRules->setValue(QStringLiteral("ClassName"), pick.thirdLevelName);
}
