#pragma once
// The pay screen's and the sheets' bench: the kiosk state's bench (a paired kiosk over a fake device API and card
// machine on 127.0.0.1) with customers paying first, a basket held on disk as the checkout leaves it, and the slips
// the screen prints recorded (and drawn by the kiosk's slip builder).

#include "kiosk_state/kiosk_env.h"

#include "roles/kiosk/pay/pay_screen_state.h"
#include "roles/kiosk/slips/kiosk_slips.h"
#include "roles/kiosk/state/kiosk_card_sale.h"

#include <QSignalSpy>

#include <memory>

namespace tavrin::test {

class PayBench : public KioskTest {
 protected:
  // What the screen sent on its way (a cancel at the machine) ends before the bench's log and client go.
  ~PayBench() override {
    pay.reset();
    idle();
  }
  struct Slip {
    KioskPlacedOrder order;
    bool always = false;
  };

  // A paid-first kiosk with one £6.50 wrap in the basket, held on disk.
  void startWithBasket(const Json& profile = kioskProfile(std::nullopt, true)) {
    pair(profile);
    start();
    state->add(menu[0], 1, {});
    await(state->holdSaleForPayment(QStringLiteral("Sam"), state->payable()));
    cloud.respond("POST", "/api/device/terminal/cancel", ScriptedResponse::json({{"ok", true}}));
    cloud.respond("POST", "/api/device/loyalty/earn", ScriptedResponse::json({{"ok", true}}));
  }
  // The screen opened with the intervals shortened (the limit and the cancelled return as given).
  PayScreenState& openPay(int limitMs = 240000, int cancelledMs = 3000) {
    pay = std::make_unique<PayScreenState>();
    pay->setProperty("pollMs", 20);
    pay->setProperty("limitMs", limitMs);
    pay->setProperty("cancelledReturnMs", cancelledMs);
    pay->setProperty("stampWaitMs", 2000);
    finished = std::make_unique<QSignalSpy>(pay.get(), &PayScreenState::finished);
    leave = std::make_unique<QSignalSpy>(pay.get(), &PayScreenState::leave);
    firstPage = std::make_unique<QSignalSpy>(pay.get(), &PayScreenState::toFirstPage);
    pay->open(*state,
              [this](KioskPlacedOrder order, bool always) -> QCoro::Task<> {
                slips.push_back(Slip{std::move(order), always});
                co_return;
              },
              QString(), QString(), QStringLiteral("Sam"), state->payable());
    return *pay;
  }
  // The machine's answers: the sale started with `at`, and every status read answering `status`.
  void machine(const Json& status, const QString& at = QStringLiteral("s-1")) {
    cloud.respond("POST", "/api/device/terminal/sale", ScriptedResponse::json({{"at", at.toStdString()}}, 202));
    cloud.respond("GET", "/api/device/terminal/status", ScriptedResponse::json(status));
  }
  static Json declined() { return {{"finished", true}, {"ok", false}, {"result", "DECLINED"}}; }
  static Json running(const char* showing = "PRESENT_CARD") { return {{"finished", false}, {"showing", showing}}; }
  static Json approved() {
    return {{"finished", true}, {"ok", true}, {"ref", "AUTH1"}, {"result", "SUCCESSFUL"}, {"receipt", {"VISA", "APPROVED"}}};
  }
  std::optional<Json> storedHeld() { return state->context().readObject(kiosk::KioskCardSale::kHeldKey); }
  int sales() const { return requests("POST", "/api/device/terminal/sale"); }
  QVariantMap doneArgs() const { return finished->isEmpty() ? QVariantMap{} : finished->first().at(0).toMap(); }
  // The slip as the kiosk's slip builder draws it.
  QStringList slipTexts(const KioskPlacedOrder& order) {
    if (!receiptPrinter) makeServices();
    KioskSlips builder(KioskSlipServices{log(), clock, *receiptPrinter, nullptr, session.get(), nullptr, nullptr});
    QStringList out;
    const Receipt slip = builder.buildSlip(order);
    for (const ReceiptLine& line : slip.lines()) out.push_back(line.text);
    return out;
  }
  bool logged(const QString& part) const {
    for (const LogLine& line : const_cast<PayBench*>(this)->log().lines())
      if (line.message.contains(part) || line.detail.value_or(QString()).contains(part)) return true;
    return false;
  }

  std::unique_ptr<PayScreenState> pay;
  std::unique_ptr<QSignalSpy> finished, leave, firstPage;
  QList<Slip> slips;
};

}  // namespace tavrin::test
