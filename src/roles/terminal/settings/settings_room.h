#pragma once
// "The room": where this till reads the day from (changed only by a signed-in manager), how it stands with the
// hub, and the screens the hub reports with the day's orders each took. The order counts are worked out once per
// change of the feed, not per frame.

#include "roles/terminal/settings/settings_section.h"

#include <QHash>
#include <QVariantList>
#include <QVariantMap>

namespace tavrin {

class SettingsRoom : public SettingsSection {
  Q_OBJECT
  Q_PROPERTY(bool managerSignedIn READ managerSignedIn NOTIFY changed)
  Q_PROPERTY(QString feedMode READ feedMode NOTIFY changed)
  Q_PROPERTY(QString lockedLine READ lockedLine NOTIFY changed)
  // {value, title, why}, in the order offered.
  Q_PROPERTY(QVariantList feedChoices READ feedChoices CONSTANT)
  Q_PROPERTY(bool hubSet READ hubSet NOTIFY changed)
  Q_PROPERTY(QString hubAddress READ hubAddress NOTIFY changed)
  // {text, tone}: tone "good", "bad" or "plain".
  Q_PROPERTY(QVariantMap connected READ connected NOTIFY changed)
  Q_PROPERTY(QString standby READ standby NOTIFY changed)
  // {text, tone}, or empty when the row is not shown.
  Q_PROPERTY(QVariantMap sameNetwork READ sameNetwork NOTIFY changed)
  // {name, icon, line, orders}, in the order reported.
  Q_PROPERTY(QVariantList screens READ screens NOTIFY changed)

 public:
  explicit SettingsRoom(SettingsContext& context, QObject* parent = nullptr);

  bool managerSignedIn() const { return ctx_.managerSignedIn(); }
  QString feedMode() const;
  QString lockedLine() const;
  QVariantList feedChoices() const;
  bool hubSet() const;
  QString hubAddress() const;
  QVariantMap connected() const;
  QString standby() const;
  QVariantMap sameNetwork() const;
  QVariantList screens() const { return screens_; }

  Q_INVOKABLE void chooseFeed(const QString& mode);
  Q_INVOKABLE void signIn();
  Q_INVOKABLE void copyHubAddress();

 private:
  void rebuildScreens();

  QVariantList screens_;
};

}  // namespace tavrin
