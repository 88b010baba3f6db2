// Every window that is opened by its class name, one line each:
//   registerWindow("TF11_FindBook", [](QWidget* owner) { return openSingle(F11_FindBook, owner); });
#include "app/RegisterWindows.h"
#include "framework/WindowRegistry.h"

#include "customers/CustomerTarget.h"
#include "customers/UF01_NewGuest.h"
#include "customers/UF03_PayRtMoney.h"
#include "customers/UF11_FindGuest.h"
#include "customers/UF83_advancePay.h"
#include "framework/UF00_FindChose.h"
#include "staff/UF35_WorkFeat.h"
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
    registerWindow(QStringLiteral("TF42_DayCostGraph"),
                   [](QWidget* owner) { return openSingle(F42_DayCostGraph, owner); });
    registerWindow(QStringLiteral("TF35_WorkFeat"), [](QWidget* owner) { return openSingle(F35_WorkFeat, owner); });
    registerWindow(QStringLiteral("TF41_GuestGraph"), [](QWidget* owner) {
        GuestGraphWindow* w = openSingle(GuestGraph, owner);
        F41_GuestGraph = w;
        return w;
    });
    // Modal, a new one each time, for the book in the opener's dynamic property "BookCode".
    registerWindow(QStringLiteral("TF11_2BookGraph"), [](QWidget* owner) -> QWidget* {
        TF11_2BookGraph::ShowFor(owner, owner ? owner->property("BookCode").toString() : QString());
        return owner;
    });
    registerWindow(QStringLiteral("TTimeRank"), [](QWidget* owner) { return openSingle(TimeRank1, owner); });
}
