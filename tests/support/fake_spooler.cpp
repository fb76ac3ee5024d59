/*
 * Plays a print spooler in memory: every call is logged before its result is decided, so a step
 * told to fail through `failAt` still shows in `calls`.
 */
#include "support/fake_spooler.h"

namespace tavrin::test {

// Clears only what was recorded; `printerNames` and `failAt` keep their settings.
void FakeSpooler::reset() {
  calls.clear();
  jobs.clear();
  documentName.clear();
  dataType.clear();
}

QStringList FakeSpooler::printers() {
  calls << QStringLiteral("printers");
  return printerNames;
}

bool FakeSpooler::open(const QString& printer) {
  calls << QStringLiteral("open:") + printer;
  return failAt != Fail::Open;
}

bool FakeSpooler::startDoc(const QString& name, const QString& type) {
  calls << QStringLiteral("startDoc:%1:%2").arg(name, type);
  documentName = name;
  dataType = type;
  return failAt != Fail::StartDoc;
}

bool FakeSpooler::startPage() {
  calls << QStringLiteral("startPage");
  return failAt != Fail::StartPage;
}

qint64 FakeSpooler::write(const QByteArray& bytes) {
  calls << QStringLiteral("write:%1").arg(bytes.size());
  if (failAt == Fail::Write) return -1;
  // For 5 bytes, the log says 5 while 4 are kept and returned; a full failure above keeps none.
  if (failAt == Fail::ShortWrite) {
    jobs << bytes.left(bytes.size() - 1);
    return bytes.size() - 1;
  }
  jobs << bytes;
  return bytes.size();
}

bool FakeSpooler::endPage() {
  calls << QStringLiteral("endPage");
  return true;
}

bool FakeSpooler::endDoc() {
  calls << QStringLiteral("endDoc");
  return true;
}

void FakeSpooler::close() { calls << QStringLiteral("close"); }

}  // namespace tavrin::test
