/*
 * Wraps a `PickerModel` for QML: taps go in through the invokable methods, change the model and
 * call `bump`, and the screen then reads the groups, sections and ingredients again as freshly
 * built variant maps. The picks live in the model alone; this object adds only view state such as
 * the open flags, the revision and whether the picker has closed. The allergy edits are coroutines
 * that wait for a call supplied by `setAllergyCalls`, and write their answer to the model only
 * while the picker is still open.
 */
#include "register/option_picker_state.h"

#include "core/domain/format.h"
#include "core/texts/captions.h"
#include "register/rules/tap_rules.h"
#include "core/platform/tasks.h"

#include <QVariantMap>

namespace tavrin {

namespace {
const QString kTill = QStringLiteral("till");
}

// `inputs` is passed to the model as an lvalue because `flagged_` is initialised from it
// afterwards; moving it into the model could leave that list empty. The extras start open when the
// line already has one chosen, so the choice is visible at once.
OptionPickerState::OptionPickerState(reg::PickerInputs inputs, QString currency, QObject* parent)
    : QObject(parent), model_(inputs), currency_(std::move(currency)), flagged_(inputs.flagged) {
  extrasOpen_ = model_.hasChosenExtra();
}

// Until this is called both functions are empty and the allergy buttons do nothing. The log is not
// owned: `log_` is a QPointer and becomes null if the log is destroyed first.
void OptionPickerState::setAllergyCalls(OrderAllergies order, LineAllergies line, DevLog* log) {
  orderCall_ = std::move(order);
  lineCall_ = std::move(line);
  log_ = log;
}

// Raises the counter before the signal, so a handler that reads `revision` sees the new value. One
// `changed` notifies every property bound to it, which makes QML rebuild the lists as well.
void OptionPickerState::bump() {
  ++revision_;
  Q_EMIT changed();
}

// Emits its own signal instead of calling `bump`, so editing the note does not rebuild the groups
// and tiles or raise the revision. The equality test ends the loop when a text field is bound both
// ways.
void OptionPickerState::setNote(const QString& note) {
  if (note == model_.note()) return;
  model_.setNote(note);
  Q_EMIT noteChanged();
}

void OptionPickerState::setNoteOpen(bool open) {
  if (open == noteOpen_) return;
  noteOpen_ = open;
  bump();
}

void OptionPickerState::setExtrasOpen(bool open) {
  if (open == extrasOpen_) return;
  extrasOpen_ = open;
  bump();
}

// Uses the same `isExtras` test as `groupsWhere(true)`, so it is true exactly when `extrasGroups`
// has something to show.
bool OptionPickerState::hasExtras() const {
  for (int g = 0; g < int(model_.item().options.size()); ++g)
    if (model_.isExtras(g)) return true;
  return false;
}

// Ingredients are identified by name, here and in `toggleIngredient`; `label` is for display only
// and must not be sent back as the key.
QVariantList OptionPickerState::ingredients() const {
  QVariantList out;
  for (const QString& name : model_.item().ingredients)
    out.append(QVariantMap{{QStringLiteral("name"), name},
                           {QStringLiteral("label"), reg::ingredientLabel(name)},
                           {QStringLiteral("leftOff"), model_.removed().contains(name)}});
  return out;
}

// Builds one group with its tiles in drawing order: none, all, then the values. `g` must be a
// valid index into the item's options, as it is not checked here. The none and all tiles carry the
// value -1, which is no index into the group's values, so `kind` has to be looked at before
// `value` is used.
QVariantMap OptionPickerState::groupMap(int g) const {
  const OptionGroup& group = model_.item().options[g];
  QVariantList tiles;
  const bool serve = model_.isServe(g);
  if (!serve && model_.noneOffered(g))
    tiles.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("none")}, {QStringLiteral("value"), -1},
                             {QStringLiteral("label"), model_.noneText(g)}, {QStringLiteral("price"), 0.0},
                             {QStringLiteral("priceText"), reg::tilePrice(0)}, {QStringLiteral("image"), QString()},
                             {QStringLiteral("icon"), QString()}, {QStringLiteral("chosen"), model_.answeredNone(g)},
                             {QStringLiteral("holds"), false}});
  if (!serve && model_.allOffered(g))
    tiles.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("all")}, {QStringLiteral("value"), -1},
                             {QStringLiteral("label"), model_.allText(g)}, {QStringLiteral("price"), 0.0},
                             {QStringLiteral("priceText"), reg::tilePrice(0)}, {QStringLiteral("image"), QString()},
                             {QStringLiteral("icon"), QString()}, {QStringLiteral("chosen"), model_.allChosen(g)},
                             {QStringLiteral("holds"), false}});
  // A serve group offers every value; the others only those for sale.
  QList<int> shown;
  if (serve) {
    for (int v = 0; v < int(group.values.size()); ++v) shown.append(v);
  } else {
    shown = reg::sellableOf(group);
  }
  // `v` is the index in `group.values`, not the position among the shown tiles. If the middle one
  // of three values is not for sale, the tiles carry 0 and 2, and a tap still reaches the right
  // value.
  for (int v : shown) {
    const OptionValue& value = group.values[v];
    QString label = model_.valueLabel(g, v);
    if (serve && value.price > 0) label += QStringLiteral(" +") + format::decimals2(value.price);
    tiles.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("value")},
                             {QStringLiteral("value"), v},
                             {QStringLiteral("label"), label},
                             {QStringLiteral("price"), value.price},
                             {QStringLiteral("priceText"), reg::tilePrice(value.price)},
                             {QStringLiteral("image"), value.image.value_or(QString())},
                             {QStringLiteral("icon"), value.icon.value_or(QString())},
                             {QStringLiteral("chosen"), model_.picked(g, v)},
                             {QStringLiteral("holds"), group.allowsMany && model_.picked(g, v)}});
  }
  // A required group without picks is missing and reads "0/1"; an optional group with two picks
  // reads "2". The 1 is fixed text and does not follow the group's allowance.
  const int count = model_.pickCount(g);
  QString caption = allowanceCaption(group, currency_);
  if (group.allowsMany) caption += QStringLiteral(" · hold to take one off");
  return QVariantMap{{QStringLiteral("index"), g},
                     {QStringLiteral("name"), group.name},
                     {QStringLiteral("heading"), group.name.toUpper()},
                     {QStringLiteral("serveHeading"), group.required ? group.name + QStringLiteral(" *") : group.name},
                     {QStringLiteral("caption"), caption},
                     {QStringLiteral("required"), group.required},
                     {QStringLiteral("serve"), serve},
                     {QStringLiteral("missing"), group.required && count == 0},
                     {QStringLiteral("countText"),
                      QString::number(count) + (group.required ? QStringLiteral("/1") : QString())},
                     {QStringLiteral("tiles"), tiles}};
}

