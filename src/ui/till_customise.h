#pragma once
// Till customisation: which keys and tabs this till hides, and the order of the keys in each row and of the tabs
// in the rail. The choices belong to the device ("till.hidden", "till.order" in the preferences store); customise
// mode itself is never kept and starts off in every run.
//
// Screens ask which parts to show and in which order (`place`, `arrange`), record what they laid out (`slot`,
// `remember`) and wrap each shown part in a `Customisable`; the customise bar moves, hides and shows the selected
// part. One object for the whole process, made by the application and handed to QML per engine.

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tavrin {

class Preferences;

class TillCustomise : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool editing READ editing NOTIFY changed)
  Q_PROPERTY(QString selectedId READ selectedIdText NOTIFY changed)
  Q_PROPERTY(QString selectedLabel READ selectedLabel NOTIFY changed)
  Q_PROPERTY(QString selectedSlot READ selectedSlotText NOTIFY changed)
  Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
  Q_PROPERTY(bool canHide READ canHide NOTIFY changed)
  Q_PROPERTY(bool selectedHidden READ selectedHidden NOTIFY changed)
  Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
  Q_PROPERTY(bool canMoveBack READ canMoveBack NOTIFY changed)
  Q_PROPERTY(bool canMoveOn READ canMoveOn NOTIFY changed)
  Q_PROPERTY(bool selectedVertical READ selectedVertical NOTIFY changed)
  Q_PROPERTY(bool changedAny READ changedAny NOTIFY changed)
  Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY changed)
  // Bumped on every change, so that bindings that call the invokables below re-run.
  Q_PROPERTY(int revision READ revision NOTIFY changed)

 public:
  static constexpr const char* kHiddenKey = "till.hidden";
  static constexpr const char* kOrderKey = "till.order";

  // Starts `load` at once (the till's tab shell calls it again; only the first call reads). Without preferences
  // nothing is read or kept.
  explicit TillCustomise(Preferences* prefs, QObject* parent = nullptr);
  static TillCustomise* create(QQmlEngine* engine, QJSEngine*);

  // --- reading --------------------------------------------------------------------------------------------------
  bool editing() const { return editing_; }
  Q_INVOKABLE bool visible(const QString& id) const { return editing_ || !hidden_.contains(id); }
  Q_INVOKABLE bool isHidden(const QString& id) const { return hidden_.contains(id); }
  // Fast mode is offered only while its key is hidden.
  Q_INVOKABLE bool inUse() const { return !hidden_.contains(QStringLiteral("sales.fastMode")); }
  // The ids in the slot's saved order.
  Q_INVOKABLE QStringList arrange(const QString& slot, const QStringList& ids) const;
  // The ids to show, in order: arranged, and hidden ones only in customise mode.
  Q_INVOKABLE QStringList place(const QString& slot, const QStringList& ids) const;
  // Records the ids a row laid out, in their order (the slot is then laid out left to right).
  Q_INVOKABLE void slot(const QString& slot, const QStringList& ids);
  // The header's keys: `place("header", ids)`, recorded as laid out.
  Q_INVOKABLE QStringList lay(const QStringList& ids);
  // The tab rail, which lays itself out top to bottom.
  Q_INVOKABLE void remember(const QStringList& ids);

  std::optional<QString> selectedId() const { return selectedId_; }
  QString selectedIdText() const { return selectedId_.value_or(QString()); }
  QString selectedLabel() const { return selectedLabel_; }
  std::optional<QString> selectedSlot() const { return selectedSlot_; }
  QString selectedSlotText() const { return selectedSlot_.value_or(QString()); }
  bool hasSelection() const { return selectedId_.has_value(); }
  bool canHide() const { return canHide_; }
  bool selectedHidden() const { return selectedId_ && hidden_.contains(*selectedId_); }
  int selectedIndex() const;
  bool canMoveBack() const { return selectedIndex() > 0; }
  bool canMoveOn() const;
  bool selectedVertical() const { return selectedSlot_ && vertical_.contains(*selectedSlot_); }
  // Something is hidden or has a saved order.
  bool changedAny() const { return !hidden_.isEmpty() || !order_.isEmpty(); }
  int hiddenCount() const { return int(hidden_.size()); }
  int revision() const { return revision_; }
  QStringList hidden() const;
  QMap<QString, QStringList> order() const { return order_; }
  QStringList shown(const QString& slot) const { return shown_.value(slot); }

  // --- changing ---------------------------------------------------------------------------------------------------
  Q_INVOKABLE void load();
  Q_INVOKABLE void start();
  Q_INVOKABLE void finish();
  // `slot` "" means the part lies outside any slot.
  Q_INVOKABLE void select(const QString& id, const QString& label, const QString& slot, bool canHide = true);
  Q_INVOKABLE void toggle(const QString& id);
  Q_INVOKABLE void moveSelected(int delta);
  Q_INVOKABLE void move(const QString& slot, const QStringList& ids, const QString& id, int delta);
  Q_INVOKABLE void reorder(const QString& slot, const QStringList& ids, int from, int to);
  Q_INVOKABLE void reset();

 Q_SIGNALS:
  void changed();

 private:
  void notify();
  void save();

  Preferences* prefs_;
  QSet<QString> hidden_;
  QMap<QString, QStringList> order_;
  bool editing_ = false;
  bool loaded_ = false;
  QMap<QString, QStringList> shown_;
  QSet<QString> vertical_;
  std::optional<QString> selectedId_;
  QString selectedLabel_;
  std::optional<QString> selectedSlot_;
  bool canHide_ = true;
  int revision_ = 0;
};

}  // namespace tavrin
