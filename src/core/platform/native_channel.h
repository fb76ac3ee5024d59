#pragma once
// Named method channels to native code ("tavrin/raw_printer", "tavrin/printer", "starxpand", ...).
//
// A call carries a method name and one argument value; the answer is a success value, an error (code, message,
// details) or "not implemented". A channel without a handler answers MissingHandler, so every caller runs its
// fallback. `NativeChannels` is the registry of one process: whoever serves a channel (the runner, a test)
// installs its handler there, and every client is handed the registry.
//
// Calls also go the other way: the native side delivers them (`deliver`) to the incoming handler that the
// program's client of the channel installed (`setIncomingHandler`), with the same kind of answer.

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>

namespace tavrin {

struct MethodResult {
  enum class Kind { Success, Error, NotImplemented, MissingHandler };
  Kind kind = Kind::MissingHandler;
  QVariant value;
  QString code;
  QString message;
  QVariant details;

  static MethodResult success(QVariant v = {}) { return {Kind::Success, std::move(v), {}, {}, {}}; }
  static MethodResult error(QString code, QString message, QVariant details = {}) {
    return {Kind::Error, {}, std::move(code), std::move(message), std::move(details)};
  }
  static MethodResult notImplemented() { return {Kind::NotImplemented, {}, {}, {}, {}}; }
  static MethodResult missingHandler() { return {}; }
  bool isSuccess() const { return kind == Kind::Success; }
};

using ChannelHandler = std::function<MethodResult(const QString& method, const QVariant& argument)>;

class NativeChannels {
 public:
  // Runs the channel's handler on the calling (UI) thread. A handler that throws answers an error "exception" (with
  // the message "unknown error" for anything that is not a standard exception).
  MethodResult invoke(const QString& channel, const QString& method, const QVariant& argument = {}) const;

  void setHandler(const QString& channel, ChannelHandler handler);
  void clearHandler(const QString& channel);
  bool hasHandler(const QString& channel) const;

  // Calls from native code to the program: runs the channel's incoming handler and answers as `invoke` does.
  void setIncomingHandler(const QString& channel, ChannelHandler handler);
  MethodResult deliver(const QString& channel, const QString& method, const QVariant& argument = {}) const;

 private:
  QHash<QString, ChannelHandler> handlers_;
  QHash<QString, ChannelHandler> incoming_;
};

// One channel of a registry, as its clients hold it.
class NativeChannel {
 public:
  NativeChannel(const NativeChannels& registry, QString name) : registry_(&registry), name_(std::move(name)) {}
  const QString& name() const { return name_; }
  MethodResult invoke(const QString& method, const QVariant& argument = {}) const {
    return registry_->invoke(name_, method, argument);
  }

 private:
  const NativeChannels* registry_;
  QString name_;
};

}  // namespace tavrin
