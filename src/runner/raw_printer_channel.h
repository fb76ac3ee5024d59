#pragma once
// The runner's side of "tavrin/raw_printer": "list" answers the spooler's printer names, "print" sends a map
// {"printer": text, "bytes": byte array} to the spooler as one raw job named "Tavrin receipt".

#include "core/platform/native_channel.h"
#include "runner/spooler.h"

#include <optional>

namespace tavrin::runner {

inline constexpr const char* kRawPrinterChannel = "tavrin/raw_printer";
inline constexpr const char* kRawJobName = "Tavrin receipt";
inline constexpr const char* kRawDataType = "RAW";

// Prints one raw job; nullopt on success, else one of "cannot open printer", "StartDocPrinter failed",
// "StartPagePrinter failed", "write failed".
std::optional<QString> printRaw(Spooler& spooler, const QString& printer, const QByteArray& bytes);

// Answers one call of the channel.
MethodResult handleRawPrinter(Spooler& spooler, const QString& method, const QVariant& argument);

// Installs the channel's handler in `channels`, on the given spooler (the system's when none is given).
void installRawPrinterChannel(NativeChannels& channels, std::shared_ptr<Spooler> spooler = nullptr);

}  // namespace tavrin::runner
