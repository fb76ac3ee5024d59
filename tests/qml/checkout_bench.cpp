/*
 * Builds real checkout states for QML tests over one set of till services, with a card charge that
 * ends only when cancelled. Each call to open() adds a device record, points the services at it
 * and hands the new state to QML. closeAll(), which the destructor also runs, deletes those states
 * while the services still exist.
 */
#include "checkout_bench.h"

#include "checkout/checkout_host.h"
#include "checkout/checkout_state.h"
#include "support/checkout_till.h"

#include <QPointer>
#include <QTemporaryDir>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <list>

namespace tavrin::test {

namespace {

// A sale on the machine that runs until staff cancel it.
QCoro::Task<TerminalResult> runUntilCancelled(TerminalChargeCalls calls) {
  if (calls.onStatus) calls.onStatus(QStringLiteral("Present the card on the machine\nMachine status: In progress"));
  // Polls every 20 ms. Without a cancelRequested callback the loop has no way to end.
  while (!calls.cancelRequested || !calls.cancelRequested())
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
  TerminalResult r;
  r.outcome = TerminalOutcome::cancelled;
  r.detail = QStringLiteral("CANCELLED");
  co_return r;
}

}  // namespace

struct CheckoutBench::Services {
  QTemporaryDir dir;
  CheckoutTill till{dir.path()};
  // A list keeps its elements in place as it grows, so the device pointer given to an earlier
  // checkout stays valid.
  std::list<FieldsCheckoutDevice> devices;
  // A QPointer turns null if its state is deleted elsewhere, so closeAll() cannot delete it twice.
  std::list<QPointer<checkout::CheckoutState>> open;
};

CheckoutBench::CheckoutBench(QObject* parent) : QObject(parent), s_(std::make_unique<Services>()) {
  CardMachine a;
  a.tpi = QStringLiteral("T1");
  a.name = QStringLiteral("Counter machine");
  CardMachine b;
  b.tpi = QStringLiteral("T2");
  b.usedBy = {QStringLiteral("Bar"), QStringLiteral("Terrace")};
  s_->till.machines.keep(QStringLiteral("main"), {a, b});
}

// The states are children of this object, and QObject deletes children only after s_ is gone.
// Closing them here keeps them from outliving their services.
CheckoutBench::~CheckoutBench() { closeAll(); }

QObject* CheckoutBench::open(const QVariantMap& inputs, const QVariantMap& device) {
  FieldsCheckoutDevice& d = s_->devices.emplace_back();
  d.f.deviceToken = QStringLiteral("tok");
  d.f.role = device.value(QStringLiteral("role"), QStringLiteral("pos")).toString();
  d.f.deviceName = QStringLiteral("Till 1");
  d.f.branchName = device.value(QStringLiteral("branch"), QStringLiteral("Cafe Nova")).toString();
  d.f.branchSubdomain = QStringLiteral("main");
  d.f.terminalId = device.value(QStringLiteral("terminal")).toString();
  d.f.tenders = device.value(QStringLiteral("tenders")).toStringList();
  d.f.serviceChargeRate = device.value(QStringLiteral("serviceRate"), 0).toDouble();
  d.f.serviceChargeServices = {QStringLiteral("dine-in")};
  for (const QVariant& r : device.value(QStringLiteral("discountRules")).toList()) {
    const QVariantMap m = r.toMap();
    d.f.discountRules.push_back(
        DiscountRule{m.value(QStringLiteral("name")).toString(), m.value(QStringLiteral("percent")).toDouble(), {}, {}});
  }
  checkout::CheckoutServices sv = s_->till.services(nullptr, &d);
  // The coroutine takes the calls by value, so its frame keeps them after this lambda has
  // returned.
  sv.terminalCharge = [](QString, double, TerminalChargeCalls calls) { return runUntilCancelled(calls); };
  sv.timings.summarySecondMs = 60000;  // a summary in a picture stays put
  auto* state = new checkout::CheckoutState(checkout::inputsFromMap(inputs), sv, this);
  s_->open.push_back(state);
  return state;
}

void CheckoutBench::closeAll() {
  for (QPointer<checkout::CheckoutState>& s : s_->open) delete s.data();
  s_->open.clear();
}

}  // namespace tavrin::test
