#pragma once
// The services a checkout uses, over one data folder, for the QML tests' checkouts, the checkout's benchmark and the
// headless till: preferences, device log, device database, pending takings, the card reader's payments, the hub's
// takings over a hub link registry (no link: kept), the sale book, the card machines and the device as plain
// fields. `services()` hands them to a checkout.

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/storage/local_store.h"
#include "lan/lan_session.h"
#include "net/http_client.h"
#include "payments/hub_takings.h"
#include "payments/payment_gateway.h"
#include "payments/pending_takings.h"
#include "payments/terminal_picker.h"
#include "payments/zettle_ledger.h"
#include "checkout/checkout_services.h"
#include "checkout/sale_book.h"
#include "support/checkout_device.h"

#include <QDir>

#include <memory>

namespace tavrin::test {

struct CheckoutTill {
  explicit CheckoutTill(const QString& folder, HubTakingsOptions hubOptions = {},
                        checkout::SaleBookOptions bookOptions = {})
      : prefs(QDir(folder).filePath(QStringLiteral("preferences.json"))),
        log(prefs, clock, QString()),
        store(QDir(folder).filePath(QStringLiteral("tavrin.db")), prefs, log, clock),
        pending(folder, &log),
        ledger(prefs, clock, &log),
        hub(&store, registry, log, hubOptions),
        book(checkout::SaleBook::Services{&store, hub, pending, log, clock, http, nullptr}, bookOptions),
        machines(prefs) {}

  // What a checkout on `device` uses (this till's own device when none is named).
  checkout::CheckoutServices services(checkout::CheckoutAsker* asker = nullptr,
                                      checkout::CheckoutDevice* on = nullptr) {
    checkout::CheckoutServices s{log, clock, http, on ? *on : device, book, pending, ledger, hub};
    s.asker = asker;
    s.gateway = gateway.get();
    s.machines = &machines;
    return s;
  }

  Clock clock;
  Preferences prefs;
  DevLog log;
  NetworkHttpClient http;
  LocalStore store;
  PendingTakings pending;
  ZettleLedger ledger;
  lan::LanRegistry registry;
  HubTakings hub;
  checkout::SaleBook book;
  CardMachines machines;
  std::unique_ptr<PaymentGateway> gateway = payment_config::build();
  FieldsCheckoutDevice device;
};

}  // namespace tavrin::test
