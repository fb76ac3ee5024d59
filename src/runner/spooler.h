#pragma once
// The print spooler as the raw-printer channel drives it: open a printer, start a document, start a page, write
// the bytes once, end the page and the document, close. Each step reports failure on its own so that the channel
// can name the step that failed.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace tavrin::runner {

class Spooler {
 public:
  virtual ~Spooler() = default;
  // The printer names; empty when there are none or they cannot be listed.
  virtual QStringList printers() = 0;
  virtual bool open(const QString& printer) = 0;
  virtual bool startDoc(const QString& documentName, const QString& dataType) = 0;
  virtual bool startPage() = 0;
  // The number of bytes the spooler took, or -1.
  virtual qint64 write(const QByteArray& bytes) = 0;
  virtual bool endPage() = 0;
  virtual bool endDoc() = 0;
  virtual void close() = 0;
};

// The spooler of this machine: CUPS on Linux, the Windows spooler on Windows.
std::unique_ptr<Spooler> makeSystemSpooler();

}  // namespace tavrin::runner
