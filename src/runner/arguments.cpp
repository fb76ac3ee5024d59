#include "runner/arguments.h"

#include <QByteArray>
#include <QStringDecoder>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h>
#endif

namespace tavrin::runner {

namespace {
constexpr int kMaxArgumentUnits = 32767;
}

#ifdef Q_OS_WIN
std::vector<std::string> entryArguments(int, const char* const*) {
  // The command line is read again as UTF-16 and split the way the shell does it.
  std::vector<std::string> out;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return out;
  for (int i = 1; i < count; ++i) {
    const int units = static_cast<int>(std::min<size_t>(wcslen(wide[i]), kMaxArgumentUnits));
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide[i], units, nullptr, 0, nullptr, nullptr);
    std::string arg;
    if (size > 0) {
      arg.resize(size);
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide[i], units, arg.data(), size, nullptr, nullptr);
    }
    out.push_back(std::move(arg));
  }
  LocalFree(wide);
  return out;
}
#else
std::vector<std::string> entryArguments(int argc, const char* const* argv) {
  std::vector<std::string> out;
  for (int i = 1; i < argc; ++i) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(argv[i]));
    if (decoder.hasError()) {
      out.emplace_back();
      continue;
    }
    // At most 32,767 UTF-16 units; a cut through a surrogate pair leaves no valid text.
    if (text.size() > kMaxArgumentUnits) {
      if (text.at(kMaxArgumentUnits - 1).isHighSurrogate()) {
        out.emplace_back();
        continue;
      }
      text.truncate(kMaxArgumentUnits);
    }
    out.push_back(text.toStdString());
  }
  return out;
}
#endif

}  // namespace tavrin::runner
