// The shop cloud stand-in on 127.0.0.1 (see shop_cloud.h). `scripts/run.sh --shop` starts it with the devices of a
// whole shop.
//
//   tavrin_shop_cloud --folder <dir> [--port <n>] [--printer <station>=<host>:<port>]... [--master-quiet <s>]
//
// In its folder it keeps the shop ("shop/"), the paired devices ("devices.json"), and writes
//   "codes.txt"  one line per role, "<role> <code>", at once, for the roles till, till2, kitchen, board, signage,
//                kiosk and waiter (the codes stay the same from one start to the next);
//   "address"    "http://127.0.0.1:<port>" and a line end, once it listens.
// Each --printer gives the branch a network printer for a station's tickets (the starter menu's stations are
// "kitchen" and "bar"). --master-quiet gives the seconds the acting hub till may go unheard before the other till
// acts as the hub (300 unless given).
#include "tools/shop_cloud/shop_cloud.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("tavrin-shop-cloud"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("A stand-in of the shop cloud for a whole shop on this computer"));
  parser.addHelpOption();
  QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("Where the shop and its devices are kept."),
                                  QStringLiteral("dir"));
  QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("The port on 127.0.0.1 (0: any)."),
                                QStringLiteral("n"), QStringLiteral("0"));
  QCommandLineOption printerOption(QStringLiteral("printer"),
                                   QStringLiteral("A station's network printer, as <station>=<host>:<port>."),
                                   QStringLiteral("printer"));
  QCommandLineOption quietOption(QStringLiteral("master-quiet"),
                                 QStringLiteral("Seconds the acting hub till may go unheard before the other acts."),
                                 QStringLiteral("s"), QStringLiteral("300"));
  parser.addOption(quietOption);
  parser.addOption(folderOption);
  parser.addOption(portOption);
  parser.addOption(printerOption);
  parser.process(app);
  const QString folder = parser.isSet(folderOption)
                             ? parser.value(folderOption)
                             : QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                   .filePath(QStringLiteral("tavrin-shop-cloud"));
  tavrin::shopcloud::Options options;
  for (const QString& text : parser.values(printerOption)) {
    const auto printer = tavrin::shopcloud::Printer::parse(text);
    if (!printer) {
      QTextStream(stderr) << "A printer is given as <station>=<host>:<port>, not " << text << Qt::endl;
      return 2;
    }
    options.printers.push_back(*printer);
  }
  bool quietOk = false;
  const int quiet = parser.value(quietOption).toInt(&quietOk);
  if (!quietOk || quiet < 1 || quiet > 86400) {
    QTextStream(stderr) << "The hub's quiet time is a number of seconds from 1 to 86400." << Qt::endl;
    return 2;
  }
  options.masterQuietMs = qint64(quiet) * 1000;
  bool portOk = false;
  const uint port = parser.value(portOption).toUInt(&portOk);
  if (!portOk || port > 65535) {
    QTextStream(stderr) << "The port is a number from 0 to 65535." << Qt::endl;
    return 2;
  }
  std::unique_ptr<tavrin::shopcloud::ShopCloud> cloud;
  try {
    cloud = std::make_unique<tavrin::shopcloud::ShopCloud>(folder, std::move(options));
  } catch (const std::exception& e) {
    QTextStream(stderr) << "The shop could not be opened: " << e.what() << Qt::endl;
    return 1;
  }
  if (!cloud->listen(quint16(port))) {
    QTextStream(stderr) << "The shop cloud stand-in could not listen on 127.0.0.1." << Qt::endl;
    return 1;
  }
  QSaveFile address(QDir(folder).filePath(QStringLiteral("address")));
  if (address.open(QIODevice::WriteOnly)) {
    address.write(cloud->base().toUtf8() + '\n');
    address.commit();
  }
  QTextStream out(stdout);
  out << "Tavrin shop cloud stand-in: " << cloud->base() << " (kept in " << QDir::toNativeSeparators(folder) << ")"
      << Qt::endl;
  for (const auto& role : tavrin::shopcloud::roles())
    out << "  pairing code of the " << role.code << ": " << cloud->codeOf(QString::fromLatin1(role.code)) << Qt::endl;
  return app.exec();
}
