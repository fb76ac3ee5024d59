#pragma once
// A network receipt printer on 127.0.0.1 for a whole shop on one machine: project tooling, never part of the
// application. It answers the status queries DLE EOT 1 to 4 with "ready" (0x12) and writes every connection that
// carried more than status queries to a file of its own in its folder, "ticket-<n>.bin" as received, and beside it
// "ticket-<n>.txt" with the printable text of it (lines of ASCII; control sequences and pictures left out).
// A connection is bounded in bytes (`kLargestJob`) and in idle time (`idleMs`).

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace tavrin::fakeprinter {

class FakePrinter : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kLargestJob = 16 * 1024 * 1024;
  static constexpr int kMostConnections = 32;

  explicit FakePrinter(QString folder, int idleMs = 30000, QObject* parent = nullptr);
  bool listen(quint16 port);
  quint16 port() const { return server_.serverPort(); }
  // The tickets written so far.
  int tickets() const { return tickets_; }

  // The bytes of a job without its status queries (DLE EOT n), and the answers those queries are owed.
  static QByteArray withoutQueries(const QByteArray& bytes, int* queries = nullptr);
  // The printable text of a job: ASCII letters, digits, punctuation and spaces, a line per line feed; the
  // arguments of the usual ESC and GS sequences and raster pictures are skipped.
  static QByteArray textOf(const QByteArray& job);

 private:
  class Link;
  void take();
  void finished(const QByteArray& bytes);

  QString folder_;
  int idleMs_;
  QTcpServer server_;
  int tickets_ = 0;
};

}  // namespace tavrin::fakeprinter
