/*
 * Runs a cupsd of the test's own in a temporary folder, listening on a socket file there, and
 * points this process's libcups at it. The constructor does the whole start; when a step fails,
 * the reason stays in `why_` and `stop` undoes what was done so far. Queues can be added only
 * after a start that succeeded. The `CUPS_SERVER` variable is shared by the whole process, so two
 * of these alive at once would redirect each other's clients.
 */
#include "support/private_cups.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <cups/cups.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin::test {

namespace {

const QString kCupsd = QStringLiteral("/usr/sbin/cupsd");
const QString kLpadmin = QStringLiteral("/usr/sbin/lpadmin");

bool writeFile(const QString& path, const QByteArray& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(text) == text.size();
}

}  // namespace

PrivateCups::PrivateCups(QByteArray extraConfig)
    : dir_(QDir::tempPath() + QStringLiteral("/tavrin-cups-XXXXXX")), extraConfig_(std::move(extraConfig)) {
  available_ = start();
  // A start can fail with the daemon already launched, so it is ended here and not left running
  // until the destructor.
  if (!available_) stop();
}

// Runs before the members go, so the daemon has been stopped by the time its folder is let go.
PrivateCups::~PrivateCups() { stop(); }

bool PrivateCups::start() {
  if (!QFileInfo(kCupsd).isExecutable()) {
    why_ = QStringLiteral("cupsd is not installed");
    return false;
  }
  if (!dir_.isValid()) {
    why_ = QStringLiteral("no temporary folder");
    return false;
  }
  const passwd* lpUser = getpwnam("lp");
  const group* lpGroup = getgrnam("lp");
  if (!lpUser || !lpGroup) {
    why_ = QStringLiteral("there is no lp user or group");
    return false;
  }
  // Both records lie in static storage that a later lookup may overwrite, so the ids are copied
  // out at once.
  const uid_t uid = lpUser->pw_uid;
  const gid_t gid = lpGroup->gr_gid;

  const QDir root(dir_.path());
  const QString serverRoot = root.filePath(QStringLiteral("etc"));
  const QString requestRoot = root.filePath(QStringLiteral("spool"));
  const QString tempDir = root.filePath(QStringLiteral("spool/tmp"));
  const QString cacheDir = root.filePath(QStringLiteral("cache"));
  const QString stateDir = root.filePath(QStringLiteral("state"));
  const QString logDir = root.filePath(QStringLiteral("log"));
  socketPath_ = root.filePath(QStringLiteral("cups.sock"));

  // The daemon runs its backends as lp: it has to reach every folder it hands them.
  for (const QString& d : {dir_.path(), serverRoot, requestRoot, tempDir, cacheDir, stateDir, logDir}) {
    // `mkpath` also succeeds for a folder that exists, as the temporary folder itself does.
    // Changing the owner to another user needs root, so an ordinary user's run ends in this loop
    // with a reason.
    if (!QDir().mkpath(d)) {
      why_ = QStringLiteral("cannot create %1").arg(d);
      return false;
    }
    const QByteArray path = QFile::encodeName(d);
    if (::chown(path.constData(), uid, gid) != 0) {
      why_ = QStringLiteral("cannot give %1 to lp (not root?)").arg(d);
      return false;
    }
    ::chmod(path.constData(), 0755);
  }

  const QByteArray files =
      "ServerRoot " + QFile::encodeName(serverRoot) + "\n"
      "RequestRoot " + QFile::encodeName(requestRoot) + "\n"
      "TempDir " + QFile::encodeName(tempDir) + "\n"
      "CacheDir " + QFile::encodeName(cacheDir) + "\n"
      "StateDir " + QFile::encodeName(stateDir) + "\n"
      "ErrorLog " + QFile::encodeName(logDir) + "/error_log\n"
      "AccessLog " + QFile::encodeName(logDir) + "/access_log\n"
      "PageLog " + QFile::encodeName(logDir) + "/page_log\n"
      "Printcap " + QFile::encodeName(stateDir) + "/printcap\n"
      "User lp\n"
      "Group lp\n"
      "SystemGroup root\n"
      "FileDevice No\n";
  // Local tests only: everyone on the socket file may do everything, nothing is announced on the network.
  const QByteArray conf =
      "Listen " + QFile::encodeName(socketPath_) + "\n"
      "LogLevel info\n"
      "Browsing No\n"
      "BrowseLocalProtocols none\n"
      "WebInterface No\n"
      "DefaultAuthType None\n"
      "ErrorPolicy abort-job\n"
      "JobRetryLimit 0\n"
      "PreserveJobHistory No\n"
      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
      "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n" +
      extraConfig_;
  const QString confPath = root.filePath(QStringLiteral("cupsd.conf"));
  const QString filesPath = root.filePath(QStringLiteral("cups-files.conf"));
  if (!writeFile(confPath, conf) || !writeFile(filesPath, files)) {
    why_ = QStringLiteral("cannot write the configuration");
    return false;
  }

  daemon_ = std::make_unique<QProcess>();
  daemon_->setProgram(kCupsd);
  // `-f` keeps cupsd in the foreground, so the process started here is the daemon itself. Without
  // it cupsd would detach, and `stop` would have no hold on it.
  daemon_->setArguments({QStringLiteral("-f"), QStringLiteral("-c"), confPath, QStringLiteral("-s"), filesPath});
  daemon_->setStandardOutputFile(root.filePath(QStringLiteral("log/cupsd.out")));
  daemon_->setStandardErrorFile(root.filePath(QStringLiteral("log/cupsd.out")), QIODevice::Append);
  daemon_->start();
  // This tells only that the program was launched; whether it accepted its configuration and
  // listens shows in the loop below.
  if (!daemon_->waitForStarted(5000)) {
    why_ = QStringLiteral("cupsd did not start: %1").arg(daemon_->errorString());
    return false;
  }

  // Ready once the socket file takes connections.
  QDeadlineTimer deadline(15000);
  bool ready = false;
  // The deadline is tested between rounds. A round takes at most about 520 ms, 500 for the probe
  // and 20 for the pause, so the wait can run to about 15.5 s.
  while (!deadline.hasExpired()) {
    if (daemon_->state() != QProcess::Running) break;
    // The file appears when the socket is bound, a moment before it listens, so its existence
    // alone is not enough and a connection is tried.
    if (QFileInfo::exists(socketPath_)) {
      QLocalSocket probe;
      probe.connectToServer(socketPath_);
      if (probe.waitForConnected(500)) {
        probe.disconnectFromServer();
        ready = true;
        break;
      }
    }
    QThread::msleep(20);
  }
  if (!ready) {
    QFile out(root.filePath(QStringLiteral("log/cupsd.out")));
    out.open(QIODevice::ReadOnly);
    why_ = QStringLiteral("cupsd did not come up: %1 %2").arg(QString::fromLocal8Bit(out.readAll()), errorLog());
    return false;
  }

  // An unset variable and one set to nothing both read as empty, so the flag tells `stop` whether
  // to put the old value back or remove the variable.
  hadServerEnv_ = qEnvironmentVariableIsSet("CUPS_SERVER");
  oldServerEnv_ = qgetenv("CUPS_SERVER");
  qputenv("CUPS_SERVER", QFile::encodeName(socketPath_));
  // libcups keeps the server of each thread after its first use: point this thread's at the daemon too.
  cupsSetServer(QFile::encodeName(socketPath_).constData());
  // Set only once both settings are made: after an earlier failure `stop` leaves the environment
  // alone.
  serverSet_ = true;
  return true;
}

