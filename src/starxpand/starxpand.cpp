/*
 * Turns printer records and print jobs into nested variant maps for a native channel, and turns
 * the answers back into typed values. Enumerations cross as their meta-object value names, so the
 * name helpers near the top serve both directions. A document gathers its actions through chained
 * calls and becomes a map only when it is sent. Outgoing requests pass through `call`, which turns
 * a failed result into StarXpandError; the calling method then checks the type of the answer
 * itself. Callbacks from the native side enter through the handler installed by the constructor
 * and are routed by identifier through `handlers_`, the table that the printer search fills and
 * empties.
 */
#include "starxpand/starxpand.h"

#include "core/platform/native_channel.h"

#include <QMetaEnum>
#include <QUuid>

#include <utility>

namespace tavrin {

namespace {

using P = StarXpandPrinterPaper;
using M = StarXpandPrinterModel;

// The display label of a model and the papers it takes.
struct ModelInfo {
  const char* label;
  QList<StarXpandPrinterPaper> papers;
};

// The switch has no default, so a compiler that checks enumeration switches can point out a model
// added without a row here. `unknown`, and a number outside the enumeration, fall through to the
// last return with an empty paper list.
ModelInfo infoOf(StarXpandPrinterModel model) {
  switch (model) {
    case M::tsp650II: return {"TSP 650 II", {P::mm80}};
    case M::tsp700II: return {"TSP 700 II", {P::mm80}};
    case M::tsp800II: return {"TSP 800 II", {P::mm80}};
    case M::tsp100IIUPlus: return {"TSP 100 II U+", {P::mm80}};
    case M::tsp100IIIW: return {"TSP 100 III W", {P::mm80}};
    case M::tsp100IIILAN: return {"TSP 100 III LAN", {P::mm80}};
    case M::tsp100IIIBI: return {"TSP 100 III BI", {P::mm80}};
    case M::tsp100IIIU: return {"TSP 100 III U", {P::mm80}};
    case M::tsp100IV: return {"TSP 100 IV", {P::mm80}};
    case M::mPOP: return {"mPOP", {P::mm58}};
    case M::mCPrint2: return {"mC-Print2", {P::mm58}};
    case M::mCPrint3: return {"mC-Print3", {P::mm80}};
    case M::smS210i: return {"SM-S210i", {P::mm58}};
    case M::smS230i: return {"SM-S230i", {P::mm58}};
    case M::smT300: return {"SM-T300", {P::mm80}};
    case M::smT300i: return {"SM-T300i", {P::mm80}};
    case M::smT400i: return {"SM-T400i", {P::mm112}};
    case M::smL200: return {"SM-L200", {P::mm58}};
    case M::smL300: return {"SM-L300", {P::mm58}};
    case M::sp700: return {"SP-700", {P::mm76}};
    case M::unknown: break;
  }
  return {"Unknown", {}};
}

// The value's name as it travels; empty for a value outside the enumeration.
template <typename E>
QString nameOf(E value) {
  return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value)));
}

// The first value whose name is exactly `name` (no scope, no other spelling); none when no value has it.
template <typename E>
std::optional<E> valueNamed(const QString& name) {
  // The names are compared one by one because QMetaEnum's own keyToValue also accepts a scoped
  // spelling such as "Scope::lan". The comparison is case-sensitive: "lan" is found, "LAN" is not.
  const QMetaEnum meta = QMetaEnum::fromType<E>();
  for (int i = 0; i < meta.keyCount(); ++i)
    if (name == QLatin1String(meta.key(i))) return static_cast<E>(meta.value(i));
  return std::nullopt;
}

// Checks the stored type instead of converting: a number under `key` is refused, though QVariant
// could turn it into text. A missing key yields an invalid variant and fails the same way. An
// empty text passes.
QString requiredText(const QVariantMap& map, const char* key) {
  const QVariant v = map.value(QString::fromLatin1(key));
  if (v.typeId() != QMetaType::QString) {
    throw StarXpandError(QStringLiteral("bad_printer"), QStringLiteral("printer %1 is not a text").arg(key));
  }
  return v.toString();
}

}  // namespace

QString starName(StarXpandInterface v) { return nameOf(v); }
QString starName(StarXpandPrinterPaper v) { return nameOf(v); }
QString starName(StarXpandPrinterModel v) { return nameOf(v); }
QString starName(StarXpandStyleAlignment v) { return nameOf(v); }

