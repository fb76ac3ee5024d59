/*
 * Routes named calls between the program and native code through two process-wide tables, one for
 * each direction. Both invoke and deliver end in run, which looks up the channel, calls its
 * handler and turns a missing handler or an exception into an ordinary answer.
 */
#include "core/native_channel.h"

#include <QHash>
#include <exception>

namespace tavrin {

namespace {

using HandlerTable = QHash<QString, ChannelHandler>;

// Calls from the program to native code, by channel.
HandlerTable& handlers() {
  // Built on first use, so a handler can be installed even during static initialisation.
  static HandlerTable h;
  return h;
}

// Calls from native code to the program, by channel.
HandlerTable& incomingHandlers() {
  static HandlerTable h;
  return h;
}

MethodResult run(const HandlerTable& table, const QString& channel, const QString& method, const QVariant& argument) {
  auto it = table.constFind(channel);
  // An entry that holds an empty function is answered like an absent one; calling it would throw.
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

MethodResult NativeChannel::invoke(const QString& method, const QVariant& argument) const {
  return run(handlers(), name_, method, argument);
}

// Installing a handler under a name already in the table replaces the earlier one.
void NativeChannel::setHandler(const QString& name, ChannelHandler handler) { handlers().insert(name, std::move(handler)); }
void NativeChannel::clearHandler(const QString& name) { handlers().remove(name); }
bool NativeChannel::hasHandler(const QString& name) { return handlers().contains(name); }

void NativeChannel::setIncomingHandler(const QString& channel, ChannelHandler handler) {
  incomingHandlers().insert(channel, std::move(handler));
}

MethodResult NativeChannel::deliver(const QString& channel, const QString& method, const QVariant& argument) {
  return run(incomingHandlers(), channel, method, argument);
}

}  // namespace tavrin
