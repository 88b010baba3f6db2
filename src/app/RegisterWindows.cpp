// Every window that is opened by its class name, one line each:
//   registerWindow("TF11_FindBook", [](QWidget* owner) { return openSingle(F11_FindBook, owner); });
#include "app/RegisterWindows.h"
#include "app/UF90_Backup.h"
#include "app/UF90_Check.h"
#include "app/UF90_Restore.h"
#include "framework/WindowRegistry.h"

#include "customers/UF01_NewGuest.h"
#include "customers/UF03_PayRtMoney.h"
#include "customers/UF11_FindGuest.h"
#include "customers/UF83_advancePay.h"
#include "framework/UF00_FindChose.h"
#include "staff/UF00_Worker.h"
#include "staff/UF61_ChgShifts1.h"
#include "staff/UF61_ChgShifts2.h"
#include "staff/UF73_ChgShiftRec.h"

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
    registerWindow(QStringLiteral("TF90_Backup"), [](QWidget* owner) { return openSingle(F90_Backup, owner); });
    registerWindow(QStringLiteral("TF90_Restore"), [](QWidget* owner) { return openSingle(F90_Restore, owner); });
    registerWindow(QStringLiteral("TF90_Check"), [](QWidget* owner) { return openSingle(F90_Check, owner); });
}
