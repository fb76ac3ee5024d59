// The raw-printer spooler on CUPS: a raw job (no filtering) per print, through the default CUPS server
// (CUPS_SERVER when set).
#include "runner/spooler.h"

#ifndef Q_OS_WIN

#include <cups/cups.h>

namespace tavrin::runner {

namespace {

class CupsSpooler : public Spooler {
 public:
  QStringList printers() override {
    QStringList names;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i) {
      if (!dests[i].name || dests[i].instance) continue;
      names << QString::fromUtf8(dests[i].name);
    }
    cupsFreeDests(n, dests);
    return names;
  }

  bool open(const QString& printer) override {
    name_ = printer.toUtf8();
    job_ = 0;
    documentOpen_ = false;
    finished_ = false;
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name_.constData(), nullptr);
    if (!dest) return false;
    cupsFreeDests(1, dest);
    return true;
  }

  bool startDoc(const QString& documentName, const QString&) override {
    docName_ = documentName.toUtf8();
    job_ = cupsCreateJob(CUPS_HTTP_DEFAULT, name_.constData(), docName_.constData(), 0, nullptr);
    return job_ > 0;
  }

  bool startPage() override {
    // The data type is always raw: the bytes go to the printer as they are.
    const http_status_t s = cupsStartDocument(CUPS_HTTP_DEFAULT, name_.constData(), job_, docName_.constData(),
                                              CUPS_FORMAT_RAW, 1);
    documentOpen_ = s == HTTP_STATUS_CONTINUE;
    return documentOpen_;
  }

  // A job is written once, and CUPS gives its verdict on the data only when the document is finished: the write
  // finishes it, so that a job the server refused (too large, queue stopped) is a failed write, not a success.
  qint64 write(const QByteArray& bytes) override {
    if (!documentOpen_) return -1;
    const http_status_t s =
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), static_cast<size_t>(bytes.size()));
    documentOpen_ = false;
    finished_ = true;
    const ipp_status_t verdict = cupsFinishDocument(CUPS_HTTP_DEFAULT, name_.constData());
    if (s == HTTP_STATUS_CONTINUE && verdict <= IPP_STATUS_OK_EVENTS_COMPLETE) return bytes.size();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, name_.constData(), job_, 0);
    return -1;
  }

  bool endPage() override {
    if (documentOpen_) {
      documentOpen_ = false;
      finished_ = true;
      return cupsFinishDocument(CUPS_HTTP_DEFAULT, name_.constData()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    }
    return finished_;
  }

  bool endDoc() override {
    if (documentOpen_) return endPage();
    // A job whose document never started would wait for data for ever: cancel it.
    if (job_ > 0 && !finished_) cupsCancelJob2(CUPS_HTTP_DEFAULT, name_.constData(), job_, 0);
    return true;
  }

  void close() override {
    job_ = 0;
    documentOpen_ = false;
    finished_ = false;
  }

 private:
  QByteArray name_;
  QByteArray docName_;
  int job_ = 0;
  bool documentOpen_ = false;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<Spooler> makeSystemSpooler() { return std::make_unique<CupsSpooler>(); }

}  // namespace tavrin::runner

#endif
