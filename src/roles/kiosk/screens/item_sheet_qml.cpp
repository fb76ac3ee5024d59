/*
 * Holds one open item sheet for QML: the parsed item, the picks and counts in `s_`, and the dine
 * mode, language, currency and menu they are read with. Setting the item or the line rebuilds `s_`
 * through `open()`; a tap passes `s_` to a rule function, which changes it in place. Both paths
 * end in `touch()`, which raises `revision_` and rebuilds the section list, so the bindings read
 * their answers again. Those answers are worked out from `item_` and `s_` on each read, except the
 * section list and the fitted font sizes, which are kept.
 */
#include "roles/kiosk/screens/item_sheet_qml.h"

#include "core/texts/captions.h"
#include "core/texts/screen_strings.h"
#include "roles/kiosk/screens/menu_maps.h"

#include <QFont>
#include <QFontMetricsF>
#include <QJSValue>
#include <QJsonDocument>
#include <QTextLayout>

#include <cmath>

namespace tavrin {

namespace rules = kiosk_screens;

namespace {

// QML may hand over a JavaScript object or array wrapped in a QJSValue. Unwrapped here, it becomes
// an ordinary map or list; without this step `toMap()` and `toList()` would come back empty.
QVariant plain(const QVariant& v) {
  if (v.metaType() == QMetaType::fromType<QJSValue>()) return v.value<QJSValue>().toVariant();
  return v;
}

// A map or list from QML as the menu's JSON; null when it is neither.
Json jsonOf(const QVariant& value) { return rules::jsonOfMaps(value); }

// An undefined or null item from QML is not a JSON object and gives an empty MenuItem, so the
// sheet can exist before its item is set.
MenuItem itemOf(const QVariant& value) {
  const Json j = jsonOf(value);
  if (!j.is_object()) return {};
  try {
    return MenuItem::fromJson(j);
  } catch (const std::exception&) {
    // A record of the wrong kinds: the sheet opens with nothing to ask rather than not at all.
    return {};
  }
}

// An empty name means no scrolling. The index for "group" is not part of the name; `result()`
// sends it beside it.
QString scrollName(rules::Scroll s) {
  switch (s) {
    case rules::Scroll::sizeRow: return QStringLiteral("size");
    case rules::Scroll::mealRow: return QStringLiteral("meal");
    case rules::Scroll::group: return QStringLiteral("group");
    case rules::Scroll::none: break;
  }
  return {};
}

double priceFor(const OptionValue& v, bool eatIn) { return eatIn ? v.price : v.takeawayPrice; }

}  // namespace

ItemSheetState::ItemSheetState(QObject* parent) : QObject(parent) {}

// The order matters: `item_` must be parsed before `open()` applies defaults or matches options to
// it, and the signal goes last so that its handlers find the fresh state.
void ItemSheetState::setItem(const QVariant& item) {
  itemMap_ = plain(item);
  item_ = itemOf(itemMap_);
  open();
  Q_EMIT itemChanged();
}

// The raw line is kept, not only its outcome, because `setItem()` opens again from it. Item and
// line can therefore be set in either order: options that found no values in an empty item are
// matched again once the item arrives.
void ItemSheetState::setLine(const QVariant& line) {
  lineMap_ = plain(line);
  open();
  Q_EMIT lineChanged();
}

void ItemSheetState::open() {
  const QVariantMap line = lineMap_.toMap();
  // An unset, null or empty line means a new basket line; a map with at least one key means a
  // change to an existing one.
  if (line.isEmpty()) {
    s_ = rules::openNew(item_);
  } else {
    QList<kiosk::SelectedOption> options;
    // The nested list can be a wrapped JavaScript value of its own even when the line around it
    // was already a plain map, hence the second `plain()`. Keys missing from an option read as an
    // empty string, 0 or false.
    for (const QVariant& o : plain(line.value(QStringLiteral("options"))).toList()) {
      const QVariantMap m = o.toMap();
      options.append({m.value(QStringLiteral("optionName")).toString(), m.value(QStringLiteral("value")).toString(),
                      m.value(QStringLiteral("price")).toDouble(), m.value(QStringLiteral("none")).toBool()});
    }
    s_ = rules::openLine(item_, line.value(QStringLiteral("quantity"), 1).toInt(), options);
  }
  touch();
}

// Must follow every change to `s_` or to what the answers are read with, or the screen keeps
// showing old values. Handlers connected directly to `revisionChanged` run before the new section
// list is stored; those that need the list should listen to `sectionsChanged`.
void ItemSheetState::touch() {
  ++revision_;
  Q_EMIT revisionChanged();
  QVariantList now;
  for (const auto& sec : rules::sections(item_, s_)) {
    const QString kind = sec.kind == rules::SectionKind::tiles  ? QStringLiteral("tiles")
                         : sec.kind == rules::SectionKind::card ? QStringLiteral("card")
                                                                : QStringLiteral("open");
    now << QVariantMap{{QStringLiteral("kind"), kind}, {QStringLiteral("group"), sec.group}};
  }
  // The lists are compared by content, so picking a second value in the same open panel normally
  // raises only the revision and leaves the panels standing.
  if (now == sections_) return;
  sections_ = now;
  Q_EMIT sectionsChanged();
}

// The picks survive a change of dine mode. Nothing priced is stored in `s_`, so raising the
// revision is enough for the prices to be read again. The early return spares the screen a redraw
// when a binding writes the same value.
void ItemSheetState::setEatIn(bool eatIn) {
  if (eatIn_ == eatIn) return;
  eatIn_ = eatIn;
  touch();
}

void ItemSheetState::setLanguage(const QString& language) {
  if (language_ == language) return;
  language_ = language;
  touch();
}

void ItemSheetState::setCurrency(const QString& currency) {
  if (currency_ == currency) return;
  currency_ = currency;
  touch();
}

void ItemSheetState::setMenu(KioskSheetMenu* menu) {
  if (menu_ == menu) return;
  // Without this, the previous menu would go on triggering `touch()`. On the first call the
  // connection is still empty and disconnecting it does nothing.
  QObject::disconnect(menuChanged_);
  menu_ = menu;
  // A new menu while the sheet is open changes the drink lists and pictures it shows.
  if (menu != nullptr) menuChanged_ = connect(menu, &KioskSheetMenu::changed, this, &ItemSheetState::touch);
  touch();
}

// Callers get a reference, so the empty digest has to be static to outlive the call. It also
// serves when the menu has been destroyed, since the QPointer then reads as null.
const rules::MenuContext& ItemSheetState::context() const {
  static const rules::MenuContext none;
  return menu_ != nullptr ? menu_->context() : none;
}

QString ItemSheetState::itemName() const { return localised(item_.name, item_.translations, language_); }

QString ItemSheetState::description() const {
  return localised(item_.description.value_or(QString()), item_.translations, language_, "description").trimmed();
}

QString ItemSheetState::picture() const { return item_.image.value_or(QString()).trimmed(); }

QString ItemSheetState::pictureBackground() const {
  const auto argb = item_.imageBgColour();
  if (!argb) return QStringLiteral("#FFFFFF");
  // The mask drops the alpha byte and the padding keeps leading zeros: 0xFF0A1B2C becomes
  // "#0A1B2C", where an unpadded number would give only five digits.
  return QStringLiteral("#%1").arg(*argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

double ItemSheetState::basePrice() const { return eatIn_ ? item_.price : item_.takeawayPrice; }

// Measured against the price of the current dine mode, so the old price may show for eating in and
// not for takeaway. A reduction below 5 by `offPercent` gives 0, as does an absent old price.
double ItemSheetState::wasPrice() const {
  return offPercent(item_.wasPrice, basePrice()) >= 5 ? item_.wasPrice.value_or(0) : 0;
}

// The kcal figure decides whether anything shows: kJ without kcal gives an empty text. With both,
// 1046.4 and 249.5 read "1046 kJ / 250 kcal", as halves round away from zero.
QString ItemSheetState::energy() const {
  const auto kcal = item_.kcal();
  if (!kcal) return {};
  const QString kcalText = QString::number(std::llround(*kcal)) + QStringLiteral(" kcal");
  const auto kj = item_.spec ? item_.spec->kj() : std::nullopt;
  if (!kj) return kcalText;
  return QString::number(std::llround(*kj)) + QStringLiteral(" kJ / ") + kcalText;
}

bool ItemSheetState::valid() const { return rules::valid(item_, s_); }
int ItemSheetState::askedCount() const { return int(rules::asked(item_, s_).size()); }
int ItemSheetState::step() const { return rules::step(item_, s_); }
int ItemSheetState::firstUnanswered() const { return rules::firstUnanswered(item_, s_); }

// Gives only the kind of gap; `missingGroup()` runs the same rule for the index, which stays -1
// unless the kind is "group".
QString ItemSheetState::missing() const {
  switch (rules::missing(item_, s_).what) {
    case rules::Missing::size: return QStringLiteral("size");
    case rules::Missing::meal: return QStringLiteral("meal");
    case rules::Missing::group: return QStringLiteral("group");
    case rules::Missing::required: return QStringLiteral("required");
    case rules::Missing::nothing: break;
  }
  return {};
}

int ItemSheetState::missingGroup() const { return rules::missing(item_, s_).group; }

double ItemSheetState::unit() const { return rules::unitPrice(item_, s_, eatIn_, language_); }

int ItemSheetState::sizeGroup() const { return rules::sizeGroupOf(item_); }
int ItemSheetState::maxValue() const { return rules::maxValueIndex(item_, s_, sizeGroup()); }
bool ItemSheetState::hasMealRow() const { return rules::hasMealRow(item_); }
bool ItemSheetState::maxChosen() const { return rules::maxChosen(item_, s_); }

// `values` holds every value in the item's own order, unavailable ones included, so a position in
// it is the `v` that `isPicked`, `copies` and `toggle` take. "image" is the picture resolved with
// the menu's help, while "ownImage" and "baseImage" are the stored fields, empty when absent.
QVariantMap ItemSheetState::group(int i) const {
  if (i < 0 || i >= item_.options.size()) return {};
  const OptionGroup& g = item_.options[i];
  QVariantList values;
  for (const OptionValue& v : g.values)
    values << QVariantMap{{QStringLiteral("text"), v.value},
                          {QStringLiteral("label"), localised(v.value, v.translations, language_, "value")},
                          {QStringLiteral("price"), priceFor(v, eatIn_)},
                          {QStringLiteral("available"), v.available},
                          {QStringLiteral("image"), rules::valueImage(v, context())},
                          {QStringLiteral("baseImage"), v.baseImage.value_or(QString())},
                          {QStringLiteral("ownImage"), v.image.value_or(QString())}};
  return {{QStringLiteral("name"), g.name},
          {QStringLiteral("heading"), localised(g.name, g.translations, language_)},
          {QStringLiteral("required"), g.required},
          {QStringLiteral("single"), g.single()},
          {QStringLiteral("allowsMany"), g.allowsMany},
          {QStringLiteral("values"), values}};
}

bool ItemSheetState::isPicked(int i, int v) const { return s_.picked.value(i).contains(v); }
// The pick itself counts as one copy: a picked value with 2 extras gives 3, and an unpicked one
// without extras gives 0. `value()` reads a missing group or value as empty and adds no entry to
// the maps.
int ItemSheetState::copies(int i, int v) const { return s_.extras.value(i).value(v) + (isPicked(i, v) ? 1 : 0); }

QVariantList ItemSheetState::shownValues(int i) const {
  QVariantList out;
  for (int v : rules::shownValues(item_, s_, i, context())) out << v;
  return out;
}

int ItemSheetState::hiddenDrinks(int i) const { return rules::hiddenDrinks(item_, s_, i, context()); }

bool ItemSheetState::isDrinkQuestion(int i) const {
  return i >= 0 && i < item_.options.size() && rules::isDrinkQuestion(item_.options[i], context());
}

bool ItemSheetState::hasNoneAnswer(int i) const {
  return i >= 0 && i < item_.options.size() && rules::hasNoneAnswer(item_.options[i]);
}

bool ItemSheetState::isCircleRow(int i) const {
  return i >= 0 && i < item_.options.size() && rules::isCircleRow(item_.options[i]);
}

// One picture among the shown values is enough, because the answer sets the height of all the
// panel's tiles. Values left out of a shortened drink question do not count, so the answer can
// change once all drinks are shown.
bool ItemSheetState::hasPictures(int i) const {
  if (i < 0 || i >= item_.options.size()) return false;
  for (int v : rules::shownValues(item_, s_, i, context()))
    if (!rules::valueImage(item_.options[i].values[v], context()).isEmpty()) return true;
  return false;
}

bool ItemSheetState::isPriced(int i) const {
  return rules::panelPriced(item_, i, rules::shownValues(item_, s_, i, context()), eatIn_);
}

QStringList ItemSheetState::chosenLabels(int i) const { return rules::chosenLabels(item_, s_, i, language_); }

QString ItemSheetState::noneText(int i) const {
  if (i < 0 || i >= item_.options.size()) return {};
  const OptionGroup& g = item_.options[i];
  // The comparison is with the stored label, exact in case, before any translation. Such a label
  // takes the screen's common text in the language; another wording keeps the group's own
  // translation.
  if (g.noneLabel == QLatin1String("None")) return Strings(language_).call(QStringLiteral("none"));
  return localised(g.noneLabel, g.translations, language_, "noneLabel");
}

QString ItemSheetState::allowance(int i) const {
  if (i < 0 || i >= item_.options.size()) return {};
  const Strings strings(language_);
  return allowanceCaption(item_.options[i], currency_, &strings);
}

int ItemSheetState::columns(int setting, double width) const { return rules::gridColumns(setting, width); }

double ItemSheetState::tileWidth(double panelWidth, int columns) const {
  return rules::tileWidth(panelWidth, columns);
}

// Pictures and prices are judged for the panel as a whole, so its tiles share one height even when
// only some of them have either.
double ItemSheetState::tileHeight(int i) const { return rules::tileHeight(hasPictures(i), isPriced(i)); }

double ItemSheetState::fontSize(int i, double w) const {
  if (i < 0 || i >= item_.options.size()) return 10;
  QStringList labels;
  for (int v : rules::shownValues(item_, s_, i, context())) {
    const OptionValue& value = item_.options[i].values[v];
    labels << localised(value.value, value.translations, language_, "value").trimmed();
  }
  const bool pictures = hasPictures(i);
  // With pictures the room for text shrinks as the tile widens: at w = 150 it is 132 - 66 - 22 =
  // 44, at w = 200 only 22. Without pictures it is 62 at every width.
  const double maxHeight = (pictures ? 132 - 0.44 * w : 84) - 22;
  // The application's font too: a language may bring its own.
  const QString key = QString::number(w, 'g', 17) + QChar(0x1f) + QString::number(maxHeight, 'g', 17) + QChar(0x1f) +
                      QFont().key() + QChar(0x1f) + labels.join(QChar(0x1f));
  // The key holds all that the result depends on. Its 17 digits tell any two different widths
  // apart, and the separator keeps the labels "ab", "c" from matching "a", "bc".
  if (const auto kept = fitted_.constFind(key); kept != fitted_.cend()) return *kept;
  // The fraction is cut off, so 18.5 is measured as 18 pixels. The lower bound of 1 is there
  // because Qt accepts only pixel sizes above zero.
  const auto fontAt = [](double size) {
    QFont f;
    // Sizes go to whole pixels, as the tiles' labels take them.
    f.setPixelSize(std::max(1, int(size)));
    f.setWeight(QFont::Bold);
    return f;
  };
  rules::TextMeasure measure;
  measure.wordWidth = [&](const QString& word, double size) {
    return QFontMetricsF(fontAt(size)).horizontalAdvance(word);
  };
  // Wrapping may break inside a word too wide for the line, so the line count alone does not tell
  // that a word failed to fit; `wordWidth` gives that. Height is 1.2 times the font's height per
  // line: two lines of a font 20 high take 48.
  measure.linesAndHeight = [&](const QString& text, double size, double width) {
    QTextLayout layout(text, fontAt(size));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    while (true) {
      // Each line needs its width before the next one is created, since the width decides how much
      // text it takes. An invalid line means the text is used up; an empty label may end with few
      // or no lines.
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      ++lines;
    }
    layout.endLayout();
    return std::pair<int, double>{lines, lines * QFontMetricsF(fontAt(size)).height() * 1.2};
  };
  // The text gets 30 less than the tile's width. A tile of 30 or narrower leaves nothing, and the
  // answer is then 10.
  const double size = rules::fitOneSize(labels, w - 30, maxHeight, measure);
  if (fitted_.size() >= 256) fitted_.clear();  // a sheet asks for a few panels and widths; never grows unbounded
  fitted_.insert(key, size);
  return size;
}

double ItemSheetState::circleDiameter(int index, int count) const { return rules::circleDiameter(index, count); }

bool ItemSheetState::mealChosen(int mealGroup) const { return rules::mealChosen(item_, s_, mealGroup); }

// The first value of a meal group is the one that stands for taking the meal, so its price is the
// upgrade's. An index outside the list or a group without values gives 0.
double ItemSheetState::mealPrice(int mealGroup) const {
  if (mealGroup < 0 || mealGroup >= item_.options.size() || item_.options[mealGroup].values.isEmpty()) return 0;
  return priceFor(item_.options[mealGroup].values[0], eatIn_);
}

// The max value follows the filling chosen so far, so this price and `maxWhat()` can change after
// a pick in another group.
double ItemSheetState::maxPrice() const {
  const int g = sizeGroup();
  const int v = maxValue();
  if (g < 0 || v < 0) return 0;
  return priceFor(item_.options[g].values[v], eatIn_);
}

QString ItemSheetState::maxWhat() const {
  const int g = sizeGroup();
  const int v = maxValue();
  if (g < 0 || v < 0) return {};
  const OptionValue& value = item_.options[g].values[v];
  // Checked before translating, so a blank value gives no text even if a translation exists for
  // it.
  if (value.value.trimmed().isEmpty()) return {};
  return localised(value.value.trimmed(), value.translations, language_, "value").trimmed();
}

QString ItemSheetState::shot(const QStringList& fragments) const {
  return menu_ != nullptr ? menu_->shot(fragments) : QString();
}

// The argument is evaluated first, so the rule has already changed `s_` when `touch()` runs.
// Directly connected bindings are updated before the caller gets the map, which lets it scroll to
// a group's new place. A refused tap also raises the revision.
QVariantMap ItemSheetState::result(const rules::TapResult& r) {
  touch();
  return {{QStringLiteral("changed"), r.changed},
          {QStringLiteral("refusedAt"), r.refusedAt},
          {QStringLiteral("scroll"), scrollName(r.scroll)},
          {QStringLiteral("group"), r.group}};
}

QVariantMap ItemSheetState::toggle(int i, int v) { return result(rules::toggle(item_, s_, i, v)); }
QVariantMap ItemSheetState::noneAnswer(int i) { return result(rules::noneAnswer(item_, s_, i)); }

QVariantMap ItemSheetState::chooseTile(bool meal, bool max, bool answersSize, bool answersMeal) {
  return result(rules::chooseTile(item_, s_, meal, max, answersSize, answersMeal));
}

void ItemSheetState::countMinus(int i, int v) {
  rules::countMinus(s_, i, v);
  touch();
}

void ItemSheetState::reopen(int i) {
  rules::reopen(s_, i);
  touch();
}

void ItemSheetState::quantityDown() {
  rules::quantityDown(s_);
  touch();
}

void ItemSheetState::quantityUp() {
  rules::quantityUp(s_);
  touch();
}

// Lasts until the next `open()`, which replaces `s_` as a whole.
void ItemSheetState::showAll() {
  s_.showAllDrinks = true;
  touch();
}

// The keys are the ones `open()` reads from a line's options, so a basket line built from this
// list can be given back through `setLine()` for changing. Both sides have to keep the same names.
QVariantList ItemSheetState::selections() const {
  QVariantList out;
  for (const auto& o : rules::selections(item_, s_, eatIn_, language_))
    out << QVariantMap{{QStringLiteral("optionName"), o.optionName},
                       {QStringLiteral("value"), o.value},
                       {QStringLiteral("price"), o.price},
                       {QStringLiteral("none"), o.none}};
  return out;
}

}  // namespace tavrin
