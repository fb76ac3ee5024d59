#pragma once
// The real application as a process of the tests: tavrin_app in a home folder of its own, offscreen, with the
// test-only driver (e2e_driver.cpp) preloaded, driven through its screens by object name and text. Shared by the
// end-to-end tests and the whole-shop test, which starts one of these for each device of a shop.
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpSocket>

#include <memory>
#include <optional>

namespace tavrin::test {

// Where the pictures of the steps go.
inline const QString kShots = QStringLiteral(TAVRIN_SCREENSHOT_DIR) + QStringLiteral("/e2e");

// tavrin_app in a home folder of its own, with the driver preloaded.
class App {
 public:
  App(const QString& home, const QString& cloudBase) : home_(home), cloudBase_(cloudBase) {}
  ~App() { kill(); }
  // A variable of the application's environment on top of the test's own, for the next start.
  void setEnv(const QString& name, const QString& value) { extra_.insert(name, value); }

  bool start() {
    QDir().mkpath(home_ + "/run");
    QFile::setPermissions(home_ + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    portFile_ = home_ + "/driver-port";
    QFile::remove(portFile_);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home_);
    env.insert("XDG_RUNTIME_DIR", home_ + "/run");
    env.insert("XDG_DATA_HOME", home_ + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home_ + "/.config");
    env.insert("USER", "tavrin-e2e-" + QString::number(QCoreApplication::applicationPid()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TAVRIN_CLOUD_BASE", cloudBase_);
    // The support service is told apart from the account service by its host name alone: a closed port on
    // loopback under another name.
    env.insert("TAVRIN_SUPPORT_BASE", "http://localhost:9");
#ifdef TAVRIN_E2E_PRELOAD_FIRST
    env.insert("LD_PRELOAD", QStringLiteral(TAVRIN_E2E_PRELOAD_FIRST) + ' ' + QStringLiteral(TAVRIN_E2E_DRIVER));
#else
    env.insert("LD_PRELOAD", QStringLiteral(TAVRIN_E2E_DRIVER));
#endif
    env.insert("TAVRIN_E2E_PORT_FILE", portFile_);
    // A turn of its event loop that holds the screen for 5 s or more is written down with what it was doing.
    env.insert("TAVRIN_E2E_STALL_FILE", home_ + "/ui-stalls.txt");
    env.insert(extra_);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(home_ + "/app-output.txt", QIODevice::Append);
    process_.start(QStringLiteral(TAVRIN_APP), {});
    if (!process_.waitForStarted(10000)) return false;
    if (!waitUntil([&] { return QFile::exists(portFile_) || process_.state() == QProcess::NotRunning; }, 30000))
      return false;
    QFile f(portFile_);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const quint16 port = quint16(f.readAll().toUInt());
    buffer_.clear();
    socket_ = std::make_unique<QTcpSocket>();
    socket_->connectToHost(QHostAddress::LocalHost, port);
    if (!waitUntil([&] { return socket_->state() == QAbstractSocket::ConnectedState; }, 10000)) return false;
    // A till's screen: the offscreen platform gives the full-screen window no size of its own.
    return waitUntil([&] { return send({{"cmd", "windows"}}).value("windows").toArray().size() == 1; }, 20000) &&
           send({{"cmd", "resize"}, {"width", 1280}, {"height", 800}}).value("ok").toBool();
  }

  bool running() const { return process_.state() != QProcess::NotRunning; }
  // Its resident memory in KiB (0 when it is not running or the system does not say).
  qint64 residentKiB() const {
    QFile status(QStringLiteral("/proc/%1/status").arg(process_.processId()));
    if (!running() || !status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
  }

  // SIGKILL: nothing of the application's own ending runs.
  void kill() {
    socket_.reset();
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(10000);
  }

  // One command, answered within 20 s (an empty answer when not). The answer is matched to the command by its id:
  // one that comes after its command was given up on is dropped, not taken for the next command's.
  QJsonObject send(QJsonObject command) {
    if (!socket_) return {};
    const int id = ++sent_;
    command["id"] = id;
    socket_->write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    QJsonObject answer;
    waitUntil([&] {
      buffer_ += socket_->readAll();
      for (qsizetype end; (end = buffer_.indexOf('\n')) >= 0;) {
        QJsonObject line = QJsonDocument::fromJson(buffer_.left(end)).object();
        buffer_.remove(0, end + 1);
        if (line.value("id").toInt() != id) continue;  // the late answer of a command given up on
        line.remove("id");
        answer = std::move(line);
        return true;
      }
      return socket_->state() != QAbstractSocket::ConnectedState;
    }, 20000);
    return answer;
  }
  bool shows(const QString& name, int timeoutMs = 20000) {
    return waitUntil([&] { return send({{"cmd", "find"}, {"name", name}}).value("found").toBool(); }, timeoutMs);
  }
  // A long press, held until the item takes it as one.
  bool hold(const QString& name) { return shows(name) && send({{"cmd", "hold"}, {"name", name}}).value("ok").toBool(); }
  // Shown, then (as a person waits for a key to light up) enabled, then clicked.
  bool click(const QString& name, std::optional<double> x = std::nullopt) {
    QJsonObject c{{"cmd", "click"}, {"name", name}};
    if (x) c["x"] = *x;
    return shows(name) && waitUntil([&] { return get(name, QStringLiteral("enabled")).toBool(); }, 10000) &&
           send(c).value("ok").toBool();
  }
  // Key by key, each its own command, as a person types.
  bool type(const QString& name, const QString& text) {
    if (!shows(name)) return false;
    for (const QChar ch : text)
      if (!send({{"cmd", "type"}, {"name", name}, {"text", QString(ch)}}).value("ok").toBool()) return false;
    return true;
  }
  // A number or phone entry opens the application's own number pad: the digits go in on its keys.
  bool pad(const QString& name, const QString& digits) { return click(name) && padKeys(digits); }
  // The digits on the number pad that is up, and "Done".
  bool padKeys(const QString& digits) {
    if (!shows("padDone")) return false;
    for (const QChar d : digits)
      if (!click(QStringLiteral("padKey_") + d)) return false;
    return click("padDone") && gone("padDone");
  }
  // On the register: an item of a category rung, and one option chosen for it on its line's picker.
  // A step that fails is named in `failedStep`.
  bool ring(const QString& category, const QString& item, const QString& option) {
    const auto step = [&](bool ok, const QString& what) {
      if (!ok) failedStep = QStringLiteral("ringing %1: %2").arg(item, what);
      return ok;
    };
    return step(tap(category), "the category " + category) && step(tap(item), "the item's tile") &&
           step(tap(item, "ticketPanel.lines"), "the ticket's line") && step(shows("optionPicker"), "the line's picker") &&
           step(tap(option, "optionPicker"), "the option " + option) && step(click("picker.done"), "the picker's done") &&
           step(gone("optionPicker"), "the picker closing");
  }
  // Whether a text is shown somewhere (a notice), or inside the named item, within 20 s.
  bool showsText(const QString& text, const QString& within = {}) {
    QJsonObject find{{"cmd", "findText"}, {"text", text}};
    if (!within.isEmpty()) find["within"] = within;
    return waitUntil([&] { return send(find).value("found").toBool(); }, 20000);
  }
  // What has no name of its own is tapped by its text, as a person finds it.
  bool tap(const QString& text, const QString& within = {}) {
    QJsonObject find{{"cmd", "findText"}, {"text", text}};
    if (!within.isEmpty()) find["within"] = within;
    if (!waitUntil([&] { return send(find).value("found").toBool(); }, 20000)) return false;
    find["cmd"] = "clickText";
    return send(find).value("ok").toBool();
  }
  bool gone(const QString& name) {
    return waitUntil([&] { return !send({{"cmd", "find"}, {"name", name}}).value("found").toBool(); }, 20000);
  }
  // Whether the item is shown now, without waiting.
  bool has(const QString& name) { return send({{"cmd", "find"}, {"name", name}}).value("found").toBool(); }
  // A number field whose text is replaced: the pad opens with it chosen, so the first key replaces it, and the
  // field then holds the digits as typed.
  bool padOver(const QString& name, const QString& digits) {
    if (!click(name) || !shows("padDone") || !has("padChosen")) return false;
    return padKeys(digits) && waitUntil([&] { return get(name, "text").toString() == digits; }, 20000);
  }
  // In the console's paid extras: a new group of one choice with its options (name, extra price or "").
  bool addGroup(const QString& name, const QList<QPair<QString, QString>>& rows) {
    if (!click("options.new") || !shows("group.name") || !type("group.name", name) || !click("group.pickOne"))
      return false;
    for (int i = 0; i < rows.size(); ++i) {
      const QString row = QStringLiteral("group.row.%1").arg(i);
      if (!has(row + ".name") && !click("group.addRow")) return false;
      if (!type(row + ".name", rows[i].first)) return false;
      if (!rows[i].second.isEmpty() && !padOver(row + ".extra", rows[i].second)) return false;
    }
    return click("group.save") && gone("group.name") && waitUntil([&] {
      return send({{"cmd", "findText"}, {"text", name}, {"within", "options.list"}}).value("found").toBool();
    }, 20000);
  }
  // In the console's menu editor: an item found by its name, priced, given a group of extras and put on sale.
  bool price(const QString& item, const QString& amount, const QString& group) {
    const auto step = [&](bool ok, const char* what) {
      if (!ok) failedStep = QString::fromLatin1(what);
      return ok;
    };
    if (!step(shows("menu.search") && send({{"cmd", "set"}, {"name", "menu.search"}, {"property", "text"}, {"value", item}})
                                          .value("ok")
                                          .toBool(),
              "search"))
      return false;
    if (!step(waitUntil([&] { return has("menu.row.0") && !has("menu.row.1"); }, 20000) && click("menu.row.0"), "row"))
      return false;
    if (!step(padOver("item.price", amount), "price")) return false;
    if (!step(tap(group, "itemSheet"), "group") ||
        !step(click("item.save") && gone("item.save"), "save"))
      return false;
    // Saved: the row shows the new price.
    const QJsonObject saved{{"cmd", "findText"}, {"text", QStringLiteral("£") + amount}, {"within", "menu.row.0"}};
    if (!step(waitUntil([&] { return send(saved).value("found").toBool(); }, 20000), "saved")) return false;
    // Priced, the item is on sale in the shop, and the row says so without a touch of its switch.
    if (!step(waitUntil([&] { return get("menu.switch.0", "enabled").toBool(); }, 20000), "switch ready")) return false;
    return step(get("menu.switch.0", "on").toBool(), "on sale once priced");
  }
  QJsonValue get(const QString& name, const QString& property) {
    return send({{"cmd", "get"}, {"name", name}, {"property", property}}).value("value");
  }
  void picture(const QString& step) {
    QDir().mkpath(kShots);
    const QString path = kShots + "/" + step + ".png";
    send({{"cmd", "grab"}, {"path", path}});
    // With TAVRIN_SMALL_PICTURES naming a folder, a copy 640 px wide goes there too (scripts/readme_pictures.sh
    // takes the README's from it).
    const QString small = qEnvironmentVariable("TAVRIN_SMALL_PICTURES");
    if (!small.isEmpty() && QDir().mkpath(small))
      QImage(path).scaledToWidth(640, Qt::SmoothTransformation).save(small + "/" + step + ".png");
  }
  QString output() const {
    QFile f(home_ + "/app-output.txt");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QString deviceLog() const {
    QFile f(home_ + "/Documents/tavrin-devlog.txt");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // What held its user-interface thread for seconds, if anything did (the driver's watch writes it down).
  QString stalls() const {
    QFile f(home_ + "/ui-stalls.txt");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // For a failure's message: the names shown, the user-interface thread's holds and the device log.
  std::string whatIsShown() {
    QStringList shown;
    for (const QJsonValue& n : send({{"cmd", "names"}}).value("names").toArray()) shown << n.toString();
    return (shown.join(", ") + "\n" + stalls() + deviceLog()).toStdString();
  }
  bool logged(const QString& part, int timeoutMs = 20000) const {
    return waitUntil([&] { return deviceLog().contains(part); }, timeoutMs);
  }

 private:
  QString home_;
  QString cloudBase_;
  QProcessEnvironment extra_;
  QString portFile_;
  QProcess process_;
  std::unique_ptr<QTcpSocket> socket_;
  int sent_ = 0;  // the id of the last command sent

 public:
  // The step of the last helper that did not get through.
  QString failedStep;

 private:
  QByteArray buffer_;
};

// On the welcome view: "Pair with a code", the code on the pairing keypad, "Pair device".
inline bool pairWithCode(App& app, const QString& code) {
  if (!app.click("welcome.pair") || !app.shows("setup.code")) return false;
  for (const QChar d : code)
    if (!app.click(QStringLiteral("key.") + d)) return false;
  return waitUntil([&] { return app.get("setup.code", "text").toString() == code; }, 20000) && app.click("setup.pair");
}

// The first shown item whose name starts so, without it ("" when none shows).
inline QString firstNamed(App& app, const QString& prefix) {
  for (const QJsonValue& n : app.send({{"cmd", "names"}}).value("names").toArray())
    if (n.toString().startsWith(prefix)) return n.toString().mid(prefix.size());
  return {};
}


}  // namespace tavrin::test
