#include "starxpand/starxpand.h"

#include "core/native_channel.h"

#include <QUuid>

#include <array>
#include <utility>

namespace tavrin {

namespace {

struct ModelInfo {
  StarXpandPrinterModel model;
  const char* name;
  const char* label;
  QList<StarXpandPrinterPaper> papers;
};

using P = StarXpandPrinterPaper;
using M = StarXpandPrinterModel;

const std::array<ModelInfo, 21>& models() {
  static const std::array<ModelInfo, 21> table{{
      {M::tsp650II, "tsp650II", "TSP 650 II", {P::mm80}},
      {M::tsp700II, "tsp700II", "TSP 700 II", {P::mm80}},
      {M::tsp800II, "tsp800II", "TSP 800 II", {P::mm80}},
      {M::tsp100IIUPlus, "tsp100IIUPlus", "TSP 100 II U+", {P::mm80}},
      {M::tsp100IIIW, "tsp100IIIW", "TSP 100 III W", {P::mm80}},
      {M::tsp100IIILAN, "tsp100IIILAN", "TSP 100 III LAN", {P::mm80}},
      {M::tsp100IIIBI, "tsp100IIIBI", "TSP 100 III BI", {P::mm80}},
      {M::tsp100IIIU, "tsp100IIIU", "TSP 100 III U", {P::mm80}},
      {M::tsp100IV, "tsp100IV", "TSP 100 IV", {P::mm80}},
      {M::mPOP, "mPOP", "mPOP", {P::mm58}},
      {M::mCPrint2, "mCPrint2", "mC-Print2", {P::mm58}},
      {M::mCPrint3, "mCPrint3", "mC-Print3", {P::mm80}},
      {M::smS210i, "smS210i", "SM-S210i", {P::mm58}},
      {M::smS230i, "smS230i", "SM-S230i", {P::mm58}},
      {M::smT300, "smT300", "SM-T300", {P::mm80}},
      {M::smT300i, "smT300i", "SM-T300i", {P::mm80}},
      {M::smT400i, "smT400i", "SM-T400i", {P::mm112}},
      {M::smL200, "smL200", "SM-L200", {P::mm58}},
      {M::smL300, "smL300", "SM-L300", {P::mm58}},
      {M::sp700, "sp700", "SP-700", {P::mm76}},
      {M::unknown, "unknown", "Unknown", {}},
  }};
  return table;
}

const ModelInfo& infoOf(StarXpandPrinterModel model) {
  for (const auto& info : models()) {
    if (info.model == model) return info;
  }
  return models().back();
}

constexpr std::array<std::pair<StarXpandInterface, const char*>, 5> kInterfaces{{
    {StarXpandInterface::unknown, "unknown"},
    {StarXpandInterface::usb, "usb"},
    {StarXpandInterface::bluetooth, "bluetooth"},
    {StarXpandInterface::bluetoothLE, "bluetoothLE"},
    {StarXpandInterface::lan, "lan"},
}};

const NativeChannel& channel() {
  // Made on first use and kept for the process; the native side's calls come in through handleIncoming.
  static const NativeChannel ch = [] {
    const QString name = QString::fromLatin1(StarXpand::kChannel);
    NativeChannel::setIncomingHandler(name, [](const QString& method, const QVariant& arguments) {
      return MethodResult::success(StarXpand::handleIncoming(method, arguments));
    });
    return NativeChannel(name);
  }();
  return ch;
}

// The answer of a call, or StarXpandError for a call that failed.
QVariant call(const QString& method, const QVariant& arguments) {
  const MethodResult result = channel().invoke(method, arguments);
  switch (result.kind) {
    case MethodResult::Kind::Success:
      return result.value;
    case MethodResult::Kind::Error:
      throw StarXpandError(result.code, result.message.isEmpty() ? result.code : result.message);
    case MethodResult::Kind::NotImplemented:
    case MethodResult::Kind::MissingHandler:
      break;
  }
  throw StarXpandError(QStringLiteral("not_implemented"),
                       QStringLiteral("No implementation found for method %1 on channel %2")
                           .arg(method, QString::fromLatin1(StarXpand::kChannel)));
}

QHash<QString, std::function<void(const QString&, const QVariantMap&)>>& callbackHandlers() {
  static QHash<QString, std::function<void(const QString&, const QVariantMap&)>> table;
  return table;
}

QString requiredText(const QVariantMap& map, const char* key) {
  const QVariant v = map.value(QString::fromLatin1(key));
  if (v.typeId() != QMetaType::QString) {
    throw StarXpandError(QStringLiteral("bad_printer"), QStringLiteral("printer %1 is not a text").arg(key));
  }
  return v.toString();
}

}  // namespace

QString starName(StarXpandInterface v) {
  for (const auto& [value, name] : kInterfaces) {
    if (value == v) return QString::fromLatin1(name);
  }
  return QStringLiteral("unknown");
}

QString starName(StarXpandPrinterPaper v) {
  switch (v) {
    case P::mm58: return QStringLiteral("mm58");
    case P::mm76: return QStringLiteral("mm76");
    case P::mm80: return QStringLiteral("mm80");
    case P::mm112: return QStringLiteral("mm112");
  }
  return {};
}

QString starName(StarXpandPrinterModel v) { return QString::fromLatin1(infoOf(v).name); }

QString starName(StarXpandStyleAlignment v) {
  switch (v) {
    case StarXpandStyleAlignment::left: return QStringLiteral("left");
    case StarXpandStyleAlignment::center: return QStringLiteral("center");
    case StarXpandStyleAlignment::right: return QStringLiteral("right");
  }
  return {};
}

std::optional<StarXpandInterface> starInterfaceFromName(const QString& name) {
  for (const auto& [value, text] : kInterfaces) {
    if (name == QLatin1String(text)) return value;
  }
  return std::nullopt;
}

std::optional<StarXpandPrinterModel> starModelFromName(const QString& name) {
  for (const auto& info : models()) {
    if (name == QLatin1String(info.name)) return info.model;
  }
  return std::nullopt;
}

QString starLabel(StarXpandPrinterPaper paper) {
  switch (paper) {
    case P::mm58: return QStringLiteral("58mm");
    case P::mm76: return QStringLiteral("76mm");
    case P::mm80: return QStringLiteral("80mm");
    case P::mm112: return QStringLiteral("112mm");
  }
  return {};
}

QString starLabel(StarXpandPrinterModel model) { return QString::fromUtf8(infoOf(model).label); }

QList<StarXpandPrinterPaper> starPapers(StarXpandPrinterModel model) { return infoOf(model).papers; }

QVariantMap StarXpandPrinter::toMap() const {
  return {{QStringLiteral("model"), starName(model)},
          {QStringLiteral("identifier"), identifier},
          {QStringLiteral("interface"), starName(interface)}};
}

StarXpandPrinter StarXpandPrinter::fromMap(const QVariantMap& map) {
  const QString modelName = requiredText(map, "model");
  const QString identifier = requiredText(map, "identifier");
  const QString interfaceName = requiredText(map, "interface");
  const auto model = starModelFromName(modelName);
  if (!model) throw StarXpandError(QStringLiteral("bad_printer"), QStringLiteral("unknown model ") + modelName);
  const auto iface = starInterfaceFromName(interfaceName);
  if (!iface) {
    throw StarXpandError(QStringLiteral("bad_printer"), QStringLiteral("unknown interface ") + interfaceName);
  }
  return StarXpandPrinter{*model, identifier, *iface};
}

QString StarXpandPrinter::toString() const {
  return QStringLiteral("model: StarXpandPrinterModel.") + starName(model) + QStringLiteral(", identifier: ") +
         identifier + QStringLiteral(", interface: StarXpandInterface.") + starName(interface);
}

StarXpandDocumentPrint& StarXpandDocumentPrint::actionPrintText(const QString& text) {
  actions_.append(QVariantMap{{QStringLiteral("action"), QStringLiteral("printText")}, {QStringLiteral("text"), text}});
  return *this;
}

StarXpandDocumentPrint& StarXpandDocumentPrint::actionFeedLine(int lines) {
  actions_.append(QVariantMap{{QStringLiteral("action"), QStringLiteral("feedLine")}, {QStringLiteral("lines"), lines}});
  return *this;
}

StarXpandDocumentPrint& StarXpandDocumentPrint::actionCut() {
  actions_.append(
      QVariantMap{{QStringLiteral("action"), QStringLiteral("cut")}, {QStringLiteral("type"), QStringLiteral("partial")}});
  return *this;
}

StarXpandDocumentPrint& StarXpandDocumentPrint::style(std::optional<StarXpandStyleAlignment> alignment,
                                                      std::optional<bool> bold, std::optional<bool> invert,
                                                      std::optional<StarXpandStyleMagnification> magnification) {
  QVariantMap map{{QStringLiteral("action"), QStringLiteral("style")}};
  if (alignment) map.insert(QStringLiteral("alignment"), starName(*alignment));
  if (bold) map.insert(QStringLiteral("bold"), *bold);
  if (invert) map.insert(QStringLiteral("invert"), *invert);
  if (magnification) {
    map.insert(QStringLiteral("magnification"),
               QVariantMap{{QStringLiteral("width"), magnification->width},
                           {QStringLiteral("height"), magnification->height}});
  }
  actions_.append(map);
  return *this;
}

QVariantMap StarXpandDocumentPrint::toMap() const {
  return {{QStringLiteral("type"), QStringLiteral("print")},
          {QStringLiteral("data"), QVariantMap{{QStringLiteral("actions"), actions_}}}};
}

QVariantMap StarXpandDocument::toMap() const {
  QVariantList list;
  for (const auto& content : contents) list.append(content.toMap());
  return {{QStringLiteral("contents"), list}};
}

QString StarXpandPrinterPayload::toString() const {
  return QStringLiteral("StarXpandPrinterPayload: printer: ") +
         (printer ? printer->toString() : QStringLiteral("null"));
}

QCoro::Task<bool> StarXpand::printDocument(StarXpandPrinter printer, StarXpandDocument document) {
  const QVariant answer = call(QStringLiteral("printDocument"),
                               QVariantMap{{QStringLiteral("printer"), printer.toMap()},
                                           {QStringLiteral("document"), document.toMap()}});
  if (answer.typeId() != QMetaType::Bool) {
    throw StarXpandError(QStringLiteral("bad_answer"), QStringLiteral("printDocument did not answer a boolean"));
  }
  co_return answer.toBool();
}

QCoro::Task<QList<StarXpandPrinter>> StarXpand::findPrinters() {
  StarXpandCallbackHandler<StarXpandPrinterPayload> handler{
      [](const QString& type, const QVariantMap& data) {
        StarXpandPrinterPayload payload;
        payload.type = type;
        payload.data = data;
        payload.printer = StarXpandPrinter::fromMap(data);
        return payload;
      },
      [](const StarXpandPrinterPayload&) {}};
  const QString id = addCallbackHandler(handler);

  const QVariant answer = call(
      QStringLiteral("findPrinters"),
      QVariantMap{{QStringLiteral("callback"), id},
                  {QStringLiteral("timeout"), kFindTimeoutMs},
                  {QStringLiteral("interfaces"), QVariantList{starName(StarXpandInterface::usb),
                                                              starName(StarXpandInterface::bluetooth),
                                                              starName(StarXpandInterface::bluetoothLE),
                                                              starName(StarXpandInterface::lan)}}});
  if (answer.typeId() != QMetaType::QVariantMap) {
    throw StarXpandError(QStringLiteral("bad_answer"), QStringLiteral("findPrinters did not answer a map"));
  }
  removeCallbackHandler(id);
  QList<StarXpandPrinter> printers;
  const QVariant list = answer.toMap().value(QStringLiteral("printers"));
  if (list.typeId() != QMetaType::QVariantList) {
    throw StarXpandError(QStringLiteral("bad_answer"), QStringLiteral("findPrinters gave no printer list"));
  }
  for (const QVariant& entry : list.toList()) {
    if (entry.typeId() != QMetaType::QVariantMap) {
      throw StarXpandError(QStringLiteral("bad_printer"), QStringLiteral("a found printer is not a map"));
    }
    printers.append(StarXpandPrinter::fromMap(entry.toMap()));
  }
  co_return printers;
}

QVariant StarXpand::handleIncoming(const QString& method, const QVariant& arguments) {
  if (method != QLatin1String("callback")) return {};
  const QVariantMap args = arguments.toMap();
  const auto it = callbackHandlers().constFind(args.value(QStringLiteral("guid")).toString());
  if (it == callbackHandlers().constEnd()) return {};
  const auto handler = *it;  // a copy: the receiver may unregister itself
  try {
    handler(args.value(QStringLiteral("type")).toString(), args.value(QStringLiteral("data")).toMap());
  } catch (const std::exception&) {
    // A callback that cannot be read is dropped; the native side gets no answer either way.
  }
  return {};
}

QString StarXpand::addCallbackHandler(std::function<void(const QString&, const QVariantMap&)> handler) {
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  callbackHandlers().insert(id, std::move(handler));
  return id;
}

void StarXpand::removeCallbackHandler(const QString& id) { callbackHandlers().remove(id); }

int StarXpand::callbackHandlerCount() { return static_cast<int>(callbackHandlers().size()); }

}  // namespace tavrin