std::optional<StarXpandInterface> starInterfaceFromName(const QString& name) {
  return valueNamed<StarXpandInterface>(name);
}

std::optional<StarXpandPrinterModel> starModelFromName(const QString& name) {
  return valueNamed<StarXpandPrinterModel>(name);
}

QString starLabel(StarXpandPrinterPaper paper) {
  // "mm58" is labelled "58mm".
  return starName(paper).mid(2) + QStringLiteral("mm");
}

QString starLabel(StarXpandPrinterModel model) { return QString::fromUtf8(infoOf(model).label); }

QList<StarXpandPrinterPaper> starPapers(StarXpandPrinterModel model) { return infoOf(model).papers; }

// The inverse of fromMap for values inside the enumerations. A value outside them has an empty
// name, which fromMap refuses.
QVariantMap StarXpandPrinter::toMap() const {
  return {{QStringLiteral("model"), starName(model)},
          {QStringLiteral("identifier"), identifier},
          {QStringLiteral("interface"), starName(interface)}};
}

// All three texts are read before a name is looked up, so a map with both a missing "interface"
// and an unrecognised model reports the missing text. "unknown" is itself a value name and is
// accepted for model and interface alike; the identifier is taken as it stands, even when empty.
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
  // QMetaEnum::name() is the bare enumeration name without its namespace, which gives
  // "StarXpandPrinterModel." in front of the value name.
  const auto enumName = [](const QMetaEnum& meta) { return QString::fromLatin1(meta.name()) + QLatin1Char('.'); };
  return QStringLiteral("model: ") + enumName(QMetaEnum::fromType<StarXpandPrinterModel>()) + starName(model) +
         QStringLiteral(", identifier: ") + identifier + QStringLiteral(", interface: ") +
         enumName(QMetaEnum::fromType<StarXpandInterface>()) + starName(interface);
}

StarXpandDocumentPrint& StarXpandDocumentPrint::actionPrintText(const QString& text) {
  actions_.append(QVariantMap{{QStringLiteral("action"), QStringLiteral("printText")}, {QStringLiteral("text"), text}});
  return *this;
}

