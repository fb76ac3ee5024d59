// The raw-printer spooler on CUPS: a raw job (no filtering) per print, through the default CUPS server
// (CUPS_SERVER when set).
#include "runner/spooler.h"

#ifndef Q_OS_WIN

#include <QLibrary>
#include <cups/cups.h>

namespace tavrin::runner {

namespace {

// The CUPS calls the spooler makes. The library is opened at the first printer search or print, not with the
// program: it brings a dozen libraries of its own (TLS, service discovery) that every start would load and bind.
struct CupsCalls {
  decltype(&cupsGetDests2) getDests2 = nullptr;
  decltype(&cupsFreeDests) freeDests = nullptr;
  decltype(&cupsGetNamedDest) getNamedDest = nullptr;
  decltype(&cupsCreateJob) createJob = nullptr;
  decltype(&cupsStartDocument) startDocument = nullptr;
  decltype(&cupsWriteRequestData) writeRequestData = nullptr;
  decltype(&cupsFinishDocument) finishDocument = nullptr;
  decltype(&cupsCancelJob2) cancelJob2 = nullptr;

  bool complete() const {
    return getDests2 && freeDests && getNamedDest && createJob && startDocument && writeRequestData &&
           finishDocument && cancelJob2;
  }
};

template <typename Call>
void resolve(QLibrary& library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(library.resolve(name));
}

// The calls, or none when the library (or one of them) is missing: then there is no printer and no print.
const CupsCalls* cups() {
  static const CupsCalls calls = [] {
    CupsCalls c;
    // Stays loaded for the rest of the process (QLibrary's destructor does not unload).
    QLibrary library(QStringLiteral("cups"), 2);
    if (!library.load()) return c;
    resolve(library, "cupsGetDests2", c.getDests2);
    resolve(library, "cupsFreeDests", c.freeDests);
    resolve(library, "cupsGetNamedDest", c.getNamedDest);
    resolve(library, "cupsCreateJob", c.createJob);
    resolve(library, "cupsStartDocument", c.startDocument);
    resolve(library, "cupsWriteRequestData", c.writeRequestData);
    resolve(library, "cupsFinishDocument", c.finishDocument);
    resolve(library, "cupsCancelJob2", c.cancelJob2);
    return c;
  }();
  return calls.complete() ? &calls : nullptr;
}

class CupsSpooler : public Spooler {
 public:
  QStringList printers() override {
    QStringList names;
    const CupsCalls* c = cups();
    if (!c) return names;
    cups_dest_t* dests = nullptr;
    const int n = c->getDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i) {
      if (!dests[i].name || dests[i].instance) continue;
      names << QString::fromUtf8(dests[i].name);
    }
    c->freeDests(n, dests);
    return names;
  }

  bool open(const QString& printer) override {
    name_ = printer.toUtf8();
    job_ = 0;
    documentOpen_ = false;
    finished_ = false;
    cups_ = cups();
    if (!cups_) return false;
    cups_dest_t* dest = cups_->getNamedDest(CUPS_HTTP_DEFAULT, name_.constData(), nullptr);
    if (!dest) return false;
    cups_->freeDests(1, dest);
    return true;
  }

  bool startDoc(const QString& documentName, const QString&) override {
    docName_ = documentName.toUtf8();
    if (!cups_) return false;
    job_ = cups_->createJob(CUPS_HTTP_DEFAULT, name_.constData(), docName_.constData(), 0, nullptr);
    return job_ > 0;
  }

  bool startPage() override {
    // The data type is always raw: the bytes go to the printer as they are.
    if (!cups_) return false;
    const http_status_t s = cups_->startDocument(CUPS_HTTP_DEFAULT, name_.constData(), job_, docName_.constData(),
                                              CUPS_FORMAT_RAW, 1);
    documentOpen_ = s == HTTP_STATUS_CONTINUE;
    return documentOpen_;
  }

  // A job is written once, and CUPS gives its verdict on the data only when the document is finished: the write
  // finishes it, so that a job the server refused (too large, queue stopped) is a failed write, not a success.
  qint64 write(const QByteArray& bytes) override {
    if (!documentOpen_) return -1;
    const http_status_t s =
        cups_->writeRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), static_cast<size_t>(bytes.size()));
    documentOpen_ = false;
    finished_ = true;
    const ipp_status_t verdict = cups_->finishDocument(CUPS_HTTP_DEFAULT, name_.constData());
    if (s == HTTP_STATUS_CONTINUE && verdict <= IPP_STATUS_OK_EVENTS_COMPLETE) return bytes.size();
    cups_->cancelJob2(CUPS_HTTP_DEFAULT, name_.constData(), job_, 0);
    return -1;
  }

  bool endPage() override {
    if (documentOpen_) {
      documentOpen_ = false;
      finished_ = true;
      return cups_->finishDocument(CUPS_HTTP_DEFAULT, name_.constData()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    }
    return finished_;
  }

  bool endDoc() override {
    if (documentOpen_) return endPage();
    // A job whose document never started would wait for data for ever: cancel it.
    if (job_ > 0 && !finished_ && cups_) cups_->cancelJob2(CUPS_HTTP_DEFAULT, name_.constData(), job_, 0);
    return true;
  }

  void close() override {
    job_ = 0;
    documentOpen_ = false;
    finished_ = false;
  }

 private:
  // The calls, from the open on (none when CUPS is missing).
  const CupsCalls* cups_ = nullptr;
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
