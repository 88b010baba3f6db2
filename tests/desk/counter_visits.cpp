// One counter of a shop on a server, worked by a clerk who never tires: seeded random visits at the
// desk (rentals, returns, renewals, compensations, readings), payments and refunds, walk-in
// readings and shift closes, against a small set of customers and books that other counters work
// at the same time. The concurrency test runs two of these and checks the shop afterwards.
//
//   counter_visits URI COUNTER SEED VISITS
//
// Prints one line per refused settlement or error, then "done <visits> <settled> <shifts>".
// Exit 0 when it ran through, 2 on bad arguments or when the shop could not be opened.
#include "core/Counter.h"
#include "core/Prompts.h"
#include "core/UCustomDB.h"
#include "core/UDMMain.h"
#include "customers/Payments.h"
#include "db/Clock.h"
#include "desk/DeskRules.h"
#include "desk/DeskSession.h"
#include "staff/ShiftClose.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <random>

namespace {

// Every question is answered yes; what would be shown is written out when it is an error.
class Clerk : public PromptHandler {
public:
    Answer show(const QString& kind, const QString& text, const QString&, Buttons) override
    {
        if (kind == QLatin1String("Err"))
            std::printf("error %s\n", qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        else if (text.startsWith(QStringLiteral("此客戶正在")))
            ++shared;
        return Answer::Yes;
    }
    QString askPassword(const QString&) override { return {}; }
    PasswordChange askPasswordChange(const QString&, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    void beep() override {}
    int shared = 0; // customers found open at another counter
};

const char* const kCustomers[] = {"G01", "G02", "G03", "G04", "G05", "G06"};
const char* const kBooks[] = {"B01", "B02", "B03", "B04", "B05", "B06", "B07", "B08", "B09", "B10"};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: counter_visits URI COUNTER SEED VISITS\n");
        return 2;
    }
    const QString uri = args[1];
    Counter::set(args[2], true);
    std::mt19937 rng(args[3].toUInt());
    const int visits = args[4].toInt();
    const auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };

    Clerk clerk;
    Prompts::setHandler(&clerk);
    std::unique_ptr<TCustomerData> data;
    try {
        data = std::make_unique<TCustomerData>(uri);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 2;
    }
    Database& db = data->dADOConnection1();
    db.setProgramName(Counter::name());
    TDMMain dm;
    DeskSession desk(db);

    int settled = 0, shifts = 0;
    const auto closeShift = [&] {
        for (int tries = 0; tries < 5; ++tries) {
            ShiftClose::HandOver h;
            h.overCode = desk.dutyCode();
            h.takeCode = QStringLiteral("W1");
            h.password = QStringLiteral("pw");
            h.counts = {0, 0, 0, qint64(pick(20)), 0, 0, qint64(pick(9))};
            h.shiftStart = desk.dutyStart();
            h.moment = Clock::now();
            const ShiftClose::Outcome out = ShiftClose::handOver(db, h);
            if (out.ok) {
                desk.SetOnDuty(out.next.code, out.next.name, out.next.start);
                ++shifts;
                return;
            }
            QThread::msleep(1000); // another hand-over of this counter in this second
        }
        std::printf("error shift close refused\n");
    };

    for (int v = 0; v < visits; ++v) {
        const QString customer = QString::fromLatin1(kCustomers[pick(std::size(kCustomers))]);
        const int kind = pick(100);
        if (kind < 70) {
            if (!desk.OpenCustomerByCode(customer))
                continue;
            for (int n = 1 + pick(4); n > 0; --n) {
                const int action = pick(100);
                const TBookAry& lines = desk.lines();
                std::vector<int> due;
                for (size_t i = 1; i < lines.size(); ++i)
                    if (lines[i].State == DeskRules::Due)
                        due.push_back(int(i));
                const int row = due.empty() ? 0 : due[size_t(pick(int(due.size())))];
                if (action < 45 || !row) {
                    desk.SubmitInput(QString::fromLatin1(kBooks[pick(std::size(kBooks))]));
                } else if (action < 75) {
                    desk.SubmitInput(lines[size_t(row)].Code); // scanned back: returned
                } else if (action < 88) {
                    desk.Action6(row);
                } else if (action < 93) {
                    desk.Action9(row);
                } else {
                    desk.Action4(); // a reading in the shop, charged at once
                    desk.SubmitInput(QString::fromLatin1(kBooks[pick(std::size(kBooks))]));
                    desk.Action4();
                }
            }
            if (desk.Settle(customer))
                ++settled;
            desk.ResetDesk();
        } else if (kind < 82) {
            Payments::SetPayCustomer(customer);
            Payments::CommitPayment(100, 110, desk.dutyCode());
        } else if (kind < 90) {
            Payments::SetPayCustomer(customer);
            Payments::refund(1 + pick(20), desk.dutyCode());
        } else if (kind < 97) {
            desk.Action4(); // a walk-in reading
            desk.SubmitInput(QString::fromLatin1(kBooks[pick(std::size(kBooks))]));
            desk.ResetDesk();
        } else {
            closeShift();
        }
    }
    closeShift();
    std::printf("done %d %d %d %d\n", visits, settled, shifts, clerk.shared);
    std::fflush(stdout);
    Prompts::setHandler(nullptr);
    return 0;
}
