// A network printer on 127.0.0.1 whose tickets go to files (see fake_printer.h). `scripts/run.sh --shop` starts one
// per station.
//
//   tavrin_fake_printer --folder <dir> [--port <n>]
//
// It writes its port to "port" in its folder once it listens, and each ticket to "ticket-<n>.bin" and ".txt".
#include "tools/fake_printer/fake_printer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTextStream>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("tavrin-fake-printer"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("A network printer on this computer whose tickets go to files"));
  parser.addHelpOption();
  QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("Where its tickets go."),
                                  QStringLiteral("dir"));
  QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("The port on 127.0.0.1 (0: any)."),
                                QStringLiteral("n"), QStringLiteral("0"));
  parser.addOption(folderOption);
  parser.addOption(portOption);
  parser.process(app);
  if (!parser.isSet(folderOption)) {
    QTextStream(stderr) << "Give the folder its tickets go to with --folder." << Qt::endl;
    return 2;
  }
  bool ok = false;
  const uint port = parser.value(portOption).toUInt(&ok);
  if (!ok || port > 65535) {
    QTextStream(stderr) << "The port is a number from 0 to 65535." << Qt::endl;
    return 2;
  }
  const QString folder = parser.value(folderOption);
  tavrin::fakeprinter::FakePrinter printer(folder);
  if (!printer.listen(quint16(port))) {
    QTextStream(stderr) << "The printer could not listen on 127.0.0.1." << Qt::endl;
    return 1;
  }
  QSaveFile file(QDir(folder).filePath(QStringLiteral("port")));
  if (file.open(QIODevice::WriteOnly)) {
    file.write(QByteArray::number(printer.port()) + '\n');
    file.commit();
  }
  QTextStream(stdout) << "Tavrin printer stand-in on 127.0.0.1:" << printer.port() << ", tickets in "
                      << QDir::toNativeSeparators(folder) << Qt::endl;
  return app.exec();
}
