// The grouping panel above a grid's column headers: a header dropped on it groups
// the rows by that column; the chip of the grouping column takes the grouping away.
#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

class GridGroupPanel : public QFrame {
    Q_OBJECT
public:
    explicit GridGroupPanel(QWidget* parent = nullptr);

    // What a dragged column header carries: the column's field.
    static QString mimeType();

    // The caption of the grouping column, or empty for none (the panel then says what to do).
    void showGroup(const QString& caption);
    QString shownGroup() const;

signals:
    void groupRequested(const QString& field);
    void ungroupRequested();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QLabel* m_hint;
    QToolButton* m_chip;
};
