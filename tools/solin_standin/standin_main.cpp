// The stand-in account service on 127.0.0.1 (see standin_service.h). scripts/run.sh starts it when no cloud base
// is given and stops it when the application exits.
//
//   tavrin_solin_standin [--folder <dir>] [--port <n>]
//
// It writes its address to "address" in its folder once it listens.
#include "tools/solin_standin/standin_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("tavrin-solin-standin"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("A stand-in of the stand-alone account service on this computer"));
  parser.addHelpOption();
  QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("Where accounts and backups are kept."),
                                  QStringLiteral("dir"));
  QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("The port on 127.0.0.1 (0: any)."),
                                QStringLiteral("n"), QStringLiteral("0"));
  parser.addOption(folderOption);
  parser.addOption(portOption);
  parser.process(app);
  const QString folder = parser.isSet(folderOption)
                             ? parser.value(folderOption)
                             : QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                   .filePath(QStringLiteral("tavrin-solin-standin"));
  tavrin::standin::Service service(folder);
  if (!service.listen(quint16(parser.value(portOption).toUInt()))) {
    QTextStream(stderr) << "The stand-in account service could not listen on 127.0.0.1." << Qt::endl;
    return 1;
  }
  // Stopped by a signal, it ends where it is: every file it keeps is replaced whole, never written in place.
  QSaveFile address(QDir(folder).filePath(QStringLiteral("address")));
  if (address.open(QIODevice::WriteOnly)) {
    address.write(service.base().toUtf8() + '\n');
    address.commit();
  }
  QTextStream out(stdout);
  out << "Tavrin account stand-in: " << service.base() << " (kept in " << QDir::toNativeSeparators(folder) << ")"
      << Qt::endl
      << "No e-mail or text message is sent: the codes appear here and in codes.txt in that folder." << Qt::endl;
  return app.exec();
}
