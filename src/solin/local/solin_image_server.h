#pragma once
// The stand-alone shop's menu pictures served over HTTP on the IPv4 loopback address, so that the screens load
// them by address through the ordinary picture cache. It answers GET and HEAD of "/solinimg/<name>" for the files
// of one folder, streams each file in blocks, and answers everything else 404 without a body. A connection whose
// request head grows past 8 KB or does not arrive within 10 s is dropped. Nothing but 127.0.0.1 is bound.

#include <QObject>
#include <QString>
#include <QTcpServer>
#include <memory>

namespace tavrin {

class SolinImageServer : public QObject {
  Q_OBJECT

 public:
  static constexpr int kHeadLimit = 8192;
  static constexpr int kHeadTimeoutMs = 10000;
  static constexpr int kBlock = 64 * 1024;
  static constexpr int kMostConnections = 512;

  struct Options {
    int headTimeoutMs = kHeadTimeoutMs;
  };

  // Serves `folder` (created with its parents when missing) on 127.0.0.1 at `port` when that is 1 or more and
  // free, else at a port the system picks. Throws when that second bind fails too.
  static std::unique_ptr<SolinImageServer> start(const QString& folder, int port, Options options);
  static std::unique_ptr<SolinImageServer> start(const QString& folder, int port) {
    return start(folder, port, Options{});
  }
  ~SolinImageServer() override;

  quint16 port() const { return server_.serverPort(); }
  // "http://127.0.0.1:<port>"
  QString base() const;
  // Stops listening and drops every open connection at once.
  void stop();
  bool isListening() const { return server_.isListening(); }
  int openConnections() const;

  // 6 to 64 letters, digits, "_" or "-", a dot, and "jpg", "jpeg", "png" or "webp" (lower case).
  static bool isSafeFile(const QString& name);
  // "image/png", "image/webp", else "image/jpeg", by the name's ending in any case.
  static QString contentTypeOf(const QString& name);

 private:
  class Connection;
  SolinImageServer(QString folder, Options options);
  void accept();

  QString folder_;
  Options options_;
  QTcpServer server_;
};

}  // namespace tavrin
