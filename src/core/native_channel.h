#pragma once
// Named method channels to native code ("tavrin/raw_printer", "tavrin/printer", "starxpand", ...).
//
// A call carries a method name and one argument value; the answer is a success value, an error (code, message,
// details) or "not implemented". A channel without an installed handler answers MissingHandler, so every caller
// runs its fallback. Handlers are installed by whoever serves the channel (the runner, a test).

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

  // Runs the handler on the calling (UI) thread. A handler that throws answers an error "exception".
  MethodResult invoke(const QString& method, const QVariant& argument = {}) const;

  static void setHandler(const QString& name, ChannelHandler handler);
  static void clearHandler(const QString& name);
  static bool hasHandler(const QString& name);

 private:
  QString name_;
};

}  // namespace tavrin
