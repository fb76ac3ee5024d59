#pragma once
// Talking to a network printer over raw TCP: sending a ticket's bytes, and asking the printer whether it can print
// (the ESC/POS status queries DLE EOT 4 and DLE EOT 1) before a ticket is sent. Every step has its own time-out.

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace tavrin {

// How long each network step may take.
struct PrinterTimeouts {
  int connectMs = 5000;        // sendRaw: connecting
  // sendRaw: the longest wait for the printer to take more bytes. It bounds a printer that took the connection
  // and then stopped reading: the send fails when the printer has taken no more bytes for that long.
  int writeMs = 5000;
  int statusConnectMs = 2000;  // status probe: connecting
  int paperAnswerMs = 700;     // status probe: the first byte of the answer to DLE EOT 4
  int statusAnswerMs = 300;    // status probe: the first byte of the answer to DLE EOT 1
  // Status probe: after an answer's first byte, how long to wait for more. An answer may come in pieces (a stray
  // byte, then the status a few milliseconds later); the status is its last byte. An answer whose last byte has
  // the shape of a status reply is complete: the wait is only for bytes of another shape.
  int settleMs = 25;
};

// A network failure of `sendRaw`: refused or timed-out connection, a printer that stopped taking bytes or hung up.
class PrinterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PrinterLink {
 public:
  explicit PrinterLink(PrinterTimeouts timeouts = {}) : timeouts_(timeouts) {}

  const PrinterTimeouts& timeouts() const { return timeouts_; }

  // Connects to host:port, writes all the bytes, waits until the printer has taken them and closes. Throws
  // PrinterError when the connection is refused or times out, or the printer stops taking bytes or hangs up
  // before it has them all. A port outside 1..65535 is never dialled.
  QCoro::Task<> sendRaw(QString host, int port, QByteArray bytes) const;

  // Whether the printer at host:port can print now: not out of paper (both bits of 0x60 in the last byte of the
  // answer to DLE EOT 4) and not off line (bit 0x08 in the last byte of the answer to DLE EOT 1). A printer that
  // does not answer status queries is taken to be ready; one that cannot be reached is not.
  QCoro::Task<bool> ready(QString host, int port) const;

 private:
  PrinterTimeouts timeouts_;
};

}  // namespace tavrin
