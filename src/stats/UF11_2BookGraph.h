// "書本租借分析": one book's loans per day, month or year, with the overdue ones and the
// in-store readings; shown modally, a new window each time.
#pragma once

#include "framework/Ufm_BaseIS.h"
#include "stats/BookRentals.h"

class PagedChart;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QRadioButton;

class TF11_2BookGraph : public Tfm_BaseIS {
    Q_OBJECT
public:
    // An empty code charts every book together (the book list had no current row).
    TF11_2BookGraph(QWidget* owner, const QString& bookCode);

    // Shows a new chart of the book modally and returns when it is closed. The book search opens
    // "TF11_2BookGraph" through the registry instead, for its current book.
    static void ShowFor(QWidget* owner, const QString& bookCode);

    void setGrouping(BookRentals::Grouping grouping);
    BookRentals::Grouping grouping() const { return m_grouping; }

    enum Series { InStore, Loans, Overdue };

    QLabel* labBook = nullptr;     // the book's code and title, or "全部書本"
    QCheckBox* chkValue = nullptr; // "顯示數值"
    QList<QRadioButton*> periodButtons;
    PagedChart* DBChart1 = nullptr;
    QAction* ActionPrint = nullptr; // "列印…" (Ctrl+P): the chart as drawn

protected:
    void Action2Execute() override;
    void Action3Execute() override;
    void Action4Execute() override;
    void Action5Execute() override;

private:
    QString m_code;
    QButtonGroup* m_group = nullptr;
    BookRentals::Grouping m_grouping = BookRentals::Grouping::Day;
};
