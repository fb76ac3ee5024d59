// The raw-printer spooler on the Windows print spooler.
#include "runner/spooler.h"

#ifdef Q_OS_WIN

#include <vector>
#include <windows.h>
#include <winspool.h>

namespace tavrin::runner {

namespace {

// Holds one printer handle at a time and does not check it in the job steps, so they must follow a
// successful open, and close must come before the next open.
class WindowsSpooler : public Spooler {
 public:
  QStringList printers() override {
    QStringList names;
    DWORD needed = 0;
    DWORD count = 0;
    // Called without a buffer only to learn the size needed; its failure is expected, and a size
    // of 0 ends with an empty list.
    EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &count);
    if (needed == 0) return names;
    std::vector<BYTE> buffer(needed, 0);
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, buffer.data(), needed, &needed,
                       &count))
      return names;
    // The names these records point to lie in the same buffer, so it must outlive the loop, which
    // copies each one into a QString.
    auto* info = reinterpret_cast<PRINTER_INFO_4W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      if (!info[i].pPrinterName) continue;
      names << QString::fromWCharArray(info[i].pPrinterName);
    }
    return names;
  }

  bool open(const QString& printer) override {
    // A local copy, since OpenPrinterW takes a pointer to non-const text.
    std::wstring name = printer.toStdWString();
    handle_ = nullptr;
    return OpenPrinterW(name.data(), &handle_, nullptr) && handle_;
  }

  bool startDoc(const QString& documentName, const QString& dataType) override {
    docName_ = documentName.toStdWString();
    dataType_ = dataType.toStdWString();
    DOC_INFO_1W info{};
    info.pDocName = docName_.data();
    info.pOutputFile = nullptr;
    info.pDatatype = dataType_.data();
    // The call returns the job's number, and 0 means failure.
    return StartDocPrinterW(handle_, 1, reinterpret_cast<LPBYTE>(&info)) != 0;
  }

  bool startPage() override { return StartPagePrinter(handle_) != 0; }

  qint64 write(const QByteArray& bytes) override {
    DWORD written = 0;
    if (!WritePrinter(handle_, const_cast<char*>(bytes.constData()), static_cast<DWORD>(bytes.size()), &written))
      return -1;
    // May be less than was asked for; printRaw compares it with the full size.
    return written;
  }

  bool endPage() override { return EndPagePrinter(handle_) != 0; }
  bool endDoc() override { return EndDocPrinter(handle_) != 0; }

  void close() override {
    // Clearing the handle makes a repeated close do nothing.
    if (handle_) ClosePrinter(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
  std::wstring docName_;
  std::wstring dataType_;
};

}  // namespace

std::unique_ptr<Spooler> makeSystemSpooler() { return std::make_unique<WindowsSpooler>(); }

}  // namespace tavrin::runner

#endif
