/*
 * Looks up a channel's handler by name, runs it on the spot and turns whatever happens into a
 * `MethodResult`. Calls out to native code and calls in from it use two separate tables but share
 * one path, `run`, so both directions answer alike.
 */
#include "core/platform/native_channel.h"

#include <exception>

namespace tavrin {

namespace {

MethodResult run(const QHash<QString, ChannelHandler>& table, const QString& channel, const QString& method,
                 const QVariant& argument) {
  auto it = table.constFind(channel);
  // An empty function stored under the name answers just like a name with no entry; calling it
  // would throw instead.
  if (it == table.constEnd() || !*it) return MethodResult::missingHandler();
  ChannelHandler handler = *it;  // a copy, so a handler may replace itself while it runs
  try {
    return handler(method, argument);
  } catch (const std::exception& e) {
    return MethodResult::error(QStringLiteral("exception"), QString::fromUtf8(e.what()));
  } catch (...) {
    return MethodResult::error(QStringLiteral("exception"), QStringLiteral("unknown error"));
  }
}

}  // namespace

MethodResult NativeChannels::invoke(const QString& channel, const QString& method, const QVariant& argument) const {
  return run(handlers_, channel, method, argument);
}

void NativeChannels::setHandler(const QString& channel, ChannelHandler handler) {
  handlers_.insert(channel, std::move(handler));
}
void NativeChannels::clearHandler(const QString& channel) { handlers_.remove(channel); }
bool NativeChannels::hasHandler(const QString& channel) const { return handlers_.contains(channel); }

void NativeChannels::setIncomingHandler(const QString& channel, ChannelHandler handler) {
  // Kept apart from `handlers_`, so one channel name can have a handler in each direction.
  incoming_.insert(channel, std::move(handler));
}

MethodResult NativeChannels::deliver(const QString& channel, const QString& method, const QVariant& argument) const {
  return run(incoming_, channel, method, argument);
}

}  // namespace tavrin