// Splits the groups in two by `isExtras`. Only the ordinary ones must also be askable; extras are
// listed without that test. The `index` in each map stays the group's place in the item, so with
// group 1 an extra, `groups` can hold the indexes 0 and 2.
QVariantList OptionPickerState::groupsWhere(bool extras) const {
  QVariantList out;
  for (int g = 0; g < int(model_.item().options.size()); ++g) {
    if (model_.isExtras(g) != extras) continue;
    if (!extras && !model_.askable(g)) continue;
    out.append(groupMap(g));
  }
  return out;
}

// Turns the model's sections into maps in the model's order. `count` is set only for a group
// section, whatever its mark, so plate and extras maps have no such key. `s.group` is used as an
// index only in the group case.
QVariantList OptionPickerState::sections() const {
  QVariantList out;
  for (const reg::PickerModel::Section& s : model_.sections()) {
    QVariantMap m;
    m[QStringLiteral("group")] = s.group;
    switch (s.kind) {
      case reg::PickerModel::Section::Kind::plate:
        m[QStringLiteral("kind")] = QStringLiteral("plate");
        m[QStringLiteral("title")] = QStringLiteral("On the plate");
        m[QStringLiteral("summary")] = QStringLiteral("what it comes with");
        m[QStringLiteral("mark")] = QString();
        break;
      case reg::PickerModel::Section::Kind::extras:
        m[QStringLiteral("kind")] = QStringLiteral("extras");
        m[QStringLiteral("title")] = QStringLiteral("Extras");
        m[QStringLiteral("summary")] = QStringLiteral("add more");
        m[QStringLiteral("mark")] = QString();
        break;
      case reg::PickerModel::Section::Kind::group: {
        m[QStringLiteral("kind")] = QStringLiteral("group");
        m[QStringLiteral("title")] = model_.item().options[s.group].name;
        m[QStringLiteral("summary")] = model_.tabSummary(s.group);
        const auto mark = model_.tabMark(s.group);
        m[QStringLiteral("mark")] = mark == reg::PickerModel::Mark::done      ? QStringLiteral("done")
                                    : mark == reg::PickerModel::Mark::missing ? QStringLiteral("missing")
                                    : mark == reg::PickerModel::Mark::count   ? QStringLiteral("count")
                                                                              : QString();
        m[QStringLiteral("count")] = model_.pickCount(s.group);
        break;
      }
    }
    out.append(m);
  }
  return out;
}

