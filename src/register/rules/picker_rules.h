#pragma once
// The option picker's choices for one ticket line, as a plain value: how it starts (a new line from the item's
// defaults, an edited line from its selections), every tap and hold on a value, the none and all answers, the
// ingredients left off and the allergies, when DONE is allowed, and the finished line with its priced picks, the
// further copies of a value, and the "All …" and "No …" summaries. Also what the picker's layout works out from it:
// the sections, the rail's summaries and marks, the fit test and the tiles' scale.

#include "core/domain/menu.h"
#include "core/domain/option_pricing.h"
#include "tables/domain/pos_line.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace tavrin::reg {

// A value counts at most this many times in a group that allows many.
inline constexpr int kMaxCopies = 9;

struct PickerInputs {
  MenuItem item;
  int seat = 0;
  bool eatIn = true;
  QStringList flagged{};       // ingredients the order's allergies hit, struck off from the start
  QStringList orderAllergies{};  // the whole order's allergies at opening
  std::optional<PosLine> line{};  // the line being edited
};

class PickerModel {
 public:
  explicit PickerModel(PickerInputs inputs);

  const MenuItem& item() const { return in_.item; }
  bool editing() const { return in_.line.has_value(); }

  // --- what the layout asks ----------------------------------------------------------------------------------------
  bool mealTaken() const;
  bool askable(int group) const;
  bool valid() const;
  int countOf(int group, int value) const;
  bool picked(int group, int value) const { return picks_.value(group).contains(value); }
  int pickCount(int group) const { return int(picks_.value(group).size()); }
  bool answeredNone(int group) const { return none_.contains(group); }
  bool isExtras(int group) const;
  bool isServe(int group) const;
  bool hasChosenExtra() const;
  // Picked values over all extras groups (copies not counted).
  int extrasPicked() const;
  bool noneOffered(int group) const;
  bool allOffered(int group) const;
  bool allChosen(int group) const;
  // "No <noun>" and "All <noun>".
  QString noneText(int group) const;
  QString allText(int group) const;

  const QStringList& removed() const { return removed_; }
  const QStringList& extras() const { return extras_; }
  const QString& note() const { return note_; }
  const QStringList& orderAllergies() const { return allergy_; }
  const QStringList& lineAllergies() const { return lineAllergy_; }

  // --- taps -----------------------------------------------------------------------------------------------------
  void tap(int group, int value);
  void hold(int group, int value);
  void tapNone(int group);
  void tapAll(int group);
  void tapServe(int group, int value);
  void toggleIngredient(const QString& name);
  void setNote(const QString& note) { note_ = note; }
  // The whole order's allergies after the allergy sheet: the ingredients they hit are struck off (never put back).
  void setOrderAllergies(const QStringList& allergies);
  // This line's own allergies, likewise.
  void setLineAllergies(const QStringList& allergies);

  // --- the finished line ----------------------------------------------------------------------------------------
  PosLine line() const;

  // --- the layout's words ---------------------------------------------------------------------------------------
  // A value tile's label: the value, with " ×<n>" from two copies on.
  QString valueLabel(int group, int value) const;
  // The rail's summary of a group: its none text, its picks, "Choose one" or "None".
  QString tabSummary(int group) const;
  enum class Mark { none, done, missing, count };
  Mark tabMark(int group) const;

  struct Section {
    enum class Kind { plate, group, extras };
    Kind kind = Kind::group;
    int group = -1;
  };
  // The wide layout's sections: the plate (with ingredients), each asked group that is not extras, the extras.
  QList<Section> sections() const;

 private:
  void unpickAll(int group);
  void forgetCount(int group, int value);
  int extraOf(int group, int value) const;
  void setExtra(int group, int value, int count);
  void strike(const QStringList& allergies);

  PickerInputs in_;
  OptionSelection picks_;
  // Groups in the order their first count was made, values likewise.
  QList<std::pair<int, QList<std::pair<int, int>>>> copies_;
  QList<int> none_;
  QStringList removed_;
  QStringList extras_;
  QString note_;
  QStringList allergy_;
  QStringList lineAllergy_;
};

// The plate chip's label: the ingredient without a trailing "(base)" (any case).
QString ingredientLabel(const QString& ingredient);
// A tile's price line: "+<price>" above 0, else "0.00".
QString tilePrice(double price);
// The extras button: "Extras · <n>" or "Add extra".
QString extrasButtonText(int picked);

// The wide layout shows every section at once when the estimate fits in `height` (the region `width` wide).
bool picksFitTogether(const PickerModel& model, double width, double height);
// The tiles' scale for the groups in a region `width` × `height`: 1 down to 0.85 in steps of 0.03.
double tileScale(const MenuItem& item, double width, double height);

}  // namespace tavrin::reg