// The count is passed on unchecked, so zero or a negative number travels as given.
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
  // An optional that holds false is still a given setting: style(std::nullopt, false) appends
  // {"action": "style", "bold": false}, which differs from leaving bold out. With no arguments the
  // action is still appended, holding nothing but its name.
  QVariantMap map{{QStringLiteral("action"), QStringLiteral("style")}};
  if (alignment) map.insert(QStringLiteral("alignment"), starName(*alignment));
  if (bold) map.insert(QStringLiteral("bold"), *bold);
  if (invert) map.insert(QStringLiteral("invert"), *invert);
  if (magnification) {
    // Width and height travel together, so a magnification made with only width 2 is sent as width
    // 2, height 1.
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

// The contents keep their order in the vector; a document without contents gives an empty list
// under "contents", not a missing key.
QVariantMap StarXpandDocument::toMap() const {
  QVariantList list;
  for (const auto& content : contents) list.append(content.toMap());
  return {{QStringLiteral("contents"), list}};
}

QString StarXpandPrinterPayload::toString() const {
  return QStringLiteral("StarXpandPrinterPayload: printer: ") +
         (printer ? printer->toString() : QStringLiteral("null"));
}

StarXpand::StarXpand(NativeChannels& channels) : channels_(channels) {
  // The lambda holds `this`, which is why the destructor must take the handler away and why the
  // class cannot be copied. The channel is told success whatever came in, since handleIncoming
  // answers an empty variant even for a method it ignores.
  channels_.setIncomingHandler(QString::fromLatin1(kChannel), [this](const QString& method, const QVariant& arguments) {
    return MethodResult::success(handleIncoming(method, arguments));
  });
}

StarXpand::~StarXpand() { channels_.setIncomingHandler(QString::fromLatin1(kChannel), nullptr); }

// The answer of a call, or StarXpandError for a call that failed.
QVariant StarXpand::call(const QString& method, const QVariant& arguments) const {
  const MethodResult result = channels_.invoke(QString::fromLatin1(kChannel), method, arguments);
  switch (result.kind) {
    case MethodResult::Kind::Success:
      return result.value;
    case MethodResult::Kind::Error:
      // The code stands in for an empty message, so what() still says something: code "offline"
      // with no message reads "offline".
      throw StarXpandError(result.code, result.message.isEmpty() ? result.code : result.message);
    case MethodResult::Kind::NotImplemented:
    case MethodResult::Kind::MissingHandler:
      break;
  }
  // Reached for both kinds that break out of the switch, so callers see one code whether the
  // native side lacks the method or nobody answers the channel. The two-argument arg() fills both
  // places in one pass, so a "%2" inside the method name would stay as it is.
  throw StarXpandError(QStringLiteral("not_implemented"),
                       QStringLiteral("No implementation found for method %1 on channel %2")
                           .arg(method, QString::fromLatin1(kChannel)));
}

QCoro::Task<bool> StarXpand::printDocument(StarXpandPrinter printer, StarXpandDocument document) const {
  const QVariant answer = call(QStringLiteral("printDocument"),
                               QVariantMap{{QStringLiteral("printer"), printer.toMap()},
                                           {QStringLiteral("document"), document.toMap()}});
  // toBool() alone would hide a wrong answer: an empty variant would read as false, as if the
  // printer had refused, and the number 1 as true.
  if (answer.typeId() != QMetaType::Bool) {
    throw StarXpandError(QStringLiteral("bad_answer"), QStringLiteral("printDocument did not answer a boolean"));
  }
  co_return answer.toBool();
}

QCoro::Task<QList<StarXpandPrinter>> StarXpand::findPrinters() {
  // The receiver does nothing with the payload, because the result is taken from the answer of the
  // call. Its builder can still throw on data that fromMap refuses; handleIncoming catches that.
  StarXpandCallbackHandler<StarXpandPrinterPayload> handler{
      [](const QString& type, const QVariantMap& data) {
        StarXpandPrinterPayload payload;
        payload.type = type;
        payload.data = data;
        payload.printer = StarXpandPrinter::fromMap(data);
        return payload;
      },
      [](const StarXpandPrinterPayload&) {}};
  // Registered before the call, since the identifier is one of its arguments and callbacks may
  // come in while it runs.
  const QString id = addCallbackHandler(handler);

  // The time-out is only an argument for the native side; nothing in this method cuts the wait
  // short. The interface value `unknown` is left out of the list.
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
  // Done before the list is read, so a malformed entry below cannot leave the receiver in the
  // table.
  removeCallbackHandler(id);
  QList<StarXpandPrinter> printers;
  const QVariant list = answer.toMap().value(QStringLiteral("printers"));
  // A map without "printers" gives an invalid variant and ends here as an error. An empty list is
  // a valid answer and returns no printers.
  if (list.typeId() != QMetaType::QVariantList) {
    throw StarXpandError(QStringLiteral("bad_answer"), QStringLiteral("findPrinters gave no printer list"));
  }
  // One unreadable entry fails the whole search: the printers already read are discarded with the
  // exception.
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
  // Arguments that are not a map become an empty one, whose "guid" is an empty text. Identifiers
  // made by addCallbackHandler are never empty, so such a call finds no receiver unless one
  // matches.
  const QVariantMap args = arguments.toMap();
  const auto it = handlers_.constFind(args.value(QStringLiteral("guid")).toString());
  if (it == handlers_.constEnd()) return {};
  const auto handler = *it;  // a copy: the receiver may unregister itself
  try {
    handler(args.value(QStringLiteral("type")).toString(), args.value(QStringLiteral("data")).toMap());
  } catch (const std::exception&) {
    // A callback whose data cannot be read is dropped: it names no printer, and the find's own answer still
    // lists what was found. The native side gets no answer either way.
  }
  return {};
}

// Each registration gets a fresh random identifier, so the same receiver added twice holds two
// entries and must be removed twice. The identifier goes out as "callback" in findPrinters and is
// matched against "guid" in handleIncoming.
QString StarXpand::addCallbackHandler(std::function<void(const QString&, const QVariantMap&)> handler) {
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  handlers_.insert(id, std::move(handler));
  return id;
}

// Removing an identifier that is not in the table does nothing, so a second removal is harmless.
void StarXpand::removeCallbackHandler(const QString& id) { handlers_.remove(id); }

int StarXpand::callbackHandlerCount() const { return static_cast<int>(handlers_.size()); }

}  // namespace tavrin
