// The real application, measured end to end: tavrin_app starts offscreen with an empty data folder and the
// stand-in account service, and is driven through its screens by a test-only driver preloaded into it. A new shop
// is registered with the code from the stand-in's file, the ready screen opens the till, and after a SIGKILL the
// same shop opens again. Pictures of each step go to build/screenshots/e2e/.
#include "tools/solin_standin/standin_service.h"

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

const QString kShots = QStringLiteral(TAVRIN_SCREENSHOT_DIR) + QStringLiteral("/e2e");

// tavrin_app in a home folder of its own, with the driver preloaded.
class App {
 public:
  App(const QString& home, const QString& cloudBase) : home_(home), cloudBase_(cloudBase) {}
  ~App() { kill(); }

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
    env.insert("LD_PRELOAD", QStringLiteral(TAVRIN_E2E_DRIVER));
    env.insert("TAVRIN_E2E_PORT_FILE", portFile_);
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
    socket_ = std::make_unique<QTcpSocket>();
    socket_->connectToHost(QHostAddress::LocalHost, port);
    if (!waitUntil([&] { return socket_->state() == QAbstractSocket::ConnectedState; }, 10000)) return false;
    // A till's screen: the offscreen platform gives the full-screen window no size of its own.
    return waitUntil([&] { return send({{"cmd", "windows"}}).value("windows").toArray().size() == 1; }, 20000) &&
           send({{"cmd", "resize"}, {"width", 1280}, {"height", 800}}).value("ok").toBool();
  }

  // SIGKILL: nothing of the application's own ending runs.
  void kill() {
    socket_.reset();
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(10000);
  }

  QJsonObject send(QJsonObject command) {
    if (!socket_) return {};
    socket_->write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    QByteArray line;
    waitUntil([&] {
      buffer_ += socket_->readAll();
      const qsizetype end = buffer_.indexOf('\n');
      if (end < 0) return socket_->state() != QAbstractSocket::ConnectedState;
      line = buffer_.left(end);
      buffer_.remove(0, end + 1);
      return true;
    }, 20000);
    return QJsonDocument::fromJson(line).object();
  }
  bool shows(const QString& name, int timeoutMs = 20000) {
    return waitUntil([&] { return send({{"cmd", "find"}, {"name", name}}).value("found").toBool(); }, timeoutMs);
  }
  bool click(const QString& name, std::optional<double> x = std::nullopt) {
    QJsonObject c{{"cmd", "click"}, {"name", name}};
    if (x) c["x"] = *x;
    return shows(name) && send(c).value("ok").toBool();
  }
  // Key by key, each its own command, as a person types.
  bool type(const QString& name, const QString& text) {
    if (!shows(name)) return false;
    for (const QChar ch : text)
      if (!send({{"cmd", "type"}, {"name", name}, {"text", QString(ch)}}).value("ok").toBool()) return false;
    return true;
  }
  // A number or phone entry opens the application's own number pad: the digits go in on its keys.
  bool pad(const QString& name, const QString& digits) {
    if (!click(name) || !shows("padDone")) return false;
    for (const QChar d : digits)
      if (!click(QStringLiteral("padKey_") + d)) return false;
    return click("padDone") && waitUntil([&] { return !send({{"cmd", "find"}, {"name", "padDone"}}).value("found").toBool(); });
  }
  QJsonValue get(const QString& name, const QString& property) {
    return send({{"cmd", "get"}, {"name", name}, {"property", property}}).value("value");
  }
  void picture(const QString& step) {
    QDir().mkpath(kShots);
    send({{"cmd", "grab"}, {"path", kShots + "/" + step + ".png"}});
  }
  QString output() const {
    QFile f(home_ + "/app-output.txt");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  QString deviceLog() const {
    QFile f(home_ + "/Documents/tavrin-devlog.txt");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  bool logged(const QString& part, int timeoutMs = 20000) const {
    return waitUntil([&] { return deviceLog().contains(part); }, timeoutMs);
  }

 private:
  QString home_;
  QString cloudBase_;
  QString portFile_;
  QProcess process_;
  std::unique_ptr<QTcpSocket> socket_;
  QByteArray buffer_;
};

class EndToEnd : public ::testing::Test {
 protected:
  EndToEnd() {
    standin::Options options;
    options.hashRounds = 1000;
    options.say = [](const QString&) {};
    service = std::make_unique<standin::Service>(standinFolder.path(), options);
    EXPECT_TRUE(service->listen(0));
  }
  QString lastCode() {
    QFile f(service->codesFile());
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString code;
    auto it = QRegularExpression("(\\d{6}) \\(it works").globalMatch(QString::fromUtf8(f.readAll()));
    while (it.hasNext()) code = it.next().captured(1);
    return code;
  }

  QTemporaryDir home;
  QTemporaryDir standinFolder;
  std::unique_ptr<standin::Service> service;
};

TEST_F(EndToEnd, ANewShopIsSetUpAndItsTillComesBackAfterAKill) {
  App app(home.path(), service->base());
  ASSERT_TRUE(app.start()) << app.output().toStdString();
  ASSERT_TRUE(app.shows("welcomeView")) << app.output().toStdString();
  app.picture("01-welcome");

  // Registration.
  ASSERT_TRUE(app.click("welcome.create"));
  ASSERT_TRUE(app.shows("solin.step1"));
  ASSERT_TRUE(app.type("solin.name.entry", "Joe's Cafe"));
  ASSERT_TRUE(app.click("solin.kind.cafe"));
  ASSERT_TRUE(app.type("solin.postcode.entry", "l1 4dq"));
  ASSERT_TRUE(app.type("solin.email.entry", "joe@example.com"));
  ASSERT_TRUE(app.pad("solin.phone.entry", "07700900000"));
  ASSERT_TRUE(app.type("solin.password.entry", "a long password"));
  ASSERT_TRUE(app.click("solin.terms", 12));
  ASSERT_TRUE(waitUntil([&] { return app.get("solinRegisterFlow", "state.termsTicked").toBool(); }))
      << app.get("solinRegisterFlow", "state.termsTicked").toVariant().toString().toStdString();
  app.picture("02-your-shop");
  ASSERT_TRUE(app.click("solin.sendCodes"));
  ASSERT_TRUE(app.shows("solin.step2")) << app.deviceLog().toStdString();
  ASSERT_TRUE(waitUntil([&] { return !lastCode().isEmpty(); }));
  // The code boxes take the focus when their page opens: the number pad is up already.
  ASSERT_TRUE(app.shows("padDone"));
  for (const QChar d : lastCode()) ASSERT_TRUE(app.click(QStringLiteral("padKey_") + d));
  ASSERT_TRUE(app.click("padDone"));
  app.picture("03-codes");
  ASSERT_TRUE(app.click("solin.verify"));
  ASSERT_TRUE(app.shows("solin.step3"));
  app.picture("04-cards");
  ASSERT_TRUE(app.click("solin.skipCards"));
  ASSERT_TRUE(app.shows("solin.step4"));
  ASSERT_TRUE(app.click("solin.menuStarter"));
  app.picture("05-menu");
  ASSERT_TRUE(app.click("solin.menuContinue"));
  ASSERT_TRUE(app.shows("solin.step5"));
  app.picture("06-printer-and-card-machine");
  ASSERT_TRUE(app.click("solin.finish"));
  ASSERT_TRUE(app.shows("solin.startSelling"));
  app.picture("07-ready");
  const QString pinNote = app.get("solin.pinNote.text", "text").toString();
  EXPECT_TRUE(QRegularExpression("it is \\d{6} until you change it").match(pinNote).hasMatch()) << pinNote.toStdString();

  // The till opens, paired with the shop it answers itself, and the backup owed after set-up goes.
  ASSERT_TRUE(app.click("solin.startSelling"));
  ASSERT_TRUE(app.logged("role app started")) << app.deviceLog().toStdString();
  app.picture("08-till");
  EXPECT_TRUE(app.logged("a new shop was set up on this device"));
  ASSERT_TRUE(waitUntil([&] { return QDir(standinFolder.path() + "/backups").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() == 1; }, 20000));

  // Killed, and started again: the same shop opens, paired.
  app.kill();
  const int startsBefore = app.deviceLog().count("role app started");
  ASSERT_TRUE(app.start()) << app.output().toStdString();
  ASSERT_TRUE(waitUntil([&] { return app.deviceLog().count("role app started") > startsBefore; }, 30000))
      << app.deviceLog().toStdString();
  EXPECT_FALSE(app.deviceLog().contains("this till belonged to another shop"));
  EXPECT_FALSE(app.deviceLog().contains("the shop on this device could not be opened"));
  app.picture("09-till-after-restart");
}

}  // namespace
