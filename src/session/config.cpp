/*
 * Keeps the base addresses and works out the write address on each call, so it follows the hub's.
 * Each setter returns early on an equal value, and changed() goes out only after the new value is
 * stored.
 */
#include "session/config.h"

namespace tavrin {

Config::Config(QString defaultCloudBase, QObject* parent)
    : QObject(parent), defaultCloudBase_(std::move(defaultCloudBase)) {
  cloudBase_ = defaultCloudBase_;
  apiBase_ = defaultCloudBase_;
}

QString Config::writeBase() const { return hubAddress_ ? QStringLiteral("http://") + *hubAddress_ : cloudBase_; }

void Config::setCloudBase(const QString& base) {
  if (base == cloudBase_) return;
  cloudBase_ = base;
  Q_EMIT changed();
}

void Config::setApiBase(const QString& base) {
  if (base == apiBase_) return;
  apiBase_ = base;
  Q_EMIT changed();
}

void Config::setHubAddress(std::optional<QString> address) {
  if (address == hubAddress_) return;
  hubAddress_ = std::move(address);
  Q_EMIT changed();
}

}  // namespace tavrin
