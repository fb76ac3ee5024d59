/*
 * Turns two spooler requests into calls on the native channel and reduces their replies to plain
 * values. A failed call is logged as a warning with its reason and answered with an empty list or
 * false, so the caller cannot tell it from an empty or negative reply.
 */
#include "printing/raw_printer.h"

#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"

#include <QVariantList>
#include <QVariantMap>

namespace tavrin {

namespace {

// The reason of a failed call, as the log shows it.
QString failureText(const MethodResult& r) {
  switch (r.kind) {
    case MethodResult::Kind::Success: return {};
    case MethodResult::Kind::MissingHandler: return QStringLiteral("no spooler behind the channel");
    case MethodResult::Kind::NotImplemented: return QStringLiteral("the spooler does not know this call");
    case MethodResult::Kind::Error: break;
  }
  // A code and a message read as "code: message"; when one of them is empty, the other stands
  // alone.
  if (r.message.isEmpty()) return r.code;
  return r.code.isEmpty() ? r.message : r.code + QStringLiteral(": ") + r.message;
}

}  // namespace

QCoro::Task<QStringList> RawPrinter::list() const {
  const MethodResult answer = channels_.invoke(QString::fromLatin1(kChannel), QStringLiteral("list"));
  QStringList names;
  if (!answer.isSuccess()) {
    log_.add(QStringLiteral("print"), QStringLiteral("the spooler's printers could not be listed"),
             failureText(answer), LogLevel::warn);
    co_return names;
  }
  const int type = answer.value.typeId();
  // A successful reply of another type gives the empty list, without a log entry.
  if (type != QMetaType::QVariantList && type != QMetaType::QStringList) co_return names;
  for (const QVariant& name : answer.value.toList()) names.push_back(name.toString());
  co_return names;
}

QCoro::Task<bool> RawPrinter::printRaw(QString printer, QByteArray bytes) const {
  QVariantMap args;
  args.insert(QStringLiteral("printer"), printer);
  args.insert(QStringLiteral("bytes"), bytes);
  const MethodResult answer = channels_.invoke(QString::fromLatin1(kChannel), QStringLiteral("print"), args);
  if (!answer.isSuccess()) {
    log_.add(QStringLiteral("print"), QStringLiteral("the spooler did not take the job"),
             printer + QStringLiteral(": ") + failureText(answer), LogLevel::warn);
    co_return false;
  }
  // The type is tested first because QVariant converts: the number 1 would otherwise read as true.
  co_return answer.value.typeId() == QMetaType::Bool && answer.value.toBool();
}

}  // namespace tavrin
