#pragma once
// Splitting a server-sent event stream into events, as the body arrives in pieces of any size.
//
// Lines end at LF, CRLF or CR; a CR that ends one piece and an LF that starts the next are one line end. A line
// that begins with ":" is a comment; "data:" lines add their remainder, trimmed of blanks at both ends, to the
// event being built (several data lines of one event are joined with nothing between them); every other line is
// ignored; an empty line ends the event. An event's data must be a JSON object (which also means valid UTF-8):
// anything else is skipped, and the stream reads on. Events without data are dropped silently.

#include "core/domain/json.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

namespace tavrin {

class SseParser {
 public:
  using OnEvent = std::function<void(Json)>;
  // Why an event was skipped, and how many bytes of data it had.
  using OnSkip = std::function<void(const QString& why, qsizetype bytes)>;

  SseParser(OnEvent onEvent, OnSkip onSkip = nullptr);

  void feed(QByteArrayView piece);
  // Forgets a half-read line and event (a new connection starts clean).
  void reset();
  // Delivers nothing more from the piece being fed (its owner went away or stopped).
  void halt() { halted_ = true; }

 private:
  void line(QByteArrayView text);
  void endEvent();

  OnEvent onEvent_;
  OnSkip onSkip_;
  QByteArray partial_;     // the start of a line whose end has not arrived
  bool afterCR_ = false;   // the last piece ended with CR: an LF at the start of the next belongs to it
  QByteArray data_;
  bool halted_ = false;
};

}  // namespace tavrin
