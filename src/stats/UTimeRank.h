// The period ranking "期間排行榜": the books or titles rented most often in a period, with
// the option buttons that cycle through their values, the period and age band choices, and
// the result grid with its ranks. Only hidden when closed; the options reset at each showing.
#pragma once

#include "framework/Ufm_Base.h"
#include "stats/TimeRankRules.h"

class Dataset;
class DBGrid;
class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TTimeRank : public Tfm_Base {
    Q_OBJECT
public:
    explicit TTimeRank(QWidget* owner = nullptr);

    // The options the buttons stand on.
    TimeRank::Options options() const;
    // "開始尋找　": counts the loans of the two dates with the options and shows the ranks.
    void Search();
    // Sets the two date boxes from the period buttons and today.
    void FillDates();

    QDateEdit* edtDate1 = nullptr;
    QDateEdit* edtDate2 = nullptr;
    QList<QRadioButton*> periodButtons; // 年 季 月 週 日
    QRadioButton* rdoThis = nullptr;
    QRadioButton* rdoLast = nullptr;
    QGroupBox* grpAge = nullptr;
    QList<QRadioButton*> ageButtons; // 2 5 10
    QPushButton* btnClass = nullptr;
    QPushButton* btnAdult = nullptr;
    QPushButton* btnVol = nullptr;
    QPushButton* btnAge = nullptr;
    QPushButton* btnSex = nullptr;
    QPushButton* btnTop = nullptr;
    QPushButton* btnFind = nullptr;
    QPushButton* btnInStore = nullptr;
    QPushButton* btnPrint = nullptr;  // "列印(&P)…"
    QPushButton* btnExport = nullptr; // "匯出 CSV…"
    QPushButton* btnClose = nullptr;
    Dataset* qryRank = nullptr;
    DBGrid* dxDBGrid1 = nullptr;
    QLabel* labTies = nullptr; // the rank groups whose cut left out rows of the same count

protected:
    // Hidden, it gives back the catalogue and customers it kept.
    void FormClose(CloseAction& action) override
    {
        action = CloseAction::Hide;
        m_reads.clear();
    }
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* optionButton(const QString& name, const QStringList& values);
    void cycle(QPushButton* button);
    void changed();
    void resetOptions();
    int optionIndex(QPushButton* button) const;
    void buildTop(QWidget* parent);

    QButtonGroup* m_periods = nullptr;
    QButtonGroup* m_ages = nullptr;
    TimeRank::Options m_used; // the options and dates of the result shown
    QDate m_usedFrom, m_usedTo;
    TimeRank::Reads m_reads; // the customers and books, kept between searches
};

extern TTimeRank* TimeRank1;
