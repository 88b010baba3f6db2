// The classification window "書本分項設定": the four levels of the class tree side by side,
// each listing the children of the current class to its left, with the class number that
// is current shown large. Opened modally for upkeep, and as the class picker.
#pragma once

#include "db/Dataset.h" // Ufm_BaseISNAV.h needs the whole class
#include "framework/Ufm_BaseISNAVGrid.h"

#include <array>

class QLabel;

// What the picker returns: the chosen class number (0 for none) and the name of the
// level-3 class that was current when it closed (empty when level 3 showed none).
struct ClassPick {
    qint64 code = 0;
    QString thirdLevelName;
};

class TF51_ClassBook : public Tfm_BaseISNAVGrid {
    Q_OBJECT
public:
    explicit TF51_ClassBook(QWidget* owner = nullptr);

    // Opens a fresh window as a modal class picker and returns the pick.
    static ClassPick Pick(QWidget* owner);

    // The number beside "目前選取的代號：" (0 when none).
    qint64 currentCode() const { return m_code.isNull() ? 0 : m_code.toLongLong(); }
    // 1 to 4.
    int focusedLevel() const { return m_focus; }
    bool isPicker() const { return m_picker; }
    // The name of the current level-3 class; empty when level 3 shows none.
    QString thirdLevelName() const;

    Dataset* level(int n) const { return m_levels[size_t(n - 1)]; }
    DBGrid* grid(int n) const { return m_grids[size_t(n - 1)]; }
    QLabel* labCode = nullptr;

    // Makes the level the focused one, as moving into its grid does.
    void focusLevel(int n);

protected:
    void Action2Execute() override; // add, or save the new class
    void Action3Execute() override; // rename the current class
    void Action4Execute() override; // delete the current class
    void ActionMenuExecute() override;
    void FormClose(CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLevel(int n);
    void levelScrolled(int n);
    void readChildren(int n, const QVariant& parent);
    void closeFrom(int n);
    void setCode(const QVariant& code);
    void refreshReach();
    void startCellEdit(int n);
    bool leaveLevel(int n);
    void rowActivated(int n);
    int levelOfGrid(QObject* o) const;
    int levelOfViewport(QObject* o) const;

    std::array<Dataset*, 4> m_levels{};
    std::array<DBGrid*, 4> m_grids{};
    QVariant m_code;
    int m_focus = 1;
    bool m_picker = false;
};

extern TF51_ClassBook* F51_ClassBook;
