/*
 * Feeds the diagnostics log screen from the till's services. Attaching builds one DevLogModel over
 * the device log; channel and search text live in that model, so the getters here ask it and give
 * plain defaults until it exists. Hub and open-tables data are instead copied into members by
 * readHub and readTables, which run once on attaching and again on each signal from the till, and
 * tell QML only when the copy differs. Copying and clearing go straight to the log.
 */
#include "roles/terminal/diagnostics/dev_log_state.h"

#include "core/platform/dev_log.h"
#include "roles/terminal/diagnostics/dev_log_model.h"
#include "roles/terminal/diagnostics/log_rules.h"
#include "roles/terminal/diagnostics/till_diagnostics.h"
#include "session/device_session.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tavrin {

DevLogState::DevLogState(QObject* parent) : QObject(parent) {}

DevLogState::~DevLogState() = default;

QObject* DevLogState::till() const { return till_; }

void DevLogState::setTill(QObject* till) {
  // A null or a QObject of another type is ignored, so a QML binding that is not resolved yet does
  // no harm.
  if (auto* t = qobject_cast<TillDiagnostics*>(till)) attach(*t);
}

void DevLogState::attach(TillDiagnostics& till) {
  // The model marks the state as attached: the first till stays, and a second call would otherwise
  // connect every signal twice.
  if (model_) return;
  till_ = &till;
  const DiagnosticsServices& s = till.services();
  model_ = new DevLogModel(s.log, this);
  connect(model_, &DevLogModel::countChanged, this, &DevLogState::countsChanged);
  connect(model_, &DevLogModel::totalChanged, this, &DevLogState::countsChanged);
  connect(&till, &TillDiagnostics::hubChanged, this, &DevLogState::readHub);
  connect(&till, &TillDiagnostics::tablesChanged, this, &DevLogState::readTables);
  // The signals tell only of later changes, so the present state is read by hand, before
  // `attached` makes QML look.
  readHub();
  readTables();
  Q_EMIT attached();
  Q_EMIT countsChanged();
}

// Defined here because the header only declares DevLogModel, and turning it into a QObject pointer
// needs the whole class.
QObject* DevLogState::lines() const { return model_; }

QString DevLogState::title() const {
  return QStringLiteral("Diagnostics · ") + (till_ ? till_->services().session.deviceName() : QString());
}

QVariantList DevLogState::chips() {
  QVariantList out;
  for (const log_rules::ChannelLook& c : log_rules::chips())
    out << QVariantMap{{QStringLiteral("channel"), c.channel},
                       {QStringLiteral("label"), c.label},
                       {QStringLiteral("icon"), c.icon}};
  return out;
}

QString DevLogState::channel() const { return model_ ? model_->channel() : QStringLiteral("all"); }

void DevLogState::setChannel(const QString& channel) {
  // An unchanged channel stops here, which spares a rebuild of the list and keeps a two-way QML
  // binding from going round.
  if (!model_ || channel == model_->channel()) return;
  model_->setFilter(channel, model_->query());
  Q_EMIT filterChanged();
}

QString DevLogState::query() const { return model_ ? model_->query() : QString(); }

void DevLogState::setQuery(const QString& query) {
  if (!model_ || query == model_->query()) return;
  model_->setFilter(model_->channel(), query);
  Q_EMIT filterChanged();
}

int DevLogState::shown() const { return model_ ? model_->count() : 0; }
int DevLogState::total() const { return model_ ? model_->total() : 0; }
QString DevLogState::counter() const { return log_rules::counter(shown(), total()); }

bool DevLogState::hubRunning() const { return hubRunning_; }

QString DevLogState::hubText() const { return log_rules::hubText(hubRunning(), int(peers_.size())); }

void DevLogState::readHub() {
  const HubView hub = till_ ? till_->hub() : HubView{};
  QVariantList peers;
  for (const lan::RoomPeer& p : hub.peers)
    peers << QVariantMap{{QStringLiteral("name"), log_rules::peerName(p.name, p.address)},
                         {QStringLiteral("detail"), log_rules::peerDetail(p.role, p.station, p.address)}};
  if (hub.running == hubRunning_ && peers == peers_) return;
  // Both members are set before the signal, since hubText is worked out from the two together.
  hubRunning_ = hub.running;
  peers_ = peers;
  Q_EMIT hubChanged();
}

void DevLogState::readTables() {
  QVariantList lines;
  for (const QString& line : till_ ? till_->openTables() : QStringList{})
    lines << QVariantMap{{QStringLiteral("text"), line}, {QStringLiteral("order"), log_rules::isOrderLine(line)}};
  if (lines == tabLines_) return;
  tabLines_ = lines;
  Q_EMIT tablesChanged();
}

void DevLogState::flipLive() {
  live_ = !live_;
  Q_EMIT liveChanged();
}

QString DevLogState::copyAll() {
  if (!till_) return {};
  // The log's own text and nothing else of the device.
  const QString text = till_->services().log.asText();
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
  Q_EMIT notice(QStringLiteral("Log copied."), till_->options().copiedNoticeMs);
  return text;
}

void DevLogState::clear() {
  // No count is signalled here: the model follows the log and its signals reach countsChanged.
  if (till_) till_->services().log.clear();
}

}  // namespace tavrin
