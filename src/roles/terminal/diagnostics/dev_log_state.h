#pragma once
// The diagnostics log screen as state (QML: `DevLogState` under `DevLogScreen`): the device log live as a list
// filtered by channel and search text (`lines`, newest first) with its counter, the pause flag, "Copy all" and
// "Clear", the hub bar (whether the shop hub runs here and the devices attached to it) and the open-tables block
// of the till's table store. It writes nothing but the log's own clearing.
//
// In QML the screen names the till's diagnostics (`till`); tests attach the services directly.

#include "roles/terminal/diagnostics/till_diagnostics.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class DevLogModel;

class DevLogState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* till READ till WRITE setTill NOTIFY attached)
  Q_PROPERTY(bool ready READ ready NOTIFY attached)
  Q_PROPERTY(QObject* lines READ lines NOTIFY attached)
  Q_PROPERTY(QString title READ title NOTIFY attached)
  Q_PROPERTY(QVariantList chips READ chips CONSTANT)
  Q_PROPERTY(QString channel READ channel WRITE setChannel NOTIFY filterChanged)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY filterChanged)
  Q_PROPERTY(bool live READ live NOTIFY liveChanged)
  Q_PROPERTY(int shown READ shown NOTIFY countsChanged)
  Q_PROPERTY(int total READ total NOTIFY countsChanged)
  Q_PROPERTY(QString counter READ counter NOTIFY countsChanged)
  Q_PROPERTY(bool hubRunning READ hubRunning NOTIFY hubChanged)
  Q_PROPERTY(QString hubText READ hubText NOTIFY hubChanged)
  Q_PROPERTY(QVariantList peers READ peers NOTIFY hubChanged)
  Q_PROPERTY(QVariantList tabLines READ tabLines NOTIFY tablesChanged)

 public:
  explicit DevLogState(QObject* parent = nullptr);
  ~DevLogState() override;

  QObject* till() const;
  void setTill(QObject* till);
  void attach(TillDiagnostics& till);
  bool ready() const { return model_ != nullptr; }

  DevLogModel* model() const { return model_; }
  QObject* lines() const;
  // "Diagnostics · " and the device's name, as it is when the screen is drawn.
  QString title() const;
  // The eight chips: {channel, label, icon}.
  static QVariantList chips();
  QString channel() const;
  void setChannel(const QString& channel);
  QString query() const;
  void setQuery(const QString& query);
  bool live() const { return live_; }
  int shown() const;
  int total() const;
  QString counter() const;
  bool hubRunning() const;
  QString hubText() const;
  // Each attached device: {name, detail}.
  const QVariantList& peers() const { return peers_; }
  // Each line of the open-tables block: {text, order}.
  const QVariantList& tabLines() const { return tabLines_; }

  // The pause button: flips `live` (nothing else reads it).
  Q_INVOKABLE void flipLive();
  // Puts the log's own text on the clipboard and says "Log copied."; answers the text copied.
  Q_INVOKABLE QString copyAll();
  // Empties the log at once.
  Q_INVOKABLE void clear();

 Q_SIGNALS:
  void attached();
  void filterChanged();
  void liveChanged();
  void countsChanged();
  void hubChanged();
  void tablesChanged();
  void notice(const QString& text, int ms);

 private:
  void readHub();
  void readTables();

  QPointer<TillDiagnostics> till_;
  DevLogModel* model_ = nullptr;
  bool live_ = true;
  bool hubRunning_ = false;
  QVariantList peers_;
  QVariantList tabLines_;
};

}  // namespace tavrin
