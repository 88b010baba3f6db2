// The unreturned-book search window.
#include "customers/UF22_FindRBook.h"

#include "core/UCustomDB.h"
#include "db/Clock.h"
#include "framework/DBGrid.h"
#include "framework/ShopApplication.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TF22_FindRBook* F22_FindRBook = nullptr;

namespace {

const QColor kTint(0xFF, 0xFF, 0xE1);
const QColor kRed(0xE0, 0x00, 0x00);

} // namespace

TF22_FindRBook::TF22_FindRBook(QWidget* owner) : Tfm_BaseISNAVGrid(owner)
{
    setObjectName(QStringLiteral("F22_FindRBook"));
    setWindowTitle(QStringLiteral("未還書查詢"));
    for (QAction* a : {Action2, Action3, Action4, Action5})
        setButtonVisible(a, false);

    qryRBook = new Dataset(db(), this);
    qryRBook->setObjectName(QStringLiteral("qryRBook"));
    qryRBook->afterScroll = [this](Dataset& d) { ShowRecordStatus(d, 1); };

    buildSearchBar();
    buildList();
    setDataSource(qryRBook);
    runQuery(UnreturnedSearch::starting());
    dxEdit1->setFocus();
    resize(1000, 600);
}

void TF22_FindRBook::buildSearchBar()
{
    auto* bar = new QWidget(Panel1);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    using F = UnreturnedSearch::Field;
    dxImageEdit1 = new QComboBox(bar);
    dxImageEdit1->setObjectName(QStringLiteral("dxImageEdit1"));
    const std::pair<const char*, F> fields[] = {{"姓名", F::Name},  {"代碼", F::Code},     {"身分証字號", F::IdNumber},
                                                {"電話", F::Phone}, {"書編", F::BookCode}, {"書名", F::Title}};
    for (const auto& [text, field] : fields)
        dxImageEdit1->addItem(QString::fromUtf8(text), int(field));
    dxEdit1 = new QLineEdit(bar);
    dxEdit1->setObjectName(QStringLiteral("dxEdit1"));
    btnEntScan = new QPushButton(QStringLiteral("OK"), bar);
    btnEntScan->setObjectName(QStringLiteral("btnEntScan"));
    chkRBook = new QCheckBox(QStringLiteral("只顯示逾期"), bar);
    chkRBook->setObjectName(QStringLiteral("chkRBook"));
    chkClose = new QCheckBox(QStringLiteral("尋找關閉的帳號"), bar);
    chkClose->setObjectName(QStringLiteral("chkClose"));
    row->addWidget(new QLabel(QStringLiteral("尋找欄位："), bar));
    row->addWidget(dxImageEdit1);
    row->addWidget(new QLabel(QStringLiteral("值："), bar));
    row->addWidget(dxEdit1, 1);
    row->addWidget(btnEntScan);
    row->addWidget(chkRBook);
    row->addWidget(chkClose);
    panelLayout()->insertWidget(1, bar);

    dxImageEdit1->installEventFilter(this);
    dxEdit1->installEventFilter(this);
    connect(btnEntScan, &QPushButton::clicked, this, [this] { guarded([this] { RunSearch(); }); });
    connect(chkRBook, &QCheckBox::clicked, this, [this] { guarded([this] { RunSearch(); }); });
}

