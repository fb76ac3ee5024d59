#pragma once
// One instance per user session. The first instance listens on a local socket named after the user; a second
// start connects to it, asks it to come to the front and ends.

#include <QObject>
#include <QString>

class QLocalServer;

namespace tavrin::runner {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(QString key, QObject* parent = nullptr);
  ~SingleInstance() override;

  // The per-session key ("Tavrin.SingleInstance" and the user's name).
  static QString sessionKey();

  // True when another instance answered and was asked to come to the front.
  bool raiseOther(int timeoutMs = 1000);
  // Starts listening; false when the name cannot be taken.
  bool listen();

 Q_SIGNALS:
  void raiseRequested();

 private:
  QString key_;
  QLocalServer* server_ = nullptr;
};

}  // namespace tavrin::runner
