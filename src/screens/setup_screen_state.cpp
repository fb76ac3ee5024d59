#include "screens/setup_screen_state.h"

#include "core/platform/tasks.h"
#include "net/http_client.h"
#include "session/device_session.h"
#include "shell/root_questions.h"
#include "shell/side_sessions.h"

#include <exception>

namespace tavrin {

namespace {

QString messageOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const SessionError& e) {
    return e.text();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Something went wrong.");
  }
}

const QString kMasterTitle = QStringLiteral("Branch master?");
const QString kMasterText = QStringLiteral(
    "Make this device the branch master? The master hosts the real-time hub on the shop Wi-Fi: displays get order "
    "updates instantly, even with no internet.\n\nExactly ONE device per branch should be the master.");

// Pairs, then asks whether a till or kitchen display becomes the branch master.
QCoro::Task<> pairAndAsk(QPointer<DeviceSession> session, QPointer<RootQuestions> questions, QString code) {
  co_await session->pair(code);
  // The gate may be replacing this page with the role app right now: the question is asked by the root, so its
  // answer reaches the session whether or not this page is still there.
  if (session) {
    const QString role = session->role();
    if (role == QLatin1String("pos") || role == QLatin1String("kitchen")) {
      bool yes = false;
      if (questions)
        yes = co_await questions->ask(kMasterTitle, kMasterText, QStringLiteral("Not this one"),
                                      QStringLiteral("Yes, make it master"));
      if (session) session->settings().setMaster(yes);
    }
  }
}

// Enrols this phone as a mobile till under the signed-in manager's name.
QCoro::Task<> enrol(QPointer<DeviceSession> session, QPointer<ManagerSessionLink> manager) {
  const QString name = manager ? manager->name() : QString();
  const QString label = name.isEmpty() ? QString() : QStringLiteral("Mobile Till · ") + name;
  const HttpHeaders headers = manager ? manager->headers() : HttpHeaders{};
  co_await session->enrolMobileTill(headers, label);
}

}  // namespace

SetupScreenState::SetupScreenState(QObject* parent) : QObject(parent) {}
SetupScreenState::~SetupScreenState() = default;

QObject* SetupScreenState::sessionObject() const { return session_.data(); }

void SetupScreenState::setSession(QObject* session) {
  auto* s = qobject_cast<DeviceSession*>(session);
  if (s == session_) return;
  if (session_) {
    disconnect(session_, nullptr, this, nullptr);
    disconnect(&session_->config(), nullptr, this, nullptr);
  }
  session_ = s;
  // The page follows pairing and unpairing made elsewhere.
  if (session_) {
    connect(session_, &DeviceSession::changed, this, &SetupScreenState::changed);
    connect(&session_->config(), &Config::changed, this, &SetupScreenState::changed);
  }
  Q_EMIT sessionChanged();
  Q_EMIT changed();
}

QObject* SetupScreenState::managerObject() const { return manager_.data(); }
void SetupScreenState::setManager(QObject* manager) {
  manager_ = qobject_cast<ManagerSessionLink*>(manager);
  Q_EMIT changed();
}

QObject* SetupScreenState::questionsObject() const { return questions_.data(); }
void SetupScreenState::setQuestions(QObject* questions) {
  questions_ = qobject_cast<RootQuestions*>(questions);
  Q_EMIT changed();
}

bool SetupScreenState::paired() const { return session_ && session_->isPaired(); }

// A changed code makes the last failure's message stale.
void SetupScreenState::digit(const QString& d) {
  if (d.size() != 1 || !d.at(0).isDigit() || code_.size() >= kMaxDigits) return;
  code_ += d;
  error_.clear();
  Q_EMIT changed();
}

void SetupScreenState::backspace() {
  if (code_.isEmpty()) return;
  code_.chop(1);
  error_.clear();
  Q_EMIT changed();
}

void SetupScreenState::clear() {
  if (code_.isEmpty()) return;
  code_.clear();
  error_.clear();
  Q_EMIT changed();
}

// Each visit to the pairing view starts with an empty code.
void SetupScreenState::showPairing(bool on) {
  pairingWanted_ = on;
  code_.clear();
  error_.clear();
  Q_EMIT changed();
}

QString SetupScreenState::screenText(const QString& message) {
  static const QString prefix = QStringLiteral("Exception: ");
  return message.startsWith(prefix) ? message.mid(prefix.size()) : message;
}

void SetupScreenState::failed(const QString& message) {
  error_ = screenText(message);
  busy_ = false;
  Q_EMIT changed();
}

void SetupScreenState::pair() {
  if (busy_ || !session_) return;
  busy_ = true;
  error_.clear();
  Q_EMIT changed();
  // Runs on its own; it catches everything itself.
  runPair(session_, questions_, code_);
}

QCoro::Task<> SetupScreenState::runPair(QPointer<DeviceSession> session, QPointer<RootQuestions> questions,
                                        QString code) {
  const Kept<void> paired = co_await scope_(keepingFailure(pairAndAsk(session, questions, code)));
  if (paired.failed()) {
    failed(messageOf(paired.failure));
  } else {
    // `busy` stays on: the gate replaces a page that stays shown.
    Q_EMIT finished();
  }
}

bool SetupScreenState::managerSignedIn() const { return manager_ && manager_->signedIn(); }

void SetupScreenState::enrolMobileTill() {
  if (busy_ || !session_ || !managerSignedIn()) return;
  busy_ = true;
  error_.clear();
  Q_EMIT changed();
  runEnrol(session_, manager_);
}

QCoro::Task<> SetupScreenState::runEnrol(QPointer<DeviceSession> session, QPointer<ManagerSessionLink> manager) {
  const Kept<void> enrolled = co_await scope_(keepingFailure(enrol(session, manager)));
  if (enrolled.failed()) {
    failed(messageOf(enrolled.failure));
  } else {
    Q_EMIT finished();
  }
}

QString SetupScreenState::cloudBase() const { return session_ ? session_->config().cloudBase() : QString(); }

void SetupScreenState::saveServer(const QString& text) {
  if (!session_) return;
  session_->settings().setServer(text);
  Q_EMIT changed();
}

}  // namespace tavrin
