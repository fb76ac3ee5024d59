#pragma once
// The option picker of one ticket line, for its screen (OptionPicker.qml): the rules of `PickerModel` with what the
// dialog or sheet draws from them (groups with their tiles, the plate's ingredients, the extras, the rail of
// sections with summaries and marks, the note and the allergies). The register makes one for each tap that asks
// and each line edited, shows it through its asks and reads the finished line after DONE or UPDATE.
//
// The two allergy buttons call back into the register, which opens its allergy sheet; an answer that comes after
// the picker closed is dropped.

#include "core/platform/task_scope.h"
#include "register/rules/picker_rules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <qcoro/qcorotask.h>

#include <functional>

namespace tavrin {

class DevLog;

class OptionPickerState : public QObject {
  Q_OBJECT
  Q_PROPERTY(int revision READ revision NOTIFY changed)
  Q_PROPERTY(QString itemName READ itemName CONSTANT)
  Q_PROPERTY(bool editing READ editing CONSTANT)
  Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
  Q_PROPERTY(QString notePosition READ notePosition CONSTANT)
  Q_PROPERTY(bool valid READ valid NOTIFY changed)
  Q_PROPERTY(QString note READ note WRITE setNote NOTIFY noteChanged)
  Q_PROPERTY(bool noteOpen READ noteOpen WRITE setNoteOpen NOTIFY changed)
  Q_PROPERTY(QStringList orderAllergies READ orderAllergies NOTIFY changed)
  Q_PROPERTY(QStringList lineAllergies READ lineAllergies NOTIFY changed)
  Q_PROPERTY(QStringList flagged READ flagged CONSTANT)
  // {name, label, leftOff}
  Q_PROPERTY(QVariantList ingredients READ ingredients NOTIFY changed)
  // Each asked group that is not extras: {index, name, heading, caption, required, serve, missing, countText,
  // tiles: [{kind ("none", "all", "value"), value, label, price, priceText, image, icon, chosen, holds}]}
  Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
  Q_PROPERTY(QVariantList extrasGroups READ extrasGroups NOTIFY changed)
  Q_PROPERTY(bool hasExtras READ hasExtras CONSTANT)
  Q_PROPERTY(bool extrasOpen READ extrasOpen WRITE setExtrasOpen NOTIFY changed)
  Q_PROPERTY(QString extrasText READ extrasText NOTIFY changed)
  Q_PROPERTY(int extrasPicked READ extrasPicked NOTIFY changed)
  // The wide layout's rail: {kind ("plate", "group", "extras"), group, title, summary, mark ("", "done", "missing",
  // "count"), count}
  Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)

 public:
  using OrderAllergies = std::function<QCoro::Task<QStringList>()>;
  using LineAllergies = std::function<QCoro::Task<QStringList>(QStringList)>;

  OptionPickerState(reg::PickerInputs inputs, QString currency, QObject* parent = nullptr);

  void setAllergyCalls(OrderAllergies order, LineAllergies line, DevLog* log);
  const reg::PickerModel& model() const { return model_; }
  // The finished line (DONE / UPDATE).
  PosLine line() const { return model_.line(); }
  // The picker closed: late allergy answers are dropped.
  void close() { closed_ = true; }

  int revision() const { return revision_; }
  QString itemName() const { return model_.item().name; }
  bool editing() const { return model_.editing(); }
  QString confirmText() const { return editing() ? QStringLiteral("UPDATE") : QStringLiteral("DONE"); }
  QString notePosition() const { return model_.item().notePosition; }
  bool valid() const { return model_.valid(); }
  QString note() const { return model_.note(); }
  void setNote(const QString& note);
  bool noteOpen() const { return noteOpen_; }
  void setNoteOpen(bool open);
  QStringList orderAllergies() const { return model_.orderAllergies(); }
  QStringList lineAllergies() const { return model_.lineAllergies(); }
  QStringList flagged() const { return flagged_; }
  QVariantList ingredients() const;
  QVariantList groups() const { return groupsWhere(false); }
  QVariantList extrasGroups() const { return groupsWhere(true); }
  bool hasExtras() const;
  bool extrasOpen() const { return extrasOpen_; }
  void setExtrasOpen(bool open);
  QString extrasText() const { return reg::extrasButtonText(model_.extrasPicked()); }
  int extrasPicked() const { return model_.extrasPicked(); }
  QVariantList sections() const;

  Q_INVOKABLE void tap(int group, int value);
  Q_INVOKABLE void hold(int group, int value);
  Q_INVOKABLE void tapNone(int group);
  Q_INVOKABLE void tapAll(int group);
  Q_INVOKABLE void tapServe(int group, int value);
  Q_INVOKABLE void toggleIngredient(const QString& name);
  Q_INVOKABLE void editAllergies();
  Q_INVOKABLE void editLineAllergies();
  // The tiles' scale for the region that holds the groups, and the wide layout's fit test.
  Q_INVOKABLE double scaleFor(double width, double height) const;
  Q_INVOKABLE bool fitsTogether(double width, double height) const;

  QCoro::Task<> editAllergiesNow();
  QCoro::Task<> editLineAllergiesNow();

 Q_SIGNALS:
  void changed();
  void noteChanged();

 private:
  void bump();
  QVariantList groupsWhere(bool extras) const;
  QVariantMap groupMap(int g) const;

  reg::PickerModel model_;
  QString currency_;
  QStringList flagged_;
  bool noteOpen_ = false;
  bool extrasOpen_ = false;
  bool closed_ = false;
  int revision_ = 0;
  OrderAllergies orderCall_;
  LineAllergies lineCall_;
  QPointer<DevLog> log_;
  TaskScope scope_;
};

}  // namespace tavrin
