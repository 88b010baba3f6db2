#include "app/UF90_Import.h"

#include "catalogue/BookImport.h"
#include "core/Prompts.h"
#include "core/UCustomDB.h"
#include "customers/GuestImport.h"
#include "db/Schema.h"
#include "framework/UFDlg_ProcBar.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

TF90_Import* F90_Import = nullptr;

namespace {

const QString kCaption = QStringLiteral("匯入資料");
constexpr int kPreviewRows = 20;
// Files this long show the progress dialog while they are checked and written.
constexpr int kLongFile = 1000;

QTableWidget* table(QWidget* parent, const char* name, const QStringList& captions)
{
    auto* t = new QTableWidget(0, int(captions.size()), parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(captions);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

QString shown(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    default:
        return v.toString();
    }
}

DataImport::Progress progressFor(int rows, int from, int to)
{
    if (rows < kLongFile)
        return {};
    return [from, to](int done, int total) {
        TFDlg_ProcBar::showProgress(quint8(std::max(1, from + (to - from) * done / std::max(1, total))));
    };
}

} // namespace

TF90_Import::TF90_Import(QWidget* owner) : Tfm_Base(owner)
{
    setObjectName(QStringLiteral("F90_Import"));
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(surface());

    auto* top = new QFormLayout;
    cboKind = new QComboBox(surface());
    cboKind->setObjectName(QStringLiteral("cboKind"));
    cboKind->addItems({QStringLiteral("書本"), QStringLiteral("客戶")});
    edtFile = new QLineEdit(surface());
    edtFile->setObjectName(QStringLiteral("edtFile"));
    edtFile->setReadOnly(true);
    btnBrowse = new QPushButton(QStringLiteral("選擇檔案(&F)…"), surface());
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(edtFile, 1);
    fileRow->addWidget(btnBrowse);
    top->addRow(QStringLiteral("資料種類："), cboKind);
    top->addRow(QStringLiteral("檔案（CSV 或 Excel .xlsx）："), fileRow);
    layout->addLayout(top);

    auto* split = new QSplitter(Qt::Vertical, surface());
    grdMapping = table(split, "grdMapping", {QStringLiteral("檔案的欄位"), QStringLiteral("匯入到"), QStringLiteral("第一筆的內容")});
    grdPreview = table(split, "grdPreview", {});
    grdRefused = table(split, "grdRefused", {QStringLiteral("行號"), QStringLiteral("不能匯入的原因")});
    layout->addWidget(new QLabel(QStringLiteral("欄位對應（標題認得的已經選好；其他的請選擇要匯入到哪一個欄位）："), surface()));
    layout->addWidget(split, 1);

    labSummary = new QLabel(surface());
    labSummary->setObjectName(QStringLiteral("labSummary"));
    labSummary->setWordWrap(true);
    layout->addWidget(labSummary);

    btnCheck = new QPushButton(QStringLiteral("檢查資料(&K)"), surface());
    btnCheck->setObjectName(QStringLiteral("btnCheck"));
    btnSaveRefused = new QPushButton(QStringLiteral("儲存不能匯入的資料(&S)…"), surface());
    btnSaveRefused->setObjectName(QStringLiteral("btnSaveRefused"));
    btnImport = new QPushButton(QStringLiteral("匯入(&I)"), surface());
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnClose = new QPushButton(QStringLiteral("關閉(&C)"), surface());
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCheck);
    buttons->addWidget(btnSaveRefused);
    buttons->addStretch();
    buttons->addWidget(btnImport);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    resize(900, 640);
    forgetChecked();

