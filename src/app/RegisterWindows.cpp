// Every window that is opened by its class name, one line each:
//   registerWindow("TF11_FindBook", [](QWidget* owner) { return openSingle(F11_FindBook, owner); });
#include "app/RegisterWindows.h"
#include "app/UF90_Backup.h"
#include "app/UF90_Check.h"
#include "app/UF90_Import.h"
#include "app/UF90_Restore.h"
#include "framework/WindowRegistry.h"

#include "catalogue/UF02_AddBook.h"
#include "catalogue/UF11_FindBook.h"
#include "catalogue/UF51_ClassBook.h"
#include "catalogue/UF81_SetBookCost.h"
#include "catalogue/UF82_BookRetDay.h"
#include "customers/CustomerTarget.h"
#include "customers/UF01_NewGuest.h"
#include "customers/UF03_PayRtMoney.h"
#include "customers/UF11_FindGuest.h"
#include "customers/UF22_FindRBook.h"
#include "customers/UF36_GuestTop.h"
#include "customers/UF61_GuestCostRec.h"
#include "customers/UF83_advancePay.h"
#include "framework/UF00_FindChose.h"
#include "reservations/USubbook_ListSB.h"
#include "staff/UF00_Worker.h"
#include "staff/UF31_DayCost.h"
#include "staff/UF35_WorkFeat.h"
#include "staff/UF61_ChgShifts1.h"
#include "staff/UF61_ChgShifts2.h"
#include "staff/UF73_ChgShiftRec.h"
#include "stats/UF11_2BookGraph.h"
#include "stats/UF41_GuestGraph.h"
#include "stats/UF42_DayCostGraph.h"
#include "stats/UTimeRank.h"

namespace {

// The customer search hands its customer to the analysis chart as a CustomerTarget; the chart
// itself knows nothing of the customer search's units.
class GuestGraphWindow final : public TF41_GuestGraph, public CustomerTarget {
public:
    using TF41_GuestGraph::TF41_GuestGraph;
    void SetCustomer(const QString& code, const QString& name) override { TF41_GuestGraph::SetCustomer(code, name); }
};
GuestGraphWindow* GuestGraph = nullptr;

} // namespace

void registerWindows()
{
    registerWindow(QStringLiteral("TF00_FindChose"), [](QWidget* owner) { return openSingle(F00_FindChose, owner); });
    registerWindow(QStringLiteral("TF83_advancePay"), [](QWidget* owner) { return openSingle(F83_advancePay, owner); });
    registerWindow(QStringLiteral("TF03_PayRtMoney"), [](QWidget* owner) { return openSingle(F03_PayRtMoney, owner); });
    registerWindow(QStringLiteral("TF01_NewGuest"), [](QWidget* owner) { return TF01_NewGuest::OpenForNew(owner); });
    registerWindow(QStringLiteral("TF11_FindGuest"), [](QWidget* owner) { return openSingle(F11_FindGuest, owner); });
    registerWindow(QStringLiteral("TF00_Work"), [](QWidget* owner) { return openSingle(F00_Work, owner); });
    registerWindow(QStringLiteral("TF61_ChgShifts1"), [](QWidget* owner) { return openSingle(F61_ChgShifts1, owner); });
    registerWindow(QStringLiteral("TF61_ChgShifts2"),
                   [](QWidget* owner) { return TF61_ChgShifts2::ShowRecord(owner, 0); });
    registerWindow(QStringLiteral("TF73_ChgShiftRec"),
                   [](QWidget* owner) { return openSingle(F73_ChgShiftRec, owner); });
    registerWindow(QStringLiteral("TF11_FindBook"), [](QWidget* owner) { return openSingle(F11_FindBook, owner); });
    registerWindow(QStringLiteral("TSubbook_ListSB"), [](QWidget* owner) { return openSingle(Subbook_ListSB, owner); });
    registerWindow(QStringLiteral("TF61_GuestCostRec"), [](QWidget* owner) {
        TF61_GuestCostRec* w = TF61_GuestCostRec::ensure(owner); // shows whatever listing it holds
        bringToFront(w);
        return w;
    });
    registerWindow(QStringLiteral("TF31_DayCost"), [](QWidget* owner) { return openSingle(F31_DayCost, owner); });
    registerWindow(QStringLiteral("TF22_FindRBook"), [](QWidget* owner) { return openSingle(F22_FindRBook, owner); });
    registerWindow(QStringLiteral("TF36_GuestTop"), [](QWidget* owner) { return openSingle(F36_GuestTop, owner); });
    registerWindow(QStringLiteral("TF02_AddBook"), [](QWidget* owner) { return TF02_AddBook::OpenForNew(owner); });
    registerWindow(QStringLiteral("TF51_ClassBook"), [](QWidget* owner) { return openSingle(F51_ClassBook, owner); });
    registerWindow(QStringLiteral("TF81_SetBookCost"),
                   [](QWidget* owner) { return openSingle(F81_SetBookCost, owner); });
    registerWindow(QStringLiteral("TF82_BookRetDay"), [](QWidget* owner) { return openSingle(F82_BookRetDay, owner); });
    registerWindow(QStringLiteral("TF42_DayCostGraph"),
                   [](QWidget* owner) { return openSingle(F42_DayCostGraph, owner); });
    registerWindow(QStringLiteral("TF35_WorkFeat"), [](QWidget* owner) { return openSingle(F35_WorkFeat, owner); });
    registerWindow(QStringLiteral("TF41_GuestGraph"), [](QWidget* owner) {
        GuestGraphWindow* w = openSingle(GuestGraph, owner);
        F41_GuestGraph = w;
        return w;
    });
    // A new one each time, for the book current in the book search (every book when it has none).
    // It is not shown here: the book search shows it modally, once. A window shown, hidden and
    // shown again at once to become modal was sometimes never drawn, and held every other window.
    registerWindow(QStringLiteral("TF11_2BookGraph"), [](QWidget* owner) -> QWidget* {
        auto* w = new TF11_2BookGraph(owner, F11_FindBook ? F11_FindBook->currentCode() : QString());
        centreOnScreen(w, owner);
        return w;
    });
    registerWindow(QStringLiteral("TTimeRank"), [](QWidget* owner) { return openSingle(TimeRank1, owner); });
    registerWindow(QStringLiteral("TF90_Backup"), [](QWidget* owner) { return openSingle(F90_Backup, owner); });
    registerWindow(QStringLiteral("TF90_Restore"), [](QWidget* owner) { return openSingle(F90_Restore, owner); });
    registerWindow(QStringLiteral("TF90_Check"), [](QWidget* owner) { return openSingle(F90_Check, owner); });
    registerWindow(QStringLiteral("TF90_Import"), [](QWidget* owner) { return openSingle(F90_Import, owner); });
}
