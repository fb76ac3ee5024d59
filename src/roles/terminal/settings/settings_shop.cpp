/*
 * Shows the branch's switches as the device session holds them and sends changes without keeping a
 * local copy. The setters check a busy flag and start a detached coroutine; setShop does the write
 * and reads the profile again, and the changed() sent when saving ends makes the screen read the
 * new values. saving_ covers the branch writes and the sensor key, savingArrangement_ the menu
 * order. Questions go through the context's asks, and a dismissed one ends the coroutine with
 * nothing sent.
 */
#include "roles/terminal/settings/settings_shop.h"

#include "feed/terminal_state.h"
#include "net/http_client.h"
#include "payments/payment_gateway.h"
#include "roles/manager/manager_session.h"
#include "roles/terminal/settings/settings_rules.h"
#include "services/menu_repo.h"
#include "session/device_session.h"
#include "shell/customer_display.h"
#include "solin/solin_session.h"
#include "tables/tables_state.h"
#include "ui/menu_arrange.h"
#include "ui/till_customise.h"

#include <QUrl>
#include <QVariantMap>

namespace tavrin {

namespace {

Json flag(const char* name, bool on) {
  Json j = Json::object();
  j[name] = on;
  return j;
}

QVariantMap hourEntry(int hour, bool current) {
  return {{QStringLiteral("label"), settings_rules::kioskHourLabel(hour)}, {QStringLiteral("current"), current}};
}

QByteArray keyBody(const QString& key) {
  Json body = Json::object();
  body["key"] = jr::ss(key);
  return QByteArray::fromStdString(body.dump());
}

// Only the content type and the device token go with the key.
HttpHeaders keyHeaders(const QString& token) {
  HttpHeaders h;
  h.append({QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json")});
  h.append({QByteArrayLiteral("x-device-token"), token.toUtf8()});
  return h;
}

}  // namespace

SettingsShop::SettingsShop(SettingsContext& context, QObject* parent) : SettingsSection(context, parent) {
  // The session is a reference and is there from the start; the manager, customise and arrange
  // services may be null, which follow() passes over.
  follow(&s().session);
  follow(s().manager);
  follow(s().customise);
  follow(s().arrange);
}

bool SettingsShop::reminders() const { return s().session.reservationsEnabled(); }
bool SettingsShop::tableService() const { return s().session.tableService(); }
bool SettingsShop::askFeedback() const { return s().session.askFeedback(); }
bool SettingsShop::kioskAlways() const { return s().session.kioskReceipt() == QLatin1String("always"); }

QString SettingsShop::kioskLine() const {
  return kioskAlways() ? QStringLiteral("Every kiosk order prints its slip.")
                       : QStringLiteral("The customer asks for it with the button.");
}

int SettingsShop::kioskHour() const { return s().session.kioskReceiptFromHour(); }
QString SettingsShop::kioskHourLabel() const { return settings_rules::kioskHourLabel(kioskHour()); }

QString SettingsShop::hourLine() const {
  return kioskHour() == -1 ? QStringLiteral("The late hours are treated like the rest of the day.")
                           : QStringLiteral("From this hour until the day closes, every kiosk order prints its slip.");
}

QString SettingsShop::sensorLine() const {
  return sensorKeySet_ ? QStringLiteral("A key is set. Tap to replace it.")
                       : QStringLiteral("No key yet — temperatures will not show on the Cold tab.");
}

QString SettingsShop::customiseLine() const {
  return settings_rules::customiseLine(s().customise ? s().customise->hiddenCount() : 0);
}

bool SettingsShop::menuUnlocked() const { return s().arrange && s().arrange->active(); }

QString SettingsShop::menuLockLine() const {
  // Returning here also rules out a null arrange, which the dirty() call below relies on.
  if (!menuUnlocked())
    return QStringLiteral("Unlock to move tiles: hold one and drop it on another. Come back here to lock and save.");
  return s().arrange->dirty() ? QStringLiteral("Tiles have been moved. Save to keep it.")
                              : QStringLiteral("Drag a tile onto another on the menu screen.");
}

void SettingsShop::setSaving(bool on) {
  // An unchanged value ends here, so changed() goes out only when the flag really turns.
  if (saving_ == on) return;
  saving_ = on;
  Q_EMIT changed();
}

void SettingsShop::setTableService(bool on) {
  if (!saving_) run(setShop(flag("tableService", on)), QStringLiteral("branch settings"));
}

void SettingsShop::setAskFeedback(bool on) {
  if (!saving_) run(setShop(flag("askFeedback", on)), QStringLiteral("branch settings"));
}

void SettingsShop::setKioskAlways(bool on) {
  if (saving_) return;
  Json j = Json::object();
  // kioskAlways() reads any value but "always" as off, so "ask" is what turns the switch back.
  j["kioskReceipt"] = on ? "always" : "ask";
  run(setShop(std::move(j)), QStringLiteral("branch settings"));
}

void SettingsShop::askKioskHour() {
  if (!saving_) run(askKioskHourNow(), QStringLiteral("kiosk receipt hour"));
}

void SettingsShop::askSensorKey() {
  if (!saving_) run(askSensorKeyNow(), QStringLiteral("sensor key"));
}

void SettingsShop::customise() { run(customiseNow(), QStringLiteral("customise the till")); }
void SettingsShop::unlockMenu() { run(unlockMenuNow(), QStringLiteral("menu lock")); }

void SettingsShop::cancelArrangement() {
  // Ignored while a save is running, so that the arrangement is not stopped underneath
  // saveArrangementNow.
  if (s().arrange && !savingArrangement_) s().arrange->stop();
}

void SettingsShop::saveArrangement() {
  if (!savingArrangement_) run(saveArrangementNow(), QStringLiteral("menu order"));
}

QCoro::Task<> SettingsShop::setShop(Json settings) {
  if (!ctx_.managerSignedIn()) {
    SettingsAsks* asks = ctx_.asks();
    if (!asks) co_return;
    co_await scope_(asks->managerSignIn());
    if (!ctx_.managerSignedIn()) co_return;
  }
  // Taken only after the sign-in wait, because the session may have changed or gone while the
  // sheet was open.
  QPointer<ManagerSession> manager = s().manager;
  if (!manager) co_return;
  setSaving(true);
  try {
    co_await scope_(manager->send(QStringLiteral("POST"), QStringLiteral("/api/manage/branch/settings"), std::move(settings)));
    // The switches read the session, so the write shows only after this read. A write that throws
    // skips it, and the old values stay.
    co_await scope_(s().session.refreshMaster());
  } catch (const OwnerGone&) {
    // Must leave the coroutine at once: the owner has gone, and the lines after the try use its
    // members. The same holds for each such catch below.
    throw;
  } catch (...) {
    ctx_.sayError(SettingsContext::failureText(std::current_exception()));
  }
  setSaving(false);
}

QCoro::Task<> SettingsShop::askKioskHourNow() {
  SettingsAsks* asks = ctx_.asks();
  if (!asks) co_return;
  const int current = kioskHour();
  const QList<int> hours = settings_rules::kioskHourChoices(current);
  // The current hour is marked, so the list opens showing what holds now.
  QVariantList entries;
  for (int h : hours) entries << hourEntry(h, h == current);
  const std::optional<int> picked = co_await scope_(asks->choose(QStringLiteral("Always print it from"), entries));
  if (!picked || *picked < 0 || *picked >= hours.size()) co_return;
  // The answer is a place in the list, not an hour: with hours of -1, 20 and 21, an answer of 1
  // means 20.
  const int hour = hours[*picked];
  // Picking the hour already set sends nothing and so never asks for a manager.
  if (hour == current) co_return;
  Json j = Json::object();
  j["kioskReceiptFromHour"] = hour;
  co_await scope_(setShop(std::move(j)));
}

QCoro::Task<> SettingsShop::askSensorKeyNow() {
  SettingsAsks* asks = ctx_.asks();
  if (!asks) co_return;
  const std::optional<QString> typed = co_await scope_(asks->sensorKey());
  if (!typed) co_return;
  // An empty key is still sent; when it is accepted, sensorKeySet_ turns false again.
  const QString key = typed->trimmed();
  setSaving(true);
  DeviceSession* session = &s().session;
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(session->config().writeBase() + QStringLiteral("/api/device/sensor-key"));
  // A device without a token sends the header empty rather than leaving it out.
  request.headers = keyHeaders(session->fields().deviceToken.value_or(QString()));
  request.body = keyBody(key);
  request.timeoutMs = s().timings.sensorKeyMs;
  HttpClient* http = &s().http;
  try {
    const HttpResponse answer = co_await scope_(http->send(std::move(request)));
    // A refusal arrives as an ordinary answer and is worded from its status and body; only what
    // throws reaches the catch.
    if (answer.status != 200) {
      ctx_.sayError(settings_rules::sensorKeyRefusal(answer.status, answer.body));
    } else {
      co_await scope_(session->refreshMaster());
      sensorKeySet_ = !key.isEmpty();
    }
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    ctx_.sayError(SettingsContext::failureText(std::current_exception()));
  }
  setSaving(false);
}

QCoro::Task<> SettingsShop::customiseNow() {
  SettingsAsks* asks = ctx_.asks();
  if (!asks) co_return;
  const bool approved = co_await scope_(asks->askManager(QStringLiteral("Customise this till")));
  if (!approved) co_return;
  // Started before the signal, so the till page comes up with customising already on.
  if (s().customise) s().customise->start();
  Q_EMIT homeRequested();
}

QCoro::Task<> SettingsShop::unlockMenuNow() {
  SettingsAsks* asks = ctx_.asks();
  if (!asks) co_return;
  const bool approved = co_await scope_(asks->askManager(QStringLiteral("Unlock the menu to move tiles")));
  if (!approved) co_return;
  // This only starts the moving of tiles. Nothing is written until the user comes back here and
  // saveArrangementNow runs.
  if (s().arrange) s().arrange->start();
  Q_EMIT closeRequested();
}

QCoro::Task<> SettingsShop::saveArrangementNow() {
  QPointer<MenuArrange> arrange = s().arrange;
  if (!arrange) co_return;
  // A flag of its own, so the branch switches stay usable while the menu order is being saved.
  savingArrangement_ = true;
  Q_EMIT changed();
  // Gives the text of a refusal, or nothing when the order was taken.
  const std::optional<QString> refused = co_await scope_(arrange->save(s().session.fields().deviceToken));
  savingArrangement_ = false;
  Q_EMIT changed();
  if (refused) {
    ctx_.sayError(*refused);
    co_return;
  }
  QPointer<MenuRepo> menu = s().menu;
  // Comes before the notice, so the menu has been read again by the time the user is told.
  if (menu) co_await scope_(menu->forceRefresh());
  ctx_.say(QStringLiteral("The menu is in its new order."), kArrangedNoticeMs);
}

}  // namespace tavrin
