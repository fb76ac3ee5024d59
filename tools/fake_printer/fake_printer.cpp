/*
 * Collects what each connection sends until it closes and turns it into numbered ticket files.
 * `take()` wraps each accepted socket in a `Link` owned by the printer. The link gathers the
 * bytes, answers status queries on the way, and hands everything to `finished()` on disconnect.
 * There `withoutQueries()` decides whether a job is left and `textOf()` makes its readable form.
 * It all runs on Qt signals, so nothing is accepted or written without a running event loop.
 */
#include "tools/fake_printer/fake_printer.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTimer>

namespace tavrin::fakeprinter {

namespace {

constexpr char kDle = 0x10;
constexpr char kEot = 0x04;
constexpr char kEsc = 0x1B;
constexpr char kGs = 0x1D;

// `char` may be signed: without the cast a length byte 0xFF would read as -1 instead of 255.
int u(char c) { return int(static_cast<unsigned char>(c)); }

}  // namespace

FakePrinter::FakePrinter(QString folder, int idleMs, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), idleMs_(idleMs) {
  QDir().mkpath(folder_);
  // Numbered on from the tickets of an earlier run in the same folder.
  static const QRegularExpression name(QStringLiteral("^ticket-(\\d+)\\.bin$"));
  for (const QString& file : QDir(folder_).entryList({QStringLiteral("ticket-*.bin")}, QDir::Files)) {
    const auto m = name.match(file);
    // The highest number wins, so gaps are not filled: with tickets 3 and 12 in the folder the
    // next is 13.
    if (m.hasMatch()) tickets_ = std::max(tickets_, m.captured(1).toInt());
  }
  server_.setMaxPendingConnections(kMostConnections);
  connect(&server_, &QTcpServer::newConnection, this, &FakePrinter::take);
}

bool FakePrinter::listen(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }

// One connection: what it brought, and how far its status queries have been answered.
class FakePrinter::Link : public QObject {
 public:
  Link(QTcpSocket* socket, FakePrinter& printer) : QObject(&printer), socket_(socket), printer_(printer) {
    socket_->setParent(this);
    idle_.setSingleShot(true);
    idle_.start(printer_.idleMs_);
    connect(&idle_, &QTimer::timeout, this, [this] { socket_->disconnectFromHost(); });
    connect(socket_, &QTcpSocket::readyRead, this, [this] { read(); });
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
      // Bytes may arrive together with the close, so the buffer is read once more before the job
      // is handed over.
      read();
      printer_.finished(bytes_);
      deleteLater();
    });
  }

 private:
  void read() {
    bytes_ += socket_->readAll();
    idle_.start(printer_.idleMs_);
    if (bytes_.size() > kLargestJob) {
      // Emptied before the abort, which leads to the disconnected handler: `finished()` then gets
      // nothing and writes no ticket.
      bytes_.clear();
      socket_->abort();
      return;
    }
    // Each status query is answered as it arrives: ready.
    while (scanned_ + 3 <= bytes_.size()) {
      if (bytes_[scanned_] == kDle && bytes_[scanned_ + 1] == kEot && u(bytes_[scanned_ + 2]) >= 1 &&
          u(bytes_[scanned_ + 2]) <= 4) {
        socket_->write(QByteArray(1, char(0x12)));
        scanned_ += 3;
      } else {
        ++scanned_;
      }
    }
  }

  QTcpSocket* socket_;
  FakePrinter& printer_;
  QTimer idle_;
  QByteArray bytes_;
  // The first byte not yet decided on. Up to two bytes stay unscanned, so a query split over two
  // reads (10 04, then 01) is still recognised.
  qsizetype scanned_ = 0;
};

void FakePrinter::take() {
  while (server_.hasPendingConnections()) {
    QTcpSocket* socket = server_.nextPendingConnection();
    // The server's own limit covers connections still waiting; this one counts those already
    // taken, which are the printer's direct children.
    if (findChildren<Link*>(Qt::FindDirectChildrenOnly).size() >= kMostConnections) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    new Link(socket, *this);
  }
}