// May run twice, after a failed start and again from the destructor; the cleared flag and the
// emptied `daemon_` make the second run do nothing.
void PrivateCups::stop() {
  if (serverSet_) {
    if (hadServerEnv_)
      qputenv("CUPS_SERVER", oldServerEnv_);
    else
      qunsetenv("CUPS_SERVER");
    // Null makes libcups look up its server afresh, from the variable restored above. The setting
    // belongs to the calling thread, so the object should go on the thread that made it.
    cupsSetServer(nullptr);
    serverSet_ = false;
  }
  if (daemon_) {
    if (daemon_->state() != QProcess::NotRunning) {
      // cupsd gets up to 10 s to end its own children and finish; only then is it killed, with 5 s
      // more to be reaped.
      daemon_->terminate();  // SIGTERM to our own daemon's pid
      if (!daemon_->waitForFinished(10000)) {
        daemon_->kill();
        daemon_->waitForFinished(5000);
      }
    }
    daemon_.reset();
  }
}

bool PrivateCups::addRawQueue(const QString& name, quint16 port) {
  if (!available_) return false;
  QProcess lpadmin;
  lpadmin.setProcessChannelMode(QProcess::MergedChannels);
  // `-h` comes first so that the options after it apply to the private daemon. `-E` after `-p`
  // enables the queue and lets it accept jobs; before `-p` it would ask for encryption. No driver
  // is named, so jobs go to the port unfiltered.
  lpadmin.start(kLpadmin, {QStringLiteral("-h"), socketPath_, QStringLiteral("-p"), name, QStringLiteral("-E"),
                           QStringLiteral("-v"), QStringLiteral("socket://127.0.0.1:%1").arg(port)});
  // Also false when lpadmin could not be started. `lastAdminOutput_` then keeps the text of an
  // earlier call.
  if (!lpadmin.waitForFinished(15000)) {
    lpadmin.kill();
    lpadmin.waitForFinished(2000);
    return false;
  }
  lastAdminOutput_ = QString::fromLocal8Bit(lpadmin.readAll());
  // The exit code means something only after a normal exit, so a crash is ruled out first.
  return lpadmin.exitStatus() == QProcess::NormalExit && lpadmin.exitCode() == 0;
}

// Empty when the log cannot be opened, for instance because cupsd ended before creating it;
// `start` puts the result into its reason either way.
QString PrivateCups::errorLog() const {
  QFile f(QDir(dir_.path()).filePath(QStringLiteral("log/error_log")));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromLocal8Bit(f.readAll());
}

}  // namespace tavrin::test
