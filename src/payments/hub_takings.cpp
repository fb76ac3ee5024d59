#include "payments/hub_takings.h"

#include "core/platform/dev_log.h"
#include "core/storage/local_store.h"
#include "lan/lan_session.h"
#include "lan/master_client.h"

namespace tavrin {

namespace {
const QString kTill = QStringLiteral("till");
}

HubTakings::HubTakings(LocalStore* store, lan::LanRegistry& registry, DevLog& log, Options options, QObject* parent)
    : QObject(parent), store_(store), registry_(registry), log_(&log), options_(options) {
  retry_.setSingleShot(true);
  connect(&retry_, &QTimer::timeout, this, [this] {
    try {
      flush();
    } catch (const std::exception& e) {
      if (log_) log_->add(kTill, QStringLiteral("Could not offer the kept payments to the hub"), QString::fromUtf8(e.what()),
                          LogLevel::warn);
      arm();
    }
  });
  if (waiting() > 0) arm();
}

HubTakings::~HubTakings() = default;

bool HubTakings::connected() const {
  lan::MasterClient* client = registry_.currentClient();
  return client && client->greeted();
}

bool HubTakings::sendNow(const Json& payment) {
  if (!connected()) return false;
  registry_.currentClient()->send(message(payment));
  return true;
}

void HubTakings::send(const Json& payment) {
  if (waiting() == 0 && sendNow(payment)) return;
  const QString id = jr::textOr(payment, {"id"});
  bool kept = false;
  if (store_) {
    try {
      store_->enqueue(QString::fromLatin1(kQueueKind), id, payment);
      kept = true;
    } catch (const std::exception& e) {
      if (log_) log_->add(kTill, QStringLiteral("A payment for the hub could not be kept on disk"), QString::fromUtf8(e.what()),
                          LogLevel::warn);
    }
  }
  if (!kept) memory_.push_back(payment);
  flush();
}

void HubTakings::kept() { flush(); }

int HubTakings::waiting() const {
  int n = int(memory_.size());
  if (store_) {
    try {
      n += int(store_->pending(QString::fromLatin1(kQueueKind)).size());
    } catch (const std::exception&) {
    }
  }
  return n;
}

int HubTakings::flush() {
  if (connected()) {
    lan::MasterClient* client = registry_.currentClient();
    while (!memory_.empty()) {
      client->send(message(memory_.front()));
      memory_.pop_front();
    }
    if (store_) {
      const QString kind = QString::fromLatin1(kQueueKind);
      for (const Json& payment : store_->pending(kind)) {
        client->send(message(payment));
        store_->dequeue(kind, jr::textOr(payment, {"id"}));
      }
    }
  }
  const int left = waiting();
  if (left > 0) arm();
  return left;
}

void HubTakings::arm() {
  if (!retry_.isActive()) retry_.start(options_.retryMs);
}

}  // namespace tavrin