void FakePrinter::finished(const QByteArray& bytes) {
  const QByteArray job = withoutQueries(bytes);
  if (job.isEmpty()) return;
  const int n = ++tickets_;
  const QString stem = QDir(folder_).filePath(QStringLiteral("ticket-%1").arg(n, 4, 10, QLatin1Char('0')));
  QSaveFile text(stem + QStringLiteral(".txt"));
  if (text.open(QIODevice::WriteOnly)) {
    text.write(textOf(job));
    text.commit();
  }
  // The .bin last: a ticket counts once its bytes are there.
  QSaveFile bin(stem + QStringLiteral(".bin"));
  if (bin.open(QIODevice::WriteOnly)) {
    bin.write(bytes);
    bin.commit();
  }
}

QByteArray FakePrinter::withoutQueries(const QByteArray& bytes, int* queries) {
  QByteArray out;
  int count = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (i + 2 < bytes.size() && bytes[i] == kDle && bytes[i + 1] == kEot && u(bytes[i + 2]) >= 1 &&
        u(bytes[i + 2]) <= 4) {
      ++count;
      i += 2;
      continue;
    }
    out += bytes[i];
  }
  if (queries) *queries = count;
  return out;
}

// Each branch moves `i` to the last byte of its sequence and the loop steps past it. `at()` gives
// 0 beyond the end, so a sequence cut short just ends the loop.
QByteArray FakePrinter::textOf(const QByteArray& job) {
  QByteArray out;
  const qsizetype n = job.size();
  const auto at = [&](qsizetype i) { return i < n ? u(job[i]) : 0; };
  for (qsizetype i = 0; i < n; ++i) {
    const char c = job[i];
    if (c == kEsc) {
      const int cmd = at(i + 1);
      if (cmd == '*') {  // a bit image: m nL nH and its columns
        const int m = at(i + 2);
        const qsizetype columns = at(i + 3) + 256 * at(i + 4);
        i += 4 + columns * ((m == 32 || m == 33) ? 3 : 1);
      } else if (cmd == 'p') {
        i += 4;
      } else if (cmd == '@' || cmd == 'i' || cmd == 'm') {
        i += 1;
      } else {
        i += 2;
      }
    } else if (c == kGs) {
      const int cmd = at(i + 1);
      if (cmd == 'v' && at(i + 2) == '0') {  // a raster picture: m xL xH yL yH and its rows
        const qsizetype width = at(i + 4) + 256 * at(i + 5);
        const qsizetype height = at(i + 6) + 256 * at(i + 7);
        // Width is in bytes: 02 00 02 00 means 2 x 2 = 4 data bytes, so `i` moves 11 and the
        // 12-byte sequence is gone.
        i += 7 + width * height;
      } else if (cmd == '(') {  // a function with its length: pL pH
        i += 4 + at(i + 3) + 256 * at(i + 4);
      } else if (cmd == 'V') {
        const int m = at(i + 2);
        // These modes carry one more argument byte: 1D 56 42 00 is four bytes long, the other
        // forms three.
        i += (m == 65 || m == 66 || m == 97 || m == 98 || m == 103 || m == 104) ? 3 : 2;
        out += "\n-- cut --\n";
      } else if (cmd == 'k') {  // a bar code: m, then its data to a NUL (m < 65) or of length n
        const int m = at(i + 2);
        if (m < 65) {
          qsizetype j = i + 3;
          while (j < n && job[j] != 0) ++j;
          i = j;
        } else {
          i += 3 + at(i + 3);
        }
      } else {
        i += 2;
      }
    } else if (c == '\n') {
      out += '\n';
    } else if (u(c) >= 0x20 && u(c) < 0x7F) {
      out += c;
    }
  }
  return out;
}

}  // namespace tavrin::fakeprinter
