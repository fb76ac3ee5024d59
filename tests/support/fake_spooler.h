#pragma once
// A spooler that records what the raw-printer channel asks of it, for tests without a print system.
//
// Every step call is recorded in order ("open:Kitchen", "startDoc:Tavrin receipt:RAW", "startPage", "write:5",
// "endPage", "endDoc", "close"); the bytes of each write are kept. One step can be told to fail.

#include "runner/spooler.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavrin::test {

class FakeSpooler : public tavrin::runner::Spooler {
 public:
  enum class Fail { None, Open, StartDoc, StartPage, Write, ShortWrite };

  QStringList printerNames;  // what printers() answers
  Fail failAt = Fail::None;

  QStringList calls;        // the step calls in order
  QList<QByteArray> jobs;   // the bytes of each write, in order
  QString documentName;     // of the last startDoc
  QString dataType;         // of the last startDoc

  void reset();

  QStringList printers() override;
  bool open(const QString& printer) override;
  bool startDoc(const QString& documentName, const QString& dataType) override;
  bool startPage() override;
  qint64 write(const QByteArray& bytes) override;
  bool endPage() override;
  bool endDoc() override;
  void close() override;
};

}  // namespace tavrin::test