void TF22_FindRBook::buildList()
{
    DBGrid* g = dxDBGrid1;
    g->setEditable(false);
    g->setRowSelect(true);
    g->setFixedFirstBand(true);
    g->setFitWidth(false); // 17 columns: the list scrolls rather than squeezing them
    const QString fixed = QStringLiteral("書本");
    const QString book = QStringLiteral("書本 "); // the same title, but not fixed
    const QString loan = QStringLiteral("租還");
    const QString guest = QStringLiteral("客戶資訊");
    g->addColumn(QStringLiteral("Book_Code"), QStringLiteral("書本條碼號")).band(fixed);
    g->addColumn(QStringLiteral("B.Name"), QStringLiteral("書名")).band(book).width(140);
    g->addColumn(QStringLiteral("B.Vol"), QStringLiteral("集數")).band(book).width(44);
    g->addColumn(QStringLiteral("RDate"), QStringLiteral("租借日")).band(loan).date().tint(kTint);
    g->addColumn(QStringLiteral("IDate"), QStringLiteral("應還日")).band(loan).date();
    g->addColumn(QStringLiteral("nullify"), QStringLiteral("報廢")).band(loan).check();
    g->addColumn(QStringLiteral("G.Name"), QStringLiteral("客戶名稱")).band(guest);
    g->addColumn(QStringLiteral("SEX"), QStringLiteral("姓別")).band(guest).width(44);
    g->addColumn(QStringLiteral("TEL"), QStringLiteral("電話")).band(guest);
    g->addColumn(QStringLiteral("TEL2"), QStringLiteral("手機")).band(guest).tint(kTint);
    g->addColumn(QStringLiteral("ADDR"), QStringLiteral("住址")).band(guest);
    g->addColumn(QStringLiteral("ADDR2"), QStringLiteral("戶籍")).band(guest);
    g->addColumn(QStringLiteral("Leave_Mon"), QStringLiteral("現存")).band(guest).money();
    g->addColumn(QStringLiteral("Last_Rent"), QStringLiteral("最後租還日")).band(guest).date();
    g->addColumn(QStringLiteral("Birthday"), QStringLiteral("生日")).band(guest).date();
    g->addColumn(QStringLiteral("Email")).band(guest).tint(kTint);
    g->addColumn(QStringLiteral("WorkManCode"), QStringLiteral("當班員工")).band(QStringLiteral("Other"));
    g->addColumn(QStringLiteral("GuestCode"), QStringLiteral("客戶代碼")).hide();
    g->onCellText([this](int recNo, const QString& field) {
        // Due today or earlier: the book is late or about to be.
        if (recNo > 0 && field.compare(QLatin1String("IDate"), Qt::CaseInsensitive) == 0) {
            const QDate due = dbDate(qryRBook->valueAt(recNo, qryRBook->fieldIndex(field)));
            if (due.isValid() && due <= Clock::today())
                return kRed;
        }
        return QColor();
    });
    g->setGroupPanelVisible(true);
    g->groupBy(QStringLiteral("GuestCode"));
}

UnreturnedSearch::Field TF22_FindRBook::chosenField() const
{
    return UnreturnedSearch::Field(dxImageEdit1->currentData().toInt());
}

void TF22_FindRBook::runQuery(const UnreturnedSearch::Query& query)
{
    qryRBook->setSql(query.sql);
    qryRBook->clearParams();
    for (auto it = query.params.cbegin(); it != query.params.cend(); ++it)
        qryRBook->setParam(it.key(), it.value());
    try {
        qryRBook->open();
    } catch (...) {
        // A refused statement leaves the list closed and empty; the error box says why.
        ShowRecordStatus(*qryRBook, 1);
        throw;
    }
    // The new rows are grouped again as the clerk last grouped them, every group open.
    dxDBGrid1->groupBy(dxDBGrid1->groupField());
}

void TF22_FindRBook::RunSearch()
{
    runQuery(UnreturnedSearch::search(chosenField(), dxEdit1->text(), chkClose->isChecked(), chkRBook->isChecked()));
    dxEdit1->selectAll();
}

bool TF22_FindRBook::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == dxImageEdit1 || watched == dxEdit1)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && enter) {
            if (watched == dxImageEdit1)
                dxEdit1->setFocus();
            else
                guarded([this] { RunSearch(); });
            return true;
        }
        if (plain && watched == dxEdit1 && key->key() == Qt::Key_Down) {
            dxDBGrid1->setFocus();
            return true;
        }
    }
    return Tfm_BaseISNAVGrid::eventFilter(watched, event);
}
