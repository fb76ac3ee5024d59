#include "printing/raw_printer.h"

#include "core/native_channel.h"

#include <QVariantList>
#include <QVariantMap>

namespace tavrin {

QCoro::Task<QStringList> RawPrinter::list() {
  const MethodResult answer = NativeChannel(QString::fromLatin1(kChannel)).invoke(QStringLiteral("list"));
  QStringList names;
  if (!answer.isSuccess()) co_return names;
  const int type = answer.value.typeId();
  if (type != QMetaType::QVariantList && type != QMetaType::QStringList) co_return names;
  for (const QVariant& name : answer.value.toList()) names.push_back(name.toString());
  co_return names;
}

QCoro::Task<bool> RawPrinter::printRaw(QString printer, QByteArray bytes) {
  QVariantMap args;
  args.insert(QStringLiteral("printer"), printer);
  args.insert(QStringLiteral("bytes"), bytes);
  const MethodResult answer = NativeChannel(QString::fromLatin1(kChannel)).invoke(QStringLiteral("print"), args);
  co_return answer.isSuccess() && answer.value.typeId() == QMetaType::Bool && answer.value.toBool();
}

}  // namespace tavrin
