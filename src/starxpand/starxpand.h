#pragma once
// Client of the "starxpand" channel: the native code that finds and drives Star receipt printers (USB, Bluetooth,
// Bluetooth LE, LAN). The program asks it to find printers ("findPrinters"), sends it whole documents to print
// ("printDocument") and takes its callbacks ("callback"). Where no native side answers the channel, every call
// fails with an error: printing callers fall back to their other printers.
//
// Enumerations travel on the channel and in the preferences by their value names, exactly as written here.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tavrin {

// A failed call on the "starxpand" channel (no native side, a native error, an answer of the wrong kind), or a
// map from it that names no known value.
class StarXpandError : public std::runtime_error {
 public:
  StarXpandError(QString code, const QString& message)
      : std::runtime_error(message.toStdString()), code_(std::move(code)) {}
  const QString& code() const { return code_; }

 private:
  QString code_;
};

// The enumerations of the channel. Their value names come from the meta-object system, so the names that travel
// are the identifiers written here.
namespace starxpand {
Q_NAMESPACE

enum class StarXpandInterface { unknown, usb, bluetooth, bluetoothLE, lan };
Q_ENUM_NS(StarXpandInterface)

enum class StarXpandPrinterPaper { mm58, mm76, mm80, mm112 };
Q_ENUM_NS(StarXpandPrinterPaper)

enum class StarXpandPrinterModel {
  tsp650II,
  tsp700II,
  tsp800II,
  tsp100IIUPlus,
  tsp100IIIW,
  tsp100IIILAN,
  tsp100IIIBI,
  tsp100IIIU,
  tsp100IV,
  mPOP,
  mCPrint2,
  mCPrint3,
  smS210i,
  smS230i,
  smT300,
  smT300i,
  smT400i,
  smL200,
  smL300,
  sp700,
  unknown
};
Q_ENUM_NS(StarXpandPrinterModel)

enum class StarXpandStyleAlignment { left, center, right };
Q_ENUM_NS(StarXpandStyleAlignment)

}  // namespace starxpand

using starxpand::StarXpandInterface;
using starxpand::StarXpandPrinterModel;
using starxpand::StarXpandPrinterPaper;
using starxpand::StarXpandStyleAlignment;

// Value names, their inverses (the first value whose name is equal; none when no value has the name), labels.
QString starName(StarXpandInterface v);
QString starName(StarXpandPrinterPaper v);
QString starName(StarXpandPrinterModel v);
QString starName(StarXpandStyleAlignment v);
std::optional<StarXpandInterface> starInterfaceFromName(const QString& name);
std::optional<StarXpandPrinterModel> starModelFromName(const QString& name);
// "58mm", "76mm", "80mm", "112mm".
QString starLabel(StarXpandPrinterPaper paper);
// The model's display label ("TSP 650 II", "mC-Print3", "Unknown").
QString starLabel(StarXpandPrinterModel model);
// The papers a model takes (none for `unknown`).
QList<StarXpandPrinterPaper> starPapers(StarXpandPrinterModel model);

struct StarXpandStyleMagnification {
  int width = 1;
  int height = 1;
};

struct StarXpandPrinter {
  StarXpandPrinterModel model = StarXpandPrinterModel::unknown;
  QString identifier;
  StarXpandInterface interface = StarXpandInterface::unknown;

  // {"model": model name, "identifier": identifier, "interface": interface name}.
  QVariantMap toMap() const;
  // "model", "identifier" and "interface" must be texts naming known values; anything else throws StarXpandError.
  static StarXpandPrinter fromMap(const QVariantMap& map);
  // "model: StarXpandPrinterModel.mPOP, identifier: 00:11:62:aa, interface: StarXpandInterface.bluetooth".
  QString toString() const;

  bool operator==(const StarXpandPrinter&) const = default;
};

