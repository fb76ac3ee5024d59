/*
 * Lays out a kitchen ticket for an order as printer bytes and sends it over TCP to each kitchen
 * printer in turn. `printOrder` picks the targets, has `ticket` build the header, the boxed items
 * and the footer, and awaits `send` for one printer before it starts on the next. Text from the
 * order goes through `printable` first and `cp437` last; in between, layout counts one character
 * as one column, so widths must be measured on cleaned text. Items become `Row` lists in
 * `itemRows`, which `boxed` frames. The only shared state is constant lookup data, built on first
 * use.
 */
#include "lan/lan_printer.h"

#include "printing/tcp_wait.h"

#include <QHash>
#include <QRegularExpression>
#include <QTcpSocket>

#include <algorithm>
#include <map>

namespace tavrin::lan_printer {

namespace {

using jr::qs;

constexpr int kColumns = 48;
// The 48 columns less one on each side for the vertical bars of the box.
constexpr int kBoxInner = 46;
constexpr char LF = 0x0A;

// Code page 437, bytes 0x80 to 0xFF.
constexpr char16_t kCp437High[128] = {
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',
    u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥', u'₧', u'ƒ',
    u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ', u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼', u'¡', u'«', u'»',
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',
    u'α', u'ß', u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ', u'Θ', u'Ω', u'δ', u'∞', u'φ', u'ε', u'∩',
    u'≡', u'±', u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈', u'°', u'∙', u'·', u'√', u'ⁿ', u'²', u'■', u'\u00A0'};

// Reverse of the table above, from character to byte: the entry at index i becomes byte 0x80 + i,
// so `Ç` gives 0x80 and `é`, at index 2, gives 0x82. The order of the table is therefore part of
// the encoding.
const QHash<char16_t, char>& cp437Map() {
  static const QHash<char16_t, char> map = [] {
    QHash<char16_t, char> m;
    for (int i = 0; i < 128; ++i) m.insert(kCp437High[i], static_cast<char>(0x80 + i));
    return m;
  }();
  return map;
}

// The range test has to come before the cast: U+100E9 cut to 16 bits would be 0x00E9 and pass for
// `é`.
bool inCp437(char32_t c) { return (c >= 0x20 && c < 0x7F) || (c <= 0xFFFF && cp437Map().contains(char16_t(c))); }

// The box-drawing and divider bytes of code page 437.
constexpr char kHLine = char(0xC4);
constexpr char kTopLeft = char(0xDA);
constexpr char kTopRight = char(0xBF);
constexpr char kVLine = char(0xB3);
constexpr char kLeftTee = char(0xC3);
constexpr char kRightTee = char(0xB4);
constexpr char kBottomLeft = char(0xC0);
constexpr char kBottomRight = char(0xD9);

// Takes a list of numbers and not a string literal because many commands contain a zero byte,
// which would end a C string early.
QByteArray bytes(std::initializer_list<int> list) {
  QByteArray b;
  for (int v : list) b.append(static_cast<char>(v));
  return b;
}

QByteArray div() { return QByteArray(kColumns, kHLine) + LF; }

QString spaces(qsizetype n) { return n > 0 ? QString(n, u' ') : QString(); }

// Text from the order, cleaned.
QString textAt(const Json& obj, Keys keys) { return printable(jr::textOr(obj, keys)); }

// One line inside a box. When `rule` is set the row is a horizontal divider and the other fields
// are ignored.
struct Row {
  QString text;
  bool bold = false;
  bool tall = false;
  bool rule = false;
};

// Frames the rows, switching the styles on and off within each row so that none leaks into the
// next one. Line spacing is set by each row, and the closing ESC 2 gives the printer its default
// spacing back for whatever follows the box.
QByteArray boxed(const std::vector<Row>& rows) {
  QByteArray out;
  out += Cmd::spacing(24);
  out += kTopLeft;
  out += QByteArray(kBoxInner, kHLine);
  out += kTopRight;
  out += LF;
  for (const Row& r : rows) {
    if (r.rule) {
      out += Cmd::spacing(24);
      out += kLeftTee;
      out += QByteArray(kBoxInner, kHLine);
      out += kRightTee;
      out += LF;
      continue;
    }
    // Double-height characters need twice the line spacing; with 24 dots a tall row would run into
    // its neighbour, and with more than its height the side bars would show gaps.
    out += r.tall ? Cmd::spacing(48) : Cmd::spacing(24);
    if (r.bold) out += bytes({0x1B, 0x45, 0x01});
    // Doubles the height only, not the width, so a tall row still holds 46 characters and its
    // right bar stays in line with the others.
    if (r.tall) out += bytes({0x1D, 0x21, 0x01});
    out += kVLine;
    // Cut or padded to exactly 46 characters, so the right bar lands in the last column whatever
    // the length of the text.
    const QString cut = r.text.left(kBoxInner);
    out += cp437(cut + spaces(kBoxInner - cut.size()));
    out += kVLine;
    out += LF;
    if (r.tall) out += bytes({0x1D, 0x21, 0x00});
    if (r.bold) out += bytes({0x1B, 0x45, 0x00});
  }
  out += Cmd::spacing(24);
  out += kBottomLeft;
  out += QByteArray(kBoxInner, kHLine);
  out += kBottomRight;
  out += LF;
  out += bytes({0x1B, 0x32});
  return out;
}

QString groupOf(const Json& option) { return textAt(option, {"optionName", "groupName", "group"}).trimmed(); }
QString valueOf(const Json& option) { return textAt(option, {"value", "name"}); }

// An option that says what the guest does not want: either flagged `none`, or with a value that
// starts with the whole word "no". "No onions" matches, "Noodles" does not, because of the word
// boundary.
bool refused(const Json& option) {
  if (jr::trueOnly(option, {"none"})) return true;
  static const QRegularExpression no(QStringLiteral("^no\\b"), QRegularExpression::CaseInsensitiveOption);
  return no.match(valueOf(option).trimmed()).hasMatch();
}

// The first key that holds a non-empty list wins, and lists are not merged. An empty list or a
// value of another type falls through to the next key. Object entries are read by their `value` or
// `name`, others as plain text.
QStringList labels(const Json& item, Keys keys) {
  for (auto key : keys) {
    const Json* v = jr::field(item, key);
    if (!v || !v->is_array() || v->empty()) continue;
    QStringList out;
    for (const Json& e : *v) {
      if (e.is_object()) {
        const Json* named = jr::first(e, {"value", "name"});
        out.push_back(printable(jr::textOf(named ? *named : e)));
      } else {
        out.push_back(printable(jr::textOf(e)));
      }
    }
    return out;
  }
  return {};
}

// The options of an item: "selectedOptions", else "options"; only objects count. Present but not a list fails.
std::vector<Json> optionsOf(const Json& item) {
  const Json* list = jr::list(item, {"selectedOptions", "options"});
  std::vector<Json> out;
  if (!list) return out;
  for (const Json& o : *list)
    if (o.is_object()) out.push_back(o);
  return out;
}

// A meal is recognised either by the group name or by a value such as "Chips + Drink", with any
// spacing around the plus sign. Refused options are passed over, so declining the meal does not
// mark the item as one.
bool isMeal(const std::vector<Json>& options) {
  static const QRegularExpression chipsDrink(QStringLiteral("chips\\s*\\+\\s*drink"),
                                             QRegularExpression::CaseInsensitiveOption);
  for (const Json& o : options) {
    if (refused(o)) continue;
    if (groupOf(o).contains(QStringLiteral("make it a meal"), Qt::CaseInsensitive)) return true;
    if (chipsDrink.match(valueOf(o)).hasMatch()) return true;
  }
  return false;
}

// Builds the rows of one item in the order they print: title, divider, allergens, MAX mark,
// refusals, chosen options by group, removed ingredients, comment. The options are gathered into
// groups first, then groups and values that show elsewhere on the ticket are taken out, and only
// then are the rest sorted and written.
std::vector<Row> itemRows(const Json& item) {
  std::vector<Row> rows;
  const auto quantity = jr::number(item, {"quantity"});
  // An item without a quantity counts as one.
  const long long qty = quantity ? jr::clampToInt64(*quantity) : 1;
  const auto seat = jr::number(item, {"seat"});
  const std::vector<Json> options = optionsOf(item);
  const QString name = jr::has(item, {"name"}) ? textAt(item, {"name"}) : QStringLiteral("Item");

  QString title = QString::number(qty) + QStringLiteral(" x ") + dishName(name, options);
  if (isMeal(options)) title += QStringLiteral(" (Meal)");
  for (const QString& line : wrapText(title, kBoxInner, QStringLiteral("     "))) rows.push_back({line, true, true});
  rows.push_back({QString(), false, false, true});

  const QStringList allergens = labels(item, {"allergens", "allergenLabels"});
  if (!allergens.isEmpty()) {
    // With seat 2 and the allergens nuts and milk this reads "! ALLERGY: P2 NUTS, MILK". A seat
    // below 1 prints no seat mark.
    QString row = QStringLiteral("  ! ALLERGY: ");
    if (seat && jr::clampToInt64(*seat) >= 1) row += u'P' + QString::number(jr::clampToInt64(*seat)) + u' ';
    row += allergens.join(QStringLiteral(", ")).toUpper();
    rows.push_back({row, true, false});
  }

  // Groups of the chosen values, by group name in upper case, in order of first appearance.
  struct Group {
    QString name;
    QStringList values;
    std::optional<double> rank;
  };
  std::vector<Group> groups;
  // Finds the group or appends it. The reference points into `groups` and may dangle after the
  // next append, so it must not be kept beyond the option being handled.
  auto groupNamed = [&](const QString& upper) -> Group& {
    for (Group& g : groups)
      if (g.name == upper) return g;
    groups.push_back({upper, {}, std::nullopt});
    return groups.back();
  };
  std::vector<Row> refusedRows;
  for (const Json& o : options) {
    const QString group = groupOf(o);
    const QString value = valueOf(o);
    if (refused(o)) {
      // A refusal is printed only when it has no group or belongs to a salad or sauces group. In
      // other groups it adds no row, as there the absence of a choice already says it.
      const QString lower = group.toLower();
      if (group.isEmpty() || lower.contains(QStringLiteral("salad")) || lower.contains(QStringLiteral("sauces")))
        refusedRows.push_back({QStringLiteral("  ** ") + value.toUpper() + QStringLiteral(" **"), true, true});
      continue;
    }
    if (value.isEmpty()) continue;
    Group& g = groupNamed(group.toUpper());
    g.values.push_back(value);
    // The first numeric `ticketOrder` among the options of a group sets its rank; later ones do
    // not change it.
    if (!g.rank)
      if (const Json* t = jr::field(o, "ticketOrder"); t && t->is_number()) g.rank = t->get<double>();
  }
  // The group that gave the dish its name is dropped so that the choice is not printed twice: for
  // "Custom Wrap" it is the group "Wrap Filling", whose value `dishName` has put into the title.
  if (auto filling = namedByFilling(name)) {
    std::erase_if(groups, [&](const Group& g) { return g.name.toLower() == *filling; });
  }
  bool maxHit = false;
  {
    static const QRegularExpression maxWord(QStringLiteral("\\bmax\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression extraDoner(QStringLiteral("extra .*doner"),
                                               QRegularExpression::CaseInsensitiveOption);
    // Whatever asks for the large size is folded into a single MAX row: a group called MAX goes
    // entirely, and from the other groups go values with the word "max" or such as "Extra Lamb
    // Doner". A group left without values is dropped too, or its heading would stand alone.
    std::vector<Group> kept;
    for (Group& g : groups) {
      if (g.name == QLatin1String("MAX")) {
        maxHit = true;
        continue;
      }
      const qsizetype before = g.values.size();
      g.values.removeIf([](const QString& v) { return maxWord.match(v).hasMatch() || extraDoner.match(v).hasMatch(); });
      if (g.values.size() != before) maxHit = true;
      if (!g.values.isEmpty()) kept.push_back(std::move(g));
    }
    groups = std::move(kept);
  }
  // Adding 1000 places groups without a `ticketOrder` behind those with an ordinary one: a group
  // with 5 sorts as 5, an unranked SALAD as 3 + 1000 = 1003. The sort is stable, so groups of
  // equal rank keep the order in which they first appeared.
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    const double ra = a.rank ? *a.rank : sectionRank(heading(a.name)) + 1000;
    const double rb = b.rank ? *b.rank : sectionRank(heading(b.name)) + 1000;
    return ra < rb;
  });

  if (maxHit) rows.push_back({QStringLiteral("  ** MAX **"), true, true});
  for (Row& r : refusedRows) rows.push_back(std::move(r));
  static const QRegularExpression plusDrink(QStringLiteral("\\s*\\+\\s*drinks?\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
  for (const Group& g : groups) {
    if (!g.name.isEmpty()) rows.push_back({QStringLiteral("  ") + heading(g.name), true, false});
    const bool meal = g.name.contains(QStringLiteral("make it a meal"), Qt::CaseInsensitive);
    for (QString v : g.values) {
      if (meal) {
        // "Chips + Drink" prints as "Chips". A value that consists of nothing but "+ drink" is
        // kept as it is, so the row is not left empty.
        QString trimmed = v;
        trimmed.remove(plusDrink);
        if (!trimmed.isEmpty()) v = trimmed;
      }
      rows.push_back({QStringLiteral("    1x ") + v, false, false});
    }
  }
  for (const QString& l : labels(item, {"removedLabels", "removed"}))
    rows.push_back({QStringLiteral("  NO ") + l.toUpper(), true, false});
  const QString comment = textAt(item, {"comment", "note"});
  if (!comment.isEmpty()) rows.push_back({QStringLiteral("  \"") + comment + u'"', false, false});
  return rows;
}

// Keeps what follows the last dash and puts a `#` in front unless there is one: "A-17" becomes
// "#17". An empty result means the ticket gets no callout block.
QString calloutText(const Json& order) {
  QString t = textAt(order, {"callout", "orderNumber"}).trimmed();
  if (const qsizetype dash = t.lastIndexOf(u'-'); dash >= 0) t = t.mid(dash + 1).trimmed();
  if (!t.isEmpty() && !t.startsWith(u'#')) t.prepend(u'#');
  return t;
}

// A name in the `guest` object takes precedence over `customerName`, even when it is blank. The
// fallback "Guest" doubles as a marker: `ticket` prints no name line for it.
QString guestName(const Json& order) {
  if (const Json* g = jr::field(order, "guest"); g && g->is_object())
    if (jr::field(*g, "name")) return textAt(*g, {"name"}).trimmed();
  if (jr::field(order, "customerName")) return textAt(order, {"customerName"}).trimmed();
  return QStringLiteral("Guest");
}

// Delivery is tested first, so a delivery whose comment mentions "eat in" remains a delivery.
// Takeaway is what is left when nothing else matches.
QString typeWord(const Json& order) {
  if (jr::textOr(order, {"orderType"}).toLower() == QLatin1String("delivery")) return QStringLiteral("DELIVERY");
  // A round rung at a table (on a till or a waiter's handset) is eaten in, though it carries no order-level flag.
  if (jr::textOr(order, {"orderType"}).toLower() == QLatin1String("table")) return QStringLiteral("EAT IN");
  if (jr::trueOnly(order, {"eatIn"}) || jr::textOr(order, {"comment"}).toUpper().contains(QStringLiteral("EAT IN")))
    return QStringLiteral("EAT IN");
  return QStringLiteral("TAKEAWAY");
}

// Shop name at the left edge, source at the right. A source that repeats the shop name loses it:
// "Corner" and "Corner Till 2" leave "Till 2", and 48 - 6 - 6 = 36 spaces fill the line. When
// there is no room, two spaces separate them and the line runs over 48 columns. The name is
// escaped because it may contain characters with a meaning in a pattern.
QString headerText(const QString& shop, const QString& from) {
  QString rest = from;
  const QRegularExpression lead(QStringLiteral("^\\s*") + QRegularExpression::escape(shop) + QStringLiteral("\\s*"),
                                QRegularExpression::CaseInsensitiveOption);
  if (auto m = lead.match(rest); m.hasMatch()) rest = rest.mid(m.capturedLength());
  rest = rest.trimmed();
  const qsizetype gap = kColumns - shop.size() - rest.size();
  return gap > 0 ? shop + spaces(gap) + rest : shop + QStringLiteral("  ") + rest;
}

QString placedAt(const Json& order, const QDateTime& now) {
  // A time without a zone is printed as written, also on the nights the clocks change: the kitchen reads what the
  // order says. One with a zone prints in UTC.
  QDateTime shown;
  if (const std::optional<QDateTime> wall = jr::wallTime(order, {"createdAt", "at"}))
    shown = *wall;
  else if (const std::optional<QDateTime> t = jr::time(order, {"createdAt", "at"}))
    shown = t->toUTC();
  else
    shown = now.toLocalTime();
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Twelve-hour clock: 0:05 prints as 12:05 AM, 12:05 as 12:05 PM and 15:05 as 3:05 PM.
  const int h = shown.time().hour();
  const int h12 = h % 12 == 0 ? 12 : h % 12;
  return QString::fromLatin1(months[shown.date().month() - 1]) + u' ' + QString::number(shown.date().day()) +
         QStringLiteral(", ") + QString::number(h12) + u':' +
         QStringLiteral("%1").arg(shown.time().minute(), 2, 10, QLatin1Char('0')) +
         (h < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

QString describe(QAbstractSocket& socket, tcp::Event event, const char* step) {
  if (event == tcp::Event::timedOut) return QStringLiteral("%1 took longer than 5 s").arg(QLatin1String(step));
  return socket.errorString();
}

}  // namespace

// A printer with no stations listed serves every station. The name asked for is lowered but the
// list is not, so its entries have to be in lower case.
bool StationPrinter::does(const QString& station) const {
  return stations.isEmpty() || stations.contains(station.toLower());
}

QByteArray Cmd::feed() { return bytes({0x1B, 0x64, 0x03}); }
// The command carries the distance in a single byte, hence the mask; values above 255 wrap round.
QByteArray Cmd::spacing(int dots) { return bytes({0x1B, 0x33, dots & 0xFF}); }

// Reduces text to characters that `cp437` can encode one to one. It can change the length (a euro
// sign becomes three letters, a control character none), so it has to run before anything is
// measured, wrapped or padded.
QString printable(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (char32_t c : text.toUcs4()) {
    if (c == U' ') {
      out += u' ';
      continue;
    }
    // Must come before the control filter: tabs and line breaks are controls as well, and dropping
    // them would join the words on either side. The no-break space also becomes a plain one here.
    if (c < 0x10000 && QChar(char16_t(c)).isSpace()) {
      out += u' ';
      continue;
    }
    // An ESC or GS byte in a name or comment would otherwise reach the printer as the start of a
    // command.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) continue;  // printer commands and other controls
    if (c >= 0x2010 && c <= 0x2015)
      out += u'-';
    else if (c == 0x2018 || c == 0x2019)
      out += u'\'';
    else if (c == 0x201C || c == 0x201D)
      out += u'"';
    else if (c == 0x2026)
      out += QStringLiteral("...");
    else if (c == 0x20AC)
      out += QStringLiteral("EUR");
    else if (c <= 0xFF && inCp437(c))
      out += QChar(char16_t(c));
    else {
      // A letter the code page lacks: its plain letter when it has one (ã, Ø stay readable as a, .), else ".".
      const QString plain = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
      const QChar base = plain.isEmpty() ? QChar() : plain.at(0);
      if (base.unicode() >= 0x20 && base.unicode() < 0x7F && base.isLetter())
        out += base;
      else
        out += u'.';
    }
  }
  return out;
}

// Writes exactly one byte for each UTF-16 unit, with "." for what the code page lacks, so the
// column counts made on the string hold for the bytes too.
QByteArray cp437(const QString& cleaned) {
  QByteArray out;
  out.reserve(cleaned.size());
  const auto& map = cp437Map();
  for (QChar ch : cleaned) {
    const char16_t c = ch.unicode();
    if (c >= 0x20 && c < 0x7F)
      out += static_cast<char>(c);
    else if (auto it = map.constFind(c); it != map.cend())
      out += it.value();
    else
      out += '.';
  }
  return out;
}

// Shortens a group name to its ticket heading: "Choose your salad selection" becomes "SALAD",
// "Extra filling" becomes "EXTRA" and "Sauces" becomes "SAUCE". `sectionRank` looks up these short
// forms, so a change here can move a section on the ticket.
QString heading(const QString& group) {
  QString h = group.toUpper().trimmed();
  static const QRegularExpression choose(QStringLiteral("^CHOOSE\\s+(YOUR\\s+)?"));
  static const QRegularExpression selection(QStringLiteral("\\s+SELECTION$"));
  static const QRegularExpression extra(QStringLiteral("^EXTRA(\\s+FILLING)?$"));
  h.remove(choose);
  h.remove(selection);
  if (extra.match(h).hasMatch()) h = QStringLiteral("EXTRA");
  if (h == QLatin1String("SAUCES")) h = QStringLiteral("SAUCE");
  return h;
}

int sectionRank(const QString& h) {
  static const QStringList order{QStringLiteral("BREAD"),     QStringLiteral("MAX"),
                                 QStringLiteral("EXTRA"),     QStringLiteral("SALAD"),
                                 QStringLiteral("SAUCE"),     QStringLiteral("SAUCE POT (SIDE)"),
                                 QStringLiteral("DIP SAUCE"), QStringLiteral("DRINK")};
  const qsizetype i = order.indexOf(h.trimmed().toUpper());
  // Known headings give 0 to 7, so 8 puts unknown ones after all of them.
  return i < 0 ? 8 : static_cast<int>(i);
}

std::optional<QString> namedByFilling(const QString& name) {
  static const QRegularExpression custom(
      QStringLiteral("^custom\\s+(.+)$"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  const auto m = custom.match(name.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  return (m.captured(1).trimmed() + QStringLiteral(" filling")).toLower();
}

// Replaces the word "custom" by the chosen filling: "Custom Wrap" with the value "Lamb" in the
// group "Wrap Filling" becomes "Lamb Wrap". The first accepted option with a label wins, and
// without one the name stays as it was. The group name must be built the same way as in
// `namedByFilling`, which decides which group `itemRows` leaves out.
QString dishName(const QString& rawName, const std::vector<Json>& options) {
  const QString name = rawName.trimmed();
  static const QRegularExpression custom(
      QStringLiteral("^custom\\s+(.+)$"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  const auto m = custom.match(name);
  if (!m.hasMatch()) return name;
  const QString rest = m.captured(1).trimmed();
  const QString wanted = rest.toLower() + QStringLiteral(" filling");
  for (const Json& o : options) {
    if (refused(o)) continue;
    if (groupOf(o).toLower() != wanted) continue;
    const QString label = textAt(o, {"ticketName", "value", "name"}).trimmed();
    if (label.isEmpty()) continue;
    return (label + u' ' + rest).trimmed();
  }
  return name;
}

// Breaks between words only. A single word longer than `width` is not split but gets an overlong
// line. Leading spaces are kept on the first line, later lines start with `indent`, and blank text
// gives no lines. With width 10 and an indent of two, "aa bbbbbbb cc" gives "aa bbbbbbb" and "
// cc".
QStringList wrapText(const QString& text, int width, const QString& indent) {
  qsizetype lead = 0;
  while (lead < text.size() && text.at(lead) == u' ') ++lead;
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  const QStringList words = text.mid(lead).split(blanks, Qt::SkipEmptyParts);
  QStringList lines;
  if (words.isEmpty()) return lines;
  QString line = text.left(lead);
  bool hasWord = false;
  for (const QString& w : words) {
    const QString next = hasWord ? line + u' ' + w : line + w;
    if (next.size() > width && hasWord) {
      lines.push_back(line);
      line = indent + w;
    } else {
      line = next;
    }
    hasWord = true;
  }
  if (!line.trimmed().isEmpty()) lines.push_back(line);
  return lines;
}

// Entries that are not objects are skipped, and a value that is not a list gives no bytes at all.
QByteArray itemsSection(const Json& items) {
  QByteArray out;
  if (!items.is_array()) return out;
  for (const Json& item : items) {
    if (!item.is_object()) continue;
    out += boxed(itemRows(item));
    out += LF;
  }
  return out;
}

QByteArray ticket(const QString& shopName, const Json& items, const Json& order, const QString& from,
                  const QDateTime& now) {
  const QString shop = printable(shopName);
  QByteArray out;
  // The reset has to lead, because it would undo the settings after it. Those leave the
  // double-byte character mode, in which bytes from 0x80 up would be read in pairs, and select the
  // font, code page 437 and left alignment.
  out += bytes({0x1B, 0x40, 0x1C, 0x2E, 0x1B, 0x4D, 0x00, 0x1B, 0x74, 0x00, 0x1B, 0x61, 0x00});
  out += bytes({0x1B, 0x45, 0x01});
  out += cp437(headerText(shop, printable(from)));
  out += LF;
  out += bytes({0x1B, 0x45, 0x00});
  out += div();

  const QString callout = calloutText(order);
  if (!callout.isEmpty()) {
    // The callout prints at four times the width, so a line holds 48 / 4 = 12 characters. Padding
    // fills the inverted bar to that width: "#17" leaves 9, split into 4 before and 5 after. A
    // longer callout gets no padding.
    const qsizetype b = std::max<qsizetype>(0, 12 - callout.size());
    out += bytes({0x1B, 0x61, 0x01, 0x1B, 0x45, 0x01, 0x1D, 0x21, 0x33, 0x1D, 0x42, 0x01});
    out += cp437(spaces(b / 2) + callout + spaces(b - b / 2));
    out += bytes({0x1D, 0x42, 0x00, 0x1D, 0x21, 0x00, 0x1B, 0x45, 0x00});
    out += LF;
  }
  const QString guest = guestName(order);
  if (!guest.isEmpty() && guest != QLatin1String("Guest")) {
    out += bytes({0x1B, 0x61, 0x01, 0x1B, 0x45, 0x01});
    const QStringList lines = wrapText(guest, kColumns);
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) out += LF;
      out += cp437(lines.at(i));
    }
    out += LF;
    out += bytes({0x1B, 0x45, 0x00});
  }
  // Sets centring itself, since the callout and guest blocks above may both have been left out.
  out += bytes({0x1B, 0x61, 0x01, 0x1B, 0x45, 0x01, 0x1D, 0x21, 0x22});
  out += cp437(typeWord(order));
  out += LF;
  // Back to normal size and left alignment before the divider and the boxes.
  out += bytes({0x1D, 0x21, 0x00, 0x1B, 0x45, 0x00, 0x1B, 0x61, 0x00});
  out += div();
  out += itemsSection(items);

  if (const Json* allergens = jr::field(order, "allergens");
      allergens && allergens->is_array() && !allergens->empty()) {
    QStringList names;
    for (const Json& a : *allergens) names.push_back(printable(jr::textOf(a)));
    out += div();
    out += bytes({0x1B, 0x61, 0x01, 0x1B, 0x45, 0x01});
    out += cp437(QStringLiteral("*** ALLERGY WARNING ***"));
    out += LF;
    out += cp437(names.join(QStringLiteral(", ")).toUpper());
    out += LF;
    out += bytes({0x1B, 0x45, 0x00, 0x1B, 0x61, 0x00});
  }
  out += div();
  out += cp437(QStringLiteral("Placed at ") + placedAt(order, now));
  out += LF;
  // Moves the paper on before the cut, so that the cut falls below the last printed line.
  out += Cmd::feed();
  out += bytes({0x1D, 0x56, 0x00});
  return out;
}

// Sends one ticket over its own connection and reports failure in the result instead of throwing.
// `ok` means that all bytes have left the socket's buffer, not that the paper came out. The
// timeout applies to each wait separately, so a slow printer that keeps taking data can take
// longer in total. The arguments are taken by value because they must outlive the suspensions.
QCoro::Task<PrintResult> send(StationPrinter printer, QByteArray payload, int timeoutMs) {
  PrintResult result{printer.host, printer.port, false, std::nullopt};
  tcp::Owned<QTcpSocket> socket(new QTcpSocket());
  try {
    socket->connectToHost(printer.host, static_cast<quint16>(std::clamp(printer.port, 0, 65535)));
    auto event = co_await tcp::wait(socket.get(), {.connected = true}, timeoutMs);
    if (event != tcp::Event::connected) {
      result.error = describe(*socket, event, "connecting");
    } else {
      socket->write(payload);
      // With nothing queued no bytesWritten signal would come, so an empty buffer must not be
      // waited for.
      bool flushed = socket->bytesToWrite() == 0;
      while (!flushed) {
        event = co_await tcp::wait(socket.get(), {.bytesWritten = true}, timeoutMs);
        if (event != tcp::Event::bytesWritten) {
          result.error = describe(*socket, event, "writing");
          break;
        }
        flushed = socket->bytesToWrite() == 0;
      }
      result.ok = flushed;
    }
  } catch (const std::exception& e) {
    result.ok = false;
    result.error = QString::fromUtf8(e.what());
  }
  // A normal close still lets the connection end in order, while after a failure `abort` drops it
  // at once along with any unsent bytes.
  if (result.ok)
    socket->disconnectFromHost();
  else
    socket->abort();
  co_return result;
}

std::vector<StationPrinter> kitchenTargets(const std::vector<StationPrinter>& printers) {
  // The hub holds no station for a menu item, so every item goes to the kitchen: one group.
  std::vector<StationPrinter> targets;
  for (const auto& p : printers)
    if (p.does(QStringLiteral("kitchen"))) targets.push_back(p);
  // When no printer is set up for the kitchen, all of them get the ticket, so the order still
  // comes out somewhere.
  if (targets.empty()) targets = printers;
  return targets;
}

QString printerKey(const QString& host, int port) { return host + u':' + QString::number(port); }

// Gives one result for each target, in the order of the targets, or an empty list when there are
// no items or no printers. A printer that cannot be reached is logged and recorded, and the loop
// goes on to the next.
QCoro::Task<std::vector<PrintResult>> printOrder(Json order, QString shopName, Log log,
                                                 std::vector<StationPrinter> printers, QString from, QDateTime now,
                                                 int timeoutMs) {
  std::vector<PrintResult> results;
  const Json* itemsField = jr::field(order, "items");
  const Json items = itemsField && itemsField->is_array() ? *itemsField : Json::array();
  if (items.empty() || printers.empty()) {
    if (log)
      log(QStringLiteral("print: nothing to print — %1 line(s), %2 printer(s)").arg(items.size()).arg(printers.size()));
    co_return results;
  }
  const QString station = QStringLiteral("kitchen");
  for (const StationPrinter& p : kitchenTargets(printers)) {
    const QByteArray bytes = ticket(shopName, items, order, from, now);
    PrintResult r = co_await send(p, bytes, timeoutMs);
    r.port = p.port;
    if (log)
      log(QStringLiteral("print: ") + station + QStringLiteral(" -> ") + p.host + u' ' +
          (r.ok ? QStringLiteral("sent") : QStringLiteral("FAILED ") + r.error.value_or(QString())));
    results.push_back(std::move(r));
  }
  co_return results;
}

}  // namespace tavrin::lan_printer
