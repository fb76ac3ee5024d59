#pragma once
// Named method channels to native code ("tavrin/raw_printer", "tavrin/printer", "starxpand", ...).
//
// A call carries a method name and one argument value; the answer is a success value, an error (code, message,
// details) or "not implemented". A channel without an installed handler answers MissingHandler, so every caller
// runs its fallback. Handlers are installed by whoever serves the channel (the runner, a test).
//
// Calls also go the other way: the native side delivers them (`deliver`) to the incoming handler that the
// program's client of the channel installed (`setIncomingHandler`), with the same kind of answer.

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

class NativeChannel {
 public:
  explicit NativeChannel(QString name) : name_(std::move(name)) {}
  const QString& name() const { return name_; }

  // Runs the handler on the calling (UI) thread. A handler that throws answers an error "exception" (with the
  // message "unknown error" for anything that is not a standard exception).
  MethodResult invoke(const QString& method, const QVariant& argument = {}) const;

  static void setHandler(const QString& name, ChannelHandler handler);
  static void clearHandler(const QString& name);
  static bool hasHandler(const QString& name);

  // Calls from native code to the program. `deliver` runs the channel's incoming handler on the calling (UI)
  // thread and answers as `invoke` does: MissingHandler without one, an error "exception" when it throws.
  static void setIncomingHandler(const QString& channel, ChannelHandler handler);
  static MethodResult deliver(const QString& channel, const QString& method, const QVariant& argument = {});

 private:
  QString name_;
};

}  // namespace tavrin
