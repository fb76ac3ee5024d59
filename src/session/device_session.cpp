// The device session: its parts made and wired, what is derived from its fields, and the names screens and
// state objects use, each handed to the part that does the job.
#include "session/device_session.h"

#include "session/host_check.h"
#include "session/session_heartbeat.h"
#include "session/session_papers.h"
#include "session/session_pairing.h"
#include "session/session_profile.h"

#include <QVariantMap>

namespace tavrin {

// Each part is handed c_ while it is being built, but c_ gets its pointers to the parts only in
// the body, once all five exist. A part's constructor therefore must not reach for another part
// through c_. startAnnouncing() comes last, so whatever it sets off finds the pointers filled.
DeviceSession::DeviceSession(SessionServices services, SessionLinks links, SessionOptions options, QObject* parent)
    : QObject(parent),
      c_(*this, services, links, std::move(options)),
      settings_(std::make_unique<SessionSettings>(c_)),
      profile_(std::make_unique<SessionProfile>(c_)),
      pairing_(std::make_unique<SessionPairing>(c_)),
      heartbeat_(std::make_unique<SessionHeartbeat>(c_)),
      papers_(std::make_unique<SessionPapers>(c_)) {
  c_.settings = settings_.get();
  c_.profile = profile_.get();
  c_.pairing = pairing_.get();
  c_.heartbeat = heartbeat_.get();
  c_.papers = papers_.get();
  c_.startAnnouncing();
}

// Defined here because destroying the parts through their unique_ptrs needs complete types, which
// the includes above bring in.
DeviceSession::~DeviceSession() = default;

// Stops the heartbeat only; the parts stay alive until the session is destroyed, so calls handed
// on to them still have a target.
void DeviceSession::dispose() { heartbeat_->stop(); }

bool DeviceSession::heartbeatRunning() const { return heartbeat_->running(); }

// --- derived ----------------------------------------------------------------------------------------------------

HttpHeaders DeviceSession::headers() const { return c_.headers(); }

HeadersProvider DeviceSession::headersProvider() const { return c_.headersProvider(); }

// Judged from the token's prefix alone, so a device without a token gives false.
bool DeviceSession::isSolin() const {
  return f_.deviceToken && f_.deviceToken->startsWith(QLatin1String("tavrin_solin_"));
}

// Needs both halves of the address: a host with port 0, the field's default, gives none instead of
// an address ending in ":0".
std::optional<QString> DeviceSession::masterUrl() const {
  if (f_.masterHost.isEmpty() || f_.masterPort == 0) return std::nullopt;
  return QStringLiteral("ws://") + hostInAddress(f_.masterHost) + QLatin1Char(':') + QString::number(f_.masterPort);
}

std::optional<QString> DeviceSession::standbyUrl() const {
  if (f_.standbyHost.isEmpty() || f_.standbyPort == 0) return std::nullopt;
  return QStringLiteral("ws://") + hostInAddress(f_.standbyHost) + QLatin1Char(':') +
         QString::number(f_.standbyPort);
}

// The setting alone is not enough. It counts only when this device is the master, the hub link has
// a host, or a master host is stored; with "lanOnly" and none of these the answer is false.
bool DeviceSession::lanOnly() const {
  return f_.orderingNetwork == QLatin1String("lanOnly") &&
         (f_.isMaster || c_.hub.host().has_value() || !f_.masterHost.isEmpty());
}

// An empty list means no restriction, so this and takeawayOnly() are both false for it, while
// collectionsEnabled() and tablesEnabled() are both true. ["dine-in"] gives true here; adding
// "collection" makes it false.
bool DeviceSession::eatInOnly() const {
  const auto& s = f_.services;
  return !s.isEmpty() && s.contains(QStringLiteral("dine-in")) && !s.contains(QStringLiteral("collection")) &&
         !s.contains(QStringLiteral("delivery"));
}

// The list must name collection or delivery; lacking "dine-in" is not sufficient, so a list
// holding only some other service gives false.
bool DeviceSession::takeawayOnly() const {
  const auto& s = f_.services;
  return !s.isEmpty() && !s.contains(QStringLiteral("dine-in")) &&
         (s.contains(QStringLiteral("collection")) || s.contains(QStringLiteral("delivery")));
}

// Delivery alone also turns collections on.
bool DeviceSession::collectionsEnabled() const {
  const auto& s = f_.services;
  return s.isEmpty() || s.contains(QStringLiteral("collection")) || s.contains(QStringLiteral("delivery"));
}

bool DeviceSession::tablesEnabled() const {
  return f_.services.isEmpty() || f_.services.contains(QStringLiteral("dine-in"));
}

// Keeps only ASCII letters and digits, then cuts to four and upper-cases: "st-marks" becomes
// "stmarks" and gives "STMA", while "a-1" gives the shorter "A1". A subdomain that is empty or has
// no such character gives the fixed "QUEN", so the code is never empty.
QString DeviceSession::branchCode() const {
  const QString sub = f_.branchSubdomain.trimmed();
  QString code;
  for (QChar c : sub)
    if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
        (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
      code += c;
  if (code.isEmpty()) return QStringLiteral("QUEN");
  return code.left(4).toUpper();
}

// Follows the same rule as SignageSlide::toJson(): "item" carries itemId and every other kind
// carries url, so a change to one belongs in both. A slide without its own dwell time has no
// "seconds" key at all, which keeps "not given" distinct from a number.
QVariantList DeviceSession::slidesForScreens() const {
  QVariantList out;
  for (const SignageSlide& s : f_.slides) {
    QVariantMap m;
    m.insert(QStringLiteral("kind"), s.kind);
    if (s.kind == QLatin1String("item"))
      m.insert(QStringLiteral("itemId"), s.itemId);
    else
      m.insert(QStringLiteral("url"), s.url);
    if (s.seconds) m.insert(QStringLiteral("seconds"), *s.seconds);
    out << m;
  }
  return out;
}

// Clears the pointer only if it still names the caller's object. If B has replaced A, a late
// detach from A leaves B attached.
void DeviceSession::detachStationPrinters(StationPrinterList* printers) {
  if (c_.stationPrinters == printers) c_.stationPrinters = nullptr;
}

// The same comparison protects a newer hub client from an older one's detach.
void DeviceSession::detachHubClient(HubClientLink* client) {
  if (c_.hubClient == client) c_.hubClient = nullptr;
}

// --- the parts' names -------------------------------------------------------------------------------------------

QCoro::Task<> DeviceSession::load() { return settings_->load(); }
// Like its neighbours that return a task, this is a plain function and not a coroutine: it passes
// back the part's own task, so awaiting it awaits the part directly.
QCoro::Task<int> DeviceSession::sendPapers(QStringList names) { return papers_->send(std::move(names)); }

QCoro::Task<> DeviceSession::ensureBranchKey() { return pairing_->ensureBranchKey(); }
QCoro::Task<> DeviceSession::rememberBranchKey(QString key) { return pairing_->rememberBranchKey(std::move(key)); }
QCoro::Task<> DeviceSession::pair(QString code) { return pairing_->pair(std::move(code)); }
QCoro::Task<> DeviceSession::enrolMobileTill(HttpHeaders managerHeaders, QString name) {
  return pairing_->enrolMobileTill(std::move(managerHeaders), std::move(name));
}
QCoro::Task<> DeviceSession::unpair() { return pairing_->unpair(); }
UnpairQuestion DeviceSession::unpairQuestion() const { return pairing_->unpairQuestion(); }
QString DeviceSession::installId() { return pairing_->installId(); }

// Takes the question once, so the four texts put in the map belong to the same answer.
QVariantMap DeviceSession::unpairQuestionForScreens() const {
  const UnpairQuestion q = unpairQuestion();
  return {{QStringLiteral("title"), q.title},
          {QStringLiteral("text"), q.text},
          {QStringLiteral("keep"), q.keep},
          {QStringLiteral("unpair"), q.unpair}};
}

// For callers that cannot await: the task goes to c_.spawn() and nothing comes back. Code whose
// next step depends on unpairing having finished needs unpair() instead.
void DeviceSession::unpairNow() { c_.spawn(pairing_->unpair(), "unpairing"); }

QCoro::Task<> DeviceSession::applyMe(Json profile) { return profile_->applyMe(std::move(profile)); }
QCoro::Task<> DeviceSession::refreshMe() { return profile_->refreshMe(); }
QCoro::Task<> DeviceSession::refreshMaster() { return profile_->refreshMaster(); }

// Branding is refreshed by the heartbeat part, not by the profile part that serves the refreshes
// above.
QCoro::Task<> DeviceSession::refreshBranding() { return heartbeat_->refreshBranding(); }
QCoro::Task<> DeviceSession::shipLog() { return heartbeat_->shipLog(); }
QCoro::Task<> DeviceSession::maybeAskForBuild() { return heartbeat_->maybeAskForBuild(); }
void DeviceSession::offerBuild() { heartbeat_->offerBuild(); }
void DeviceSession::beat() { heartbeat_->beat(); }
QCoro::Task<> DeviceSession::reportOrderPrint(QString orderId, QString station, QString status,
                                              std::optional<QString> printer, std::optional<QString> error) {
  return heartbeat_->reportOrderPrint(std::move(orderId), std::move(station), std::move(status), std::move(printer),
                                      std::move(error));
}
QCoro::Task<> DeviceSession::postCashSession(Json record) { return heartbeat_->postCashSession(std::move(record)); }

}  // namespace tavrin
