/*
 * Words the room section's rows from the session, the manager sign-in and the feed, with
 * settings_rules supplying the texts. The getters work out their values at the call, except for
 * the list of screens, which is rebuilt when the feed changes and kept in screens_. Actions go the
 * other way: what the feed or the asks return is handed to run with a label. The feed may be null,
 * and the getters then fall back to neutral values.
 */
#include "roles/terminal/settings/settings_room.h"

#include "feed/terminal_state.h"
#include "payments/payment_gateway.h"
#include "roles/manager/manager_session.h"
#include "roles/terminal/settings/settings_rules.h"
#include "services/menu_repo.h"
#include "session/device_session.h"
#include "session/host_check.h"
#include "shell/customer_display.h"
#include "solin/solin_session.h"
#include "tables/tables_state.h"
#include "ui/menu_arrange.h"
#include "ui/till_customise.h"

#include <QVariantMap>

namespace tavrin {

namespace {

QVariantMap toneMap(const settings_rules::ToneText& t) {
  const char* tone = t.tone == settings_rules::Tone::good ? "good" : t.tone == settings_rules::Tone::bad ? "bad" : "plain";
  return {{QStringLiteral("text"), t.text}, {QStringLiteral("tone"), QString::fromLatin1(tone)}};
}

}  // namespace

SettingsRoom::SettingsRoom(SettingsContext& context, QObject* parent) : SettingsSection(context, parent) {
  follow(&s().session);
  follow(s().manager);
  follow(s().feed);
  // The address may reach the context after this section is built; without this link the "Same
  // network" row would not hear of it.
  connect(&ctx_, &SettingsContext::lanAddressChanged, this, &SettingsSection::changed);
  if (s().feed) connect(s().feed, &TerminalState::changed, this, &SettingsRoom::rebuildScreens);
  // The connection above catches later changes, so this call takes in what the feed already holds.
  rebuildScreens();
}

QString SettingsRoom::feedMode() const { return s().feed ? s().feed->feed() : QString(); }
QString SettingsRoom::lockedLine() const {
  return QStringLiteral("Reading from: ") + settings_rules::lockedWording(feedMode());
}

QVariantList SettingsRoom::feedChoices() const {
  QVariantList out;
  for (const auto& m : settings_rules::feedModes())
    out << QVariantMap{{QStringLiteral("value"), m.value}, {QStringLiteral("title"), m.title}, {QStringLiteral("why"), m.why}};
  return out;
}

bool SettingsRoom::hubSet() const { return !s().session.fields().masterHost.isEmpty(); }

QString SettingsRoom::hubAddress() const {
  const DeviceFields& f = s().session.fields();
  if (f.masterHost.isEmpty()) return QStringLiteral("Not set");
  return hostInAddress(f.masterHost) + QLatin1Char(':') + QString::number(f.masterPort);
}

QVariantMap SettingsRoom::connected() const {
  // With no feed both values are false and the row reads "Not used".
  const bool linked = s().feed && s().feed->lanConnected();
  const bool usesLan = s().feed && s().feed->usesLan();
  return toneMap(settings_rules::connectedRow(linked, usesLan));
}

QString SettingsRoom::standby() const { return s().session.standbyUrl().value_or(QString()); }

QVariantMap SettingsRoom::sameNetwork() const {
  const auto& own = ctx_.lanAddress();
  if (!own || own->isEmpty() || !hubSet()) return {};
  return toneMap(settings_rules::sameNetworkRow(*own, s().session.fields().masterHost));
}

void SettingsRoom::rebuildScreens() {
  QVariantList out;
  if (s().feed) {
    QStringList devices;
    // An order without a device name is left out and counts for no screen.
    for (const Order& o : s().feed->orders())
      if (o.deviceName) devices << *o.deviceName;
    const QHash<QString, int> counts = settings_rules::ordersByDevice(devices);
    for (const RoomScreen& screen : s().feed->roomScreens()) {
      const int n = settings_rules::ordersOf(counts, screen.name);
      out << QVariantMap{{QStringLiteral("name"), screen.name},
                         {QStringLiteral("icon"), settings_rules::roleIcon(screen.role)},
                         {QStringLiteral("line"), settings_rules::screenLine(screen.role, screen.location)},
                         {QStringLiteral("orders"), settings_rules::ordersToday(n)}};
    }
  }
  // Compared by content, so a feed change that alters no name, icon, line or count sends no signal
  // from here. Without a feed the list is empty.
  if (out == screens_) return;
  screens_ = out;
  Q_EMIT changed();
}

void SettingsRoom::chooseFeed(const QString& mode) {
  // The manager is checked here too, so a call from QML cannot change the mode without one.
  if (!ctx_.managerSignedIn() || !s().feed) return;
  run(s().feed->setFeedMode(mode), QStringLiteral("feed mode"));
}

void SettingsRoom::signIn() {
  if (SettingsAsks* asks = ctx_.asks()) run(asks->managerSignIn(), QStringLiteral("manager sign-in"));
}

void SettingsRoom::copyHubAddress() {
  // Copies the bare host, without the port that hubAddress shows.
  const QString host = s().session.fields().masterHost;
  if (!host.isEmpty()) ctx_.copy(QStringLiteral("Hub address"), host);
}

}  // namespace tavrin