    connect(cboKind, &QComboBox::currentIndexChanged, this, [this] { showMapping(); });
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, kCaption, QDir::homePath(),
                                                          QStringLiteral("試算表 (*.csv *.xlsx);;所有檔案 (*)"));
        if (!path.isEmpty())
            OpenFile(path);
    });
    connect(btnCheck, &QPushButton::clicked, this, [this] { CheckRows(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { ImportRows(); });
    connect(btnSaveRefused, &QPushButton::clicked, this, [this] {
        const QString suggested = QFileInfo(edtFile->text()).absolutePath() + QLatin1Char('/')
                                  + QFileInfo(edtFile->text()).completeBaseName() + QStringLiteral("-不能匯入.csv");
        const QString path =
            QFileDialog::getSaveFileName(this, btnSaveRefused->text().remove(QStringLiteral("(&S)…")), suggested,
                                         QStringLiteral("CSV 檔 (*.csv)"));
        if (!path.isEmpty())
            SaveRefused(path);
    });
    connect(btnClose, &QPushButton::clicked, this, [this] { exitWindow(); });
}

const DataImport::Kind& TF90_Import::kind() const
{
    return cboKind->currentIndex() == 1 ? GuestImport::kind() : BookImport::kind();
}

bool TF90_Import::OpenFile(const QString& path)
{
    QString error;
    Sheet sheet;
    if (!SheetFile::read(path, &sheet, &error)) {
        MsgBox(error, kCaption, QStringLiteral("Waning"));
        return false;
    }
    m_sheet = sheet;
    edtFile->setText(QDir::toNativeSeparators(path));
    // A file whose captions are those of the customers is taken as such.
    const DataImport::Mapping asGuests = DataImport::matchCaptions(GuestImport::kind(), m_sheet.header);
    const DataImport::Mapping asBooks = DataImport::matchCaptions(BookImport::kind(), m_sheet.header);
    if (DataImport::mappingProblem(GuestImport::kind(), asGuests).isEmpty()
        && !DataImport::mappingProblem(BookImport::kind(), asBooks).isEmpty())
        cboKind->setCurrentIndex(1);
    else if (DataImport::mappingProblem(BookImport::kind(), asBooks).isEmpty()
             && !DataImport::mappingProblem(GuestImport::kind(), asGuests).isEmpty())
        cboKind->setCurrentIndex(0);
    showMapping();
    if (m_sheet.header.isEmpty())
        MsgBox(QStringLiteral("檔案是空的：第一行應該是欄位的標題。"), kCaption, QStringLiteral("Waning"));
    return true;
}

void TF90_Import::showMapping()
{
    forgetChecked();
    const DataImport::Kind& k = kind();
    const DataImport::Mapping m = DataImport::rememberedOrMatched(k, m_sheet.header);
    grdMapping->setRowCount(int(m_sheet.header.size()));
    for (int c = 0; c < m_sheet.header.size(); ++c) {
        grdMapping->setItem(c, 0, new QTableWidgetItem(m_sheet.header[c]));
        auto* choice = new QComboBox(grdMapping);
        choice->setObjectName(QStringLiteral("cboField%1").arg(c));
        choice->addItem(QStringLiteral("（不匯入）"), -1);
        for (int f = 0; f < k.fields.size(); ++f)
            choice->addItem(k.fields[f].caption, f);
        choice->setCurrentIndex(m.value(c, -1) + 1);
        connect(choice, &QComboBox::currentIndexChanged, this, [this] { forgetChecked(); });
        grdMapping->setCellWidget(c, 1, choice);
        const QString first = m_sheet.rows.isEmpty() ? QString() : m_sheet.rows.first().cells.value(c);
        grdMapping->setItem(c, 2, new QTableWidgetItem(first.simplified()));
    }
    grdMapping->resizeColumnsToContents();
    labSummary->setText(m_sheet.header.isEmpty()
                            ? QString()
                            : QStringLiteral("檔案有 %1 筆%2資料（%3）。請確認欄位的對應，再按「檢查資料」。")
                                  .arg(m_sheet.rows.size())
                                  .arg(k.title, m_sheet.encoding));
}

DataImport::Mapping TF90_Import::mapping() const
{
    DataImport::Mapping m;
    for (int c = 0; c < grdMapping->rowCount(); ++c) {
        const auto* choice = qobject_cast<QComboBox*>(grdMapping->cellWidget(c, 1));
        m << (choice ? choice->currentData().toInt() : -1);
    }
    return m;
}

void TF90_Import::forgetChecked()
{
    m_haveChecked = false;
    m_checked = DataImport::Checked();
    grdPreview->clear();
    grdPreview->setRowCount(0);
    grdPreview->setColumnCount(0);
    grdRefused->setRowCount(0);
    btnImport->setEnabled(false);
    btnSaveRefused->setEnabled(false);
}

bool TF90_Import::CheckRows()
{
    if (edtFile->text().isEmpty()) {
        MsgBox(QStringLiteral("請先選擇要匯入的檔案。"), kCaption, QStringLiteral("Waning"));
        return false;
    }
    const DataImport::Kind& k = kind();
    const DataImport::Mapping m = mapping();
    if (const QString problem = DataImport::mappingProblem(k, m); !problem.isEmpty()) {
        MsgBox(problem, kCaption, QStringLiteral("Waning"));
        return false;
    }
    DataImport::remember(k, m_sheet.header, m);
    const int rows = int(m_sheet.rows.size());
    try {
        m_checked = DataImport::check(db(), k, m_sheet, m, progressFor(rows, 1, 99));
    } catch (const DbError& e) {
        if (rows >= kLongFile)
            TFDlg_ProcBar::showProgress(100);
        MsgBox(QStringLiteral("檢查失敗：\n%1").arg(e.text()), kCaption, QStringLiteral("Err"));
        return false;
    }
    if (rows >= kLongFile)
        TFDlg_ProcBar::showProgress(100);
    m_haveChecked = true;
    showChecked();
    return true;
}

void TF90_Import::showChecked()
{
    const DataImport::Kind& k = kind();
    // The first rows as they will be stored: the fields of the kind, in the windows' order.
    QStringList captions{QStringLiteral("行號"), QStringLiteral("狀態")};
    for (const DataImport::Field& f : k.fields)
        captions << f.caption;
    grdPreview->setColumnCount(int(captions.size()));
    grdPreview->setHorizontalHeaderLabels(captions);
    const int shownRows = std::min<int>(kPreviewRows, int(m_checked.rows.size()));
    grdPreview->setRowCount(shownRows);
    for (int r = 0; r < shownRows; ++r) {
        const DataImport::Checked::Row& row = m_checked.rows[size_t(r)];
        grdPreview->setItem(r, 0, new QTableWidgetItem(QString::number(row.line)));
        const QString state = row.rowId == 0 ? QStringLiteral("新增")
                              : row.differs  ? QStringLiteral("已經有了，內容不同")
                                             : QStringLiteral("已經有了，內容相同");
        grdPreview->setItem(r, 1, new QTableWidgetItem(state));
        for (int f = 0; f < k.fields.size(); ++f)
            grdPreview->setItem(r, f + 2, new QTableWidgetItem(shown(row.values.value(k.fields[f].column))));
    }
    grdPreview->resizeColumnsToContents();
    grdRefused->setRowCount(int(m_checked.refused.size()));
    for (int r = 0; r < m_checked.refused.size(); ++r) {
        grdRefused->setItem(r, 0, new QTableWidgetItem(QString::number(m_checked.refused[r].line)));
        grdRefused->setItem(r, 1, new QTableWidgetItem(m_checked.refused[r].reason));
    }
    grdRefused->resizeColumnToContents(0);
    labSummary->setText(QStringLiteral("共 %1 筆：新增 %2 筆，已經有的 %3 筆（其中 %4 筆內容不同），不能匯入的 %5 筆。")
                            .arg(m_sheet.rows.size())
                            .arg(m_checked.newRows())
                            .arg(m_checked.existing())
                            .arg(m_checked.differing())
                            .arg(m_checked.refused.size()));
    btnImport->setEnabled(!m_checked.rows.empty());
    btnSaveRefused->setEnabled(!m_checked.refused.isEmpty());
}

bool TF90_Import::ImportRows()
{
    if (!m_haveChecked && !CheckRows())
        return false;
    if (m_checked.rows.empty())
        return false;
    const DataImport::Kind& k = kind();
    if (!m_checked.refused.isEmpty()
        && Prompts::confirm(QStringLiteral("有 %1 筆不能匯入（可以先儲存下來修改後再匯入）。\n只匯入其他的 %2 筆嗎？")
                                .arg(m_checked.refused.size())
                                .arg(m_checked.rows.size()),
                            kCaption, Buttons::YesNo)
               != Answer::Yes)
        return false;
    DataImport::Existing existing = DataImport::Existing::Skip;
    if (m_checked.differing() > 0) {
        const Answer a = Prompts::confirm(
            QStringLiteral("有 %1 筆%2已經有了，但檔案裡的內容不同。\n要用檔案的內容更新它們嗎？（選「否」就保留原來的資料）")
                .arg(m_checked.differing())
                .arg(k.title),
            kCaption, Buttons::YesNo, QStringLiteral("Inf"));
        existing = a == Answer::Yes ? DataImport::Existing::Update : DataImport::Existing::Skip;
    }
    const int rows = int(m_checked.rows.size());
    try {
        m_outcome = DataImport::write(db(), k, m_checked, existing, progressFor(rows, 1, 99));
    } catch (const DbError& e) {
        if (rows >= kLongFile)
            TFDlg_ProcBar::showProgress(100);
        MsgBox(QStringLiteral("匯入失敗，沒有寫入任何資料：\n%1").arg(e.text()), kCaption, QStringLiteral("Err"));
        return false;
    }
    if (rows >= kLongFile)
        TFDlg_ProcBar::showProgress(100);
    forgetChecked();
    labSummary->setText(QStringLiteral("匯入完成：新增 %1 筆，更新 %2 筆，%3 筆沒有變更。")
                            .arg(m_outcome.added)
                            .arg(m_outcome.updated)
                            .arg(m_outcome.unchanged));
    MsgBox(labSummary->text(), kCaption, QStringLiteral("Inf"));
    return true;
}

bool TF90_Import::SaveRefused(const QString& path)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(DataImport::refusedCsv(m_sheet, m_checked.refused)) < 0 || !f.commit()) {
        MsgBox(QStringLiteral("無法寫入檔案「%1」。").arg(path), kCaption, QStringLiteral("Err"));
        return false;
    }
    return true;
}