// This and the four tap handlers below, like `toggleIngredient`, change the model first and then
// notify, so bindings read the new state. The notification goes out even when the model ends up
// unchanged.
void OptionPickerState::tap(int g, int v) {
  model_.tap(g, v);
  bump();
}
void OptionPickerState::hold(int g, int v) {
  model_.hold(g, v);
  bump();
}
void OptionPickerState::tapNone(int g) {
  model_.tapNone(g);
  bump();
}
void OptionPickerState::tapAll(int g) {
  model_.tapAll(g);
  bump();
}
void OptionPickerState::tapServe(int g, int v) {
  model_.tapServe(g, v);
  bump();
}
void OptionPickerState::toggleIngredient(const QString& name) {
  model_.toggleIngredient(name);
  bump();
}

// Depends on the item and the region, not on the picks, whereas `fitsTogether` is given the whole
// model. Neither has a notify signal, so a QML binding calls them again only when an argument or
// another property it reads, such as `revision`, changes.
double OptionPickerState::scaleFor(double width, double height) const {
  return reg::tileScale(model_.item(), width, height);
}

bool OptionPickerState::fitsTogether(double width, double height) const {
  return reg::picksFitTogether(model_, width, height);
}

// `closed_` is tested twice: before the call so that a closed picker opens no sheet, and after it
// because the picker can close while the coroutine is suspended. An empty answer is passed on to
// the model like any other.
QCoro::Task<> OptionPickerState::editAllergiesNow() {
  if (!orderCall_ || closed_) co_return;
  const QStringList yielded = co_await scope_(orderCall_());
  if (closed_) co_return;
  model_.setOrderAllergies(yielded);
  bump();
}

QCoro::Task<> OptionPickerState::editLineAllergiesNow() {
  if (!lineCall_ || closed_) co_return;
  // The line's call is given the present list, unlike the order's call, which takes none. It is
  // read before the wait, so a change made meanwhile is not in it.
  const QStringList current = model_.lineAllergies();
  const QStringList yielded = co_await scope_(lineCall_(current));
  if (closed_) co_return;
  model_.setLineAllergies(yielded);
  bump();
}

// Lets QML start the edit without waiting for it. Code that must know when the answer has been
// applied awaits `editAllergiesNow` instead.
void OptionPickerState::editAllergies() {
  runDetached(editAllergiesNow(), log_, kTill, QStringLiteral("the allergies of an order from the option picker"));
}

void OptionPickerState::editLineAllergies() {
  runDetached(editLineAllergiesNow(), log_, kTill, QStringLiteral("the allergies of one line"));
}

}  // namespace tavrin
