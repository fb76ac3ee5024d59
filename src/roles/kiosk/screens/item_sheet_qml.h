#pragma once
// The item sheet's fields for QML (`ItemSheetState`): it takes the item and, when a basket line is being changed,
// that line, both as the kiosk gives them to screens (the item as its menu map; the line as {key, quantity,
// options: [{optionName, value, price, none}]}), the kiosk's dine mode and language, and what it needs of the whole
// menu (`menu`, a `KioskSheetMenu` that outlives the sheet, so that opening a sheet reads only its own item). It
// starts afresh whenever the item or the line is set. Every rule is in `item_sheet.h`; the screens read the answers
// through the calls below and redraw on `revision`.

#include "core/domain/menu.h"
#include "roles/kiosk/screens/item_sheet.h"
#include "roles/kiosk/screens/kiosk_sheet_menu.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class ItemSheetState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariant item READ item WRITE setItem NOTIFY itemChanged)
  Q_PROPERTY(QVariant line READ line WRITE setLine NOTIFY lineChanged)
  Q_PROPERTY(bool eatIn READ eatIn WRITE setEatIn NOTIFY revisionChanged)
  Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY revisionChanged)
  Q_PROPERTY(QString currency READ currency WRITE setCurrency NOTIFY revisionChanged)
  Q_PROPERTY(tavrin::KioskSheetMenu* menu READ menu WRITE setMenu NOTIFY revisionChanged)
  Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

  // The item.
  Q_PROPERTY(QString itemName READ itemName NOTIFY revisionChanged)
  Q_PROPERTY(QString description READ description NOTIFY revisionChanged)
  Q_PROPERTY(QString picture READ picture NOTIFY revisionChanged)
  Q_PROPERTY(QString pictureBackground READ pictureBackground NOTIFY revisionChanged)
  Q_PROPERTY(double basePrice READ basePrice NOTIFY revisionChanged)
  Q_PROPERTY(double wasPrice READ wasPrice NOTIFY revisionChanged)
  Q_PROPERTY(QString energy READ energy NOTIFY revisionChanged)
  Q_PROPERTY(int groupCount READ groupCount NOTIFY revisionChanged)

  // The walk.
  Q_PROPERTY(int qty READ qty NOTIFY revisionChanged)
  Q_PROPERTY(bool valid READ valid NOTIFY revisionChanged)
  Q_PROPERTY(int askedCount READ askedCount NOTIFY revisionChanged)
  Q_PROPERTY(int step READ step NOTIFY revisionChanged)
  Q_PROPERTY(QString missing READ missing NOTIFY revisionChanged)
  Q_PROPERTY(int missingGroup READ missingGroup NOTIFY revisionChanged)
  Q_PROPERTY(double unit READ unit NOTIFY revisionChanged)
  // Changes only when the page's order of questions does, so that the screen keeps its panels otherwise.
  Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
  Q_PROPERTY(bool showAllDrinks READ showAllDrinks NOTIFY revisionChanged)

  // The tiles.
  Q_PROPERTY(int sizeGroup READ sizeGroup NOTIFY revisionChanged)
  Q_PROPERTY(int maxValue READ maxValue NOTIFY revisionChanged)
  Q_PROPERTY(bool hasMealRow READ hasMealRow NOTIFY revisionChanged)
  Q_PROPERTY(bool sizeAnswered READ sizeAnswered NOTIFY revisionChanged)
  Q_PROPERTY(bool mealAnswered READ mealAnswered NOTIFY revisionChanged)
  Q_PROPERTY(bool maxChosen READ maxChosen NOTIFY revisionChanged)

 public:
  explicit ItemSheetState(QObject* parent = nullptr);

  QVariant item() const { return itemMap_; }
  void setItem(const QVariant& item);
  QVariant line() const { return lineMap_; }
  void setLine(const QVariant& line);
  bool eatIn() const { return eatIn_; }
  void setEatIn(bool eatIn);
  QString language() const { return language_; }
  void setLanguage(const QString& language);
  QString currency() const { return currency_; }
  void setCurrency(const QString& currency);
  KioskSheetMenu* menu() const { return menu_.data(); }
  void setMenu(KioskSheetMenu* menu);
  int revision() const { return revision_; }

  QString itemName() const;
  QString description() const;
  QString picture() const;
  QString pictureBackground() const;
  double basePrice() const;
  double wasPrice() const;
  QString energy() const;
  int groupCount() const { return int(item_.options.size()); }

  int qty() const { return s_.qty; }
  bool valid() const;
  int askedCount() const;
  int step() const;
  QString missing() const;
  int missingGroup() const;
  double unit() const;
  QVariantList sections() const { return sections_; }
  bool showAllDrinks() const { return s_.showAllDrinks; }

  int sizeGroup() const;
  int maxValue() const;
  bool hasMealRow() const;
  bool sizeAnswered() const { return s_.sizeAnswered; }
  bool mealAnswered() const { return s_.mealAnswered; }
  bool maxChosen() const;

  // One group, by its index: {name, heading, required, single, allowsMany, defaultAll, values: [{text, label,
  // price, available, image, baseImage}]}; an empty map outside the list.
  Q_INVOKABLE QVariantMap group(int i) const;
  Q_INVOKABLE bool isPicked(int i, int v) const;
  Q_INVOKABLE int copies(int i, int v) const;
  Q_INVOKABLE bool isCollapsed(int i) const { return s_.collapsed.contains(i); }
  Q_INVOKABLE bool isDeclined(int i) const { return s_.declined.contains(i); }
  Q_INVOKABLE QVariantList shownValues(int i) const;
  Q_INVOKABLE int hiddenDrinks(int i) const;
  Q_INVOKABLE bool isDrinkQuestion(int i) const;
  Q_INVOKABLE bool hasNoneAnswer(int i) const;
  Q_INVOKABLE bool isCircleRow(int i) const;
  Q_INVOKABLE bool hasPictures(int i) const;
  Q_INVOKABLE bool isPriced(int i) const;
  Q_INVOKABLE QStringList chosenLabels(int i) const;
  // The none answer's label: the "none" text for "None", else the group's own in the language.
  Q_INVOKABLE QString noneText(int i) const;
  Q_INVOKABLE QString allowance(int i) const;
  Q_INVOKABLE int columns(int setting, double width) const;
  Q_INVOKABLE double tileWidth(double panelWidth, int columns) const;
  Q_INVOKABLE double tileHeight(int i) const;
  // One font size for every tile of the panel of `i` at tile width `w`; kept for the same labels and width, as
  // every change of the sheet asks it again of every panel.
  Q_INVOKABLE double fontSize(int i, double w) const;
  Q_INVOKABLE double circleDiameter(int index, int count) const;
  Q_INVOKABLE bool mealChosen(int mealGroup) const;
  // The meal upgrade's price, the max value's price, for the dine mode.
  Q_INVOKABLE double mealPrice(int mealGroup) const;
  Q_INVOKABLE double maxPrice() const;
  // The max value's text in the language; "" when it has none.
  Q_INVOKABLE QString maxWhat() const;
  // The first item's picture whose lower-cased name contains one of `fragments`, in order; "" when none.
  Q_INVOKABLE QString shot(const QStringList& fragments) const;

  // Taps; each gives {changed, refusedAt, scroll: "" | "size" | "meal" | "group", group}.
  Q_INVOKABLE QVariantMap toggle(int i, int v);
  Q_INVOKABLE QVariantMap noneAnswer(int i);
  Q_INVOKABLE QVariantMap chooseTile(bool meal, bool max, bool answersSize, bool answersMeal);
  Q_INVOKABLE void countMinus(int i, int v);
  Q_INVOKABLE void reopen(int i);
  Q_INVOKABLE void quantityDown();
  Q_INVOKABLE void quantityUp();
  Q_INVOKABLE void showAll();
  // The first unanswered asked group, -1 when none is.
  Q_INVOKABLE int firstUnanswered() const;
  // The chosen options as the basket takes them: [{optionName, value, price, none}].
  Q_INVOKABLE QVariantList selections() const;

 Q_SIGNALS:
  void itemChanged();
  void lineChanged();
  void revisionChanged();
  void sectionsChanged();

 private:
  void open();
  void touch();
  QVariantMap result(const kiosk_screens::TapResult& r);

  QVariant itemMap_;
  QVariant lineMap_;
  MenuItem item_;
  bool eatIn_ = true;
  QString language_ = QStringLiteral("en");
  QString currency_ = QStringLiteral("GBP");
  // The whole menu's digest; an empty one without a menu.
  const kiosk_screens::MenuContext& context() const;
  QPointer<KioskSheetMenu> menu_;
  QMetaObject::Connection menuChanged_;
  QVariantList sections_;
  kiosk_screens::SheetState s_;
  int revision_ = 0;
  // `fontSize`'s answers by the labels, the width and the height they had to fit.
  mutable QHash<QString, double> fitted_;
};

}  // namespace tavrin
