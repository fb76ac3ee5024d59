#include "core/native_channel.h"

#include <QHash>
#include <exception>

namespace tavrin {

namespace {
QHash<QString, ChannelHandler>& handlers() {
  static QHash<QString, ChannelHandler> h;
  return h;
}
}  // namespace

MethodResult NativeChannel::invoke(const QString& method, const QVariant& argument) const {
  auto it = handlers().constFind(name_);
  if (it == handlers().constEnd() || !*it) return MethodResult::missingHandler();
  ChannelHandler handler = *it;  // a copy, so a handler may replace itself while it runs
  try {
    return handler(method, argument);
  } catch (const std::exception& e) {
    return MethodResult::error(QStringLiteral("exception"), QString::fromUtf8(e.what()));
  }
}

void NativeChannel::setHandler(const QString& name, ChannelHandler handler) { handlers().insert(name, std::move(handler)); }
void NativeChannel::clearHandler(const QString& name) { handlers().remove(name); }
bool NativeChannel::hasHandler(const QString& name) { return handlers().contains(name); }

}  // namespace tavrin