// The one kind of document content: print actions, appended in the order the operations are called.
class StarXpandDocumentPrint {
 public:
  StarXpandDocumentPrint& actionPrintText(const QString& text);
  StarXpandDocumentPrint& actionFeedLine(int lines);
  StarXpandDocumentPrint& actionCut();
  // Only the given settings travel; a setting left out is not sent.
  StarXpandDocumentPrint& style(std::optional<StarXpandStyleAlignment> alignment = std::nullopt,
                                std::optional<bool> bold = std::nullopt, std::optional<bool> invert = std::nullopt,
                                std::optional<StarXpandStyleMagnification> magnification = std::nullopt);

  const QVariantList& actions() const { return actions_; }
  // {"type": "print", "data": {"actions": [...]}}.
  QVariantMap toMap() const;

 private:
  QVariantList actions_;
};

struct StarXpandDocument {
  std::vector<StarXpandDocumentPrint> contents;
  // {"contents": [content maps]}.
  QVariantMap toMap() const;
};

// What a native callback carries: its type and its data.
struct StarXpandCallbackPayload {
  QString type;
  QVariantMap data;
};

// A callback about a found printer: the printer is read from the callback's data.
struct StarXpandPrinterPayload : StarXpandCallbackPayload {
  std::optional<StarXpandPrinter> printer;
  QString toString() const;
};

// A registered receiver of native callbacks: the builder makes the payload of the callback's type and data, the
// callback receives it.
template <typename Payload>
struct StarXpandCallbackHandler {
  std::function<Payload(const QString& type, const QVariantMap& data)> payloadBuilder;
  std::function<void(const Payload&)> callback;

  void operator()(const QString& type, const QVariantMap& data) const {
    if (!payloadBuilder) return;
    Payload payload = payloadBuilder(type, data);
    if (callback) callback(payload);
  }

  // "StarXpandCallbackHandler payloadBuilder: function, callback: null": "function" for each function that is
  // set, "null" for one that is not.
  QString toString() const {
    const auto shown = [](bool set) { return set ? QStringLiteral("function") : QStringLiteral("null"); };
    return QStringLiteral("StarXpandCallbackHandler payloadBuilder: ") + shown(bool(payloadBuilder)) +
           QStringLiteral(", callback: ") + shown(bool(callback));
  }
};

class NativeChannels;

// The client of the channel. One per process: it installs itself as the channel's incoming handler when it is
// made and takes itself away when it goes.
class StarXpand {
 public:
  static constexpr const char* kChannel = "starxpand";
  static constexpr int kFindTimeoutMs = 5000;

  // `channels` outlives this object.
  explicit StarXpand(NativeChannels& channels);
  ~StarXpand();
  StarXpand(const StarXpand&) = delete;
  StarXpand& operator=(const StarXpand&) = delete;

  // Sends one document to the printer; the answer is whether it printed. A failed call or an answer that is not a
  // boolean throws StarXpandError.
  QCoro::Task<bool> printDocument(StarXpandPrinter printer, StarXpandDocument document) const;

  // Asks the native side for the printers on every interface (usb, bluetooth, bluetoothLE, lan) with a 5 s
  // time-out. Throws StarXpandError when the call fails (the find's callback receiver then stays registered),
  // when the answer is not a map, or when a found printer names an unknown value.
  QCoro::Task<QList<StarXpandPrinter>> findPrinters();

  // Incoming calls from the native side. "callback" with {"guid", "type", "data"} reaches the receiver registered
  // under "guid"; an unknown identifier and any other method are ignored. Always answers nothing.
  QVariant handleIncoming(const QString& method, const QVariant& arguments);

  // The table of callback receivers.
  QString addCallbackHandler(std::function<void(const QString& type, const QVariantMap& data)> handler);
  void removeCallbackHandler(const QString& id);
  int callbackHandlerCount() const;

 private:
  QVariant call(const QString& method, const QVariant& arguments) const;

  NativeChannels& channels_;
  QHash<QString, std::function<void(const QString&, const QVariantMap&)>> handlers_;
};

}  // namespace tavrin
