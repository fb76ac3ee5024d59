#pragma once
// The kiosk item sheet's rules as plain functions over the item and the sheet's fields: what the sheet starts with
// (a new line or a line being changed), which questions it shows and in what order, when the choice is complete
// and what it lacks, what a tap on a value, a none answer, a count's minus or a meal or size tile changes, the
// progress, the chosen options as the basket takes them and the unit price; and the panels' own rules: the values a
// panel shows, the shortened drink question, the grid's columns and tile sizes, the value pictures, the summary
// card's labels, the fitted font size.

#include "core/domain/menu.h"
#include "roles/kiosk/rules/basket.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tavrin::kiosk_screens {

// The sheet's fields, fresh on every opening.
struct SheetState {
  int qty = 1;
  QMap<int, QList<int>> picked;      // group index → value indexes in the order picked
  QMap<int, QMap<int, int>> extras;  // group index → value index → extra copies (1 … 9)
  QList<int> extrasOrder;            // the groups of `extras` in the order their first count was made
  QSet<int> collapsed;
  QSet<int> touched;
  QSet<int> declined;
  bool sizeAnswered = false;
  bool mealAnswered = false;
  bool showAllDrinks = false;
};

inline constexpr int kMaxExtraCopies = 9;

// --- opening -----------------------------------------------------------------------------------------------------

// A new line: the groups' defaults (every value of a `defaultAll` group; the value named by `defaultValue`), less
// the defaults of groups not asked (a meal drink while the meal question has no answer).
SheetState openNew(const MenuItem& item);
// A line being changed: its quantity, its options matched back onto values (name and value first, value alone
// second), every group touched, optional groups with nothing picked declined, both tile questions answered.
SheetState openLine(const MenuItem& item, int quantity, const QList<kiosk::SelectedOption>& options);

// --- classes of groups -------------------------------------------------------------------------------------------

bool handledByTiles(const OptionGroup& g);
bool hasSizeRow(const MenuItem& item);
bool hasMealRow(const MenuItem& item);
// The first meal group has its first value picked; true without a meal group.
bool mealTaken(const MenuItem& item, const SheetState& s);
bool hidden(const MenuItem& item, const SheetState& s, int i);
bool mustChoose(const OptionGroup& g);
bool answerable(const OptionGroup& g);
bool answered(const SheetState& s, int i);
// The groups that are not hidden, in menu order.
QList<int> asked(const MenuItem& item, const SheetState& s);
bool awaitingTiles(const MenuItem& item, const SheetState& s);
bool beforeTilesDone(const MenuItem& item, const SheetState& s);

// --- walk, completeness, progress --------------------------------------------------------------------------------

// How many leading groups may show (`revealedCount` over the groups).
int revealed(const MenuItem& item, const SheetState& s);
// The first group that keeps the choice incomplete; -1 when none does.
int blocking(const MenuItem& item, const SheetState& s);
bool valid(const MenuItem& item, const SheetState& s);
// The first asked group still to answer; -1 when none is.
int firstUnanswered(const MenuItem& item, const SheetState& s);
// The 1-based position of the first unanswered group among the asked ones; their number when none is left.
int step(const MenuItem& item, const SheetState& s);

// What the add button lacks, in the order it asks for them.
enum class Missing { nothing, size, meal, group, required };
struct MissingWhat {
  Missing what = Missing::nothing;
  int group = -1;  // the blocking group for `Missing::group`
};
MissingWhat missing(const MenuItem& item, const SheetState& s);

// --- the page ----------------------------------------------------------------------------------------------------

enum class SectionKind { open, card, tiles };
struct Section {
  SectionKind kind = SectionKind::open;
  int group = -1;  // for tiles: the meal group, or -1 for the size question alone
  bool operator==(const Section&) const = default;
};
// Top to bottom under the item block: the revealed must-choose groups, the tiles, the meal drinks while the meal
// is taken, the other revealed groups (summary cards first).
QList<Section> sections(const MenuItem& item, const SheetState& s);

// --- taps --------------------------------------------------------------------------------------------------------

// Where the sheet scrolls after a tap.
enum class Scroll { none, sizeRow, mealRow, group };
struct TapResult {
  bool changed = false;
  int refusedAt = 0;  // a pick refused at this maximum (the "up to n" notice); 0 when none was
  Scroll scroll = Scroll::none;
  int group = -1;  // for Scroll::group
};
TapResult toggle(const MenuItem& item, SheetState& s, int i, int v);
TapResult noneAnswer(const MenuItem& item, SheetState& s, int i);
// Stores the count + delta capped at 9; a count reaching 0 or less goes.
void bump(SheetState& s, int i, int v, int delta);
// The minus on a counted picture: unpicks a value without copies, else takes one copy away.
void countMinus(SheetState& s, int i, int v);
// Tapping a summary card.
void reopen(SheetState& s, int i);
void quantityDown(SheetState& s);
void quantityUp(SheetState& s);

// --- chosen options and price ------------------------------------------------------------------------------------

// "No " and the group's name when its none label is "None", else the none label as stored.
QString refusalLabel(const OptionGroup& g);
// The priced picks, the counted copies (labels in `language`), then the none answers of declined groups.
QList<kiosk::SelectedOption> selections(const MenuItem& item, const SheetState& s, bool eatIn,
                                        const QString& language);
double unitPrice(const MenuItem& item, const SheetState& s, bool eatIn, const QString& language);

// --- meal and size tiles -----------------------------------------------------------------------------------------

// The first size group with a value; -1 when none.
int sizeGroupOf(const MenuItem& item);
// The index of the size group's value that suits the filling chosen so far.
int maxValueIndex(const MenuItem& item, const SheetState& s, int sizeGroup);
// A tap on a tile: `meal` and `max` are the answers after it (the tile passes on the other question's).
TapResult chooseTile(const MenuItem& item, SheetState& s, bool meal, bool max, bool answersSize, bool answersMeal);
bool mealChosen(const MenuItem& item, const SheetState& s, int mealGroup);
bool maxChosen(const MenuItem& item, const SheetState& s);

// --- panels ------------------------------------------------------------------------------------------------------

// What the panels read of the kiosk's menu.
struct MenuContext {
  QStringList popularNames;  // trimmed, lower-cased names of meal-featured items
  QStringList drinkNames;    // trimmed, lower-cased names of the items of meal-drink categories
  // (trimmed lower-cased name, picture) of the items that have a picture, menu order
  QList<std::pair<QString, QString>> pictures;
};
MenuContext menuContext(const QList<MenuItem>& items, const QList<Category>& categories);

// A group named like a size ("size" anywhere, any case) with 2 or more values: a row of circles.
bool isCircleRow(const OptionGroup& g);
bool isDrinkQuestion(const OptionGroup& g, const MenuContext& menu);
bool showable(const OptionValue& v);
QList<int> shownValues(const MenuItem& item, const SheetState& s, int i, const MenuContext& menu);
// Values showable but left out of a shortened drink question; 0 when it is not shortened.
int hiddenDrinks(const MenuItem& item, const SheetState& s, int i, const MenuContext& menu);
// Not single, 2 or more values, and required or `defaultAll`.
bool hasNoneAnswer(const OptionGroup& g);
// `setting` when 1 or more; else by the panel's width: 5, 4, 3 or 2.
int gridColumns(int setting, double width);
double tileWidth(double panelWidth, int columns);
double tileHeight(bool pictures, bool priced);
bool panelPriced(const MenuItem& item, int i, const QList<int>& shown, bool eatIn);
QString valueImage(const OptionValue& v, const MenuContext& menu);
// The labels of a summary card: picked values in pick order, "no salad" and "no sauce" left out.
QStringList chosenLabels(const MenuItem& item, const SheetState& s, int i, const QString& language);
// The circle's diameter for the value at `index` of `count`: 96 … 140.
double circleDiameter(int index, int count);

// Lines `text` needs at `size` laid out in `width`, and the width of one word on a line; given by the screen.
struct TextMeasure {
  std::function<double(const QString& word, double size)> wordWidth;
  std::function<std::pair<int, double>(const QString& text, double size, double width)> linesAndHeight;
};
// 19, 18.5 … 10.5, the first at which every label fits; 10 when none does or maxWidth is 0 or less.
double fitOneSize(const QStringList& labels, double maxWidth, double maxHeight, const TextMeasure& measure);

}  // namespace tavrin::kiosk_screens
