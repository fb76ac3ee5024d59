#include "services/cloud_events.h"

#include "core/platform/dev_log.h"
#include "net/http_stream.h"
#include "net/zone_client.h"
#include "services/sse_parser.h"

#include <QDebug>
#include <QPointer>
#include <QUrl>
#include <algorithm>

namespace tavrin {

namespace {

const QString kNet = QStringLiteral("net");
// Malformed events logged per connection; the rest are only counted, so a stream of rubbish cannot flood the log.
constexpr int kSkipsLoggedPerConnection = 5;

}  // namespace

CloudEvents::CloudEvents(ZoneClient& client, DevLog& log, std::function<QString()> apiBase, OnEvent onEvent,
                         OnConnection onConnection, Options options, QObject* parent)
    : QObject(parent),
      client_(client),
      log_(log),
      apiBase_(std::move(apiBase)),
      onEvent_(std::move(onEvent)),
      onConnection_(std::move(onConnection)),
      options_(std::move(options)) {
  if (options_.backoffMs.empty()) options_.backoffMs = Options().backoffMs;
  retryTimer_.setSingleShot(true);
  connect(&retryTimer_, &QTimer::timeout, this, &CloudEvents::open);
}

CloudEvents::~CloudEvents() {
  ++generation_;
  if (stream_) stream_->cancel();
}

void CloudEvents::start(QString token) {
  stopped_ = false;
  token_ = std::move(token);
  open();
}

QCoro::Task<> CloudEvents::stop() {
  stopped_ = true;
  retryTimer_.stop();
  ++generation_;  // the reader, if any, stands down without telling the owner
  busy_ = false;
  connected_ = false;
  // Cancelling aborts the connection at once; the reader wakes, finds itself replaced and ends.
  if (auto* s = std::exchange(stream_, nullptr)) s->cancel();
  co_return;
}

void CloudEvents::open() {
  if (stopped_ || busy_ || !token_) return;
  retryTimer_.stop();
  busy_ = true;
  run(++generation_);
}

QCoro::Task<> CloudEvents::run(std::uint64_t generation) {
  QPointer<CloudEvents> self(this);
  HttpRequest request;
  QString address = apiBase_() + QStringLiteral("/api/device/events");
  if (lastStreamId_)
    address += QStringLiteral("?since=") + QString::fromLatin1(QUrl::toPercentEncoding(*lastStreamId_));
  request.url = QUrl(address);
  request.headers = {{"x-device-token", token_->toUtf8()}, {"Accept", "text/event-stream"},
                     {"Cache-Control", "no-cache"}};
  request.timeoutMs = options_.headTimeoutMs;

  std::unique_ptr<HttpStream> stream;
  QString failure;
  try {
    stream = co_await scope_(client_.stream(std::move(request)));
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (generation != generation_) {
    if (stream) stream->cancel();
    co_return;
  }
  if (stream && stream->status() != 200) {
    failure = QStringLiteral("events HTTP %1").arg(stream->status());
    stream->cancel();
  }
  if (!failure.isEmpty() || !stream) {
    log_.addLimited(kNet, QStringLiteral("the cloud's event stream could not connect"), failure);
    dropped();
    co_return;
  }

  attempt_ = 0;
  stream_ = stream.get();
  connected_ = true;
  skippedHere_ = 0;
  tell(true);
  if (!self || generation != generation_) co_return;
  qDebug() << "SSE connected";

  SseParser parser(
      [this, self, generation](Json event) {
        if (self && generation == generation_) deliver(std::move(event));
      },
      [this, self, generation](const QString& why, qsizetype bytes) {
        if (!self || generation != generation_) return;
        if (++skippedHere_ <= kSkipsLoggedPerConnection)
          log_.add(kNet, QStringLiteral("skipped an event of the cloud that could not be read"),
                   why + QStringLiteral(", %1 bytes").arg(bytes), LogLevel::warn);
      });
  for (;;) {
    std::optional<QByteArray> piece;
    try {
      piece = co_await scope_(stream->next());
    } catch (const std::exception& e) {
      if (generation == generation_)
        log_.addLimited(kNet, QStringLiteral("the cloud's event stream dropped"), QString::fromUtf8(e.what()));
      piece.reset();
    }
    if (generation != generation_) co_return;
    if (!piece) break;
    parser.feed(*piece);
    // The events may have let the owner go.
    if (!self || generation != generation_) co_return;
  }
  dropped();
}

void CloudEvents::deliver(Json event) {
  // Remember the position before the owner sees the event, so that a reconnect it causes resumes after it.
  if (const Json* id = jr::field(event, "streamId")) {
    const QString text = jr::textOf(*id);
    if (!text.isEmpty()) lastStreamId_ = text;
  }
  try {
    if (onEvent_) onEvent_(event);
  } catch (const std::exception& e) {
    log_.addLimited(kNet, QStringLiteral("an event of the cloud could not be handled"), QString::fromUtf8(e.what()));
  } catch (...) {
    log_.addLimited(kNet, QStringLiteral("an event of the cloud could not be handled"));
  }
}

void CloudEvents::tell(bool connected) {
  try {
    if (onConnection_) onConnection_(connected);
  } catch (const std::exception& e) {
    log_.addLimited(kNet, QStringLiteral("a change of the event stream could not be handled"), QString::fromUtf8(e.what()));
  } catch (...) {
    log_.addLimited(kNet, QStringLiteral("a change of the event stream could not be handled"));
  }
}

void CloudEvents::dropped() {
  QPointer<CloudEvents> self(this);
  stream_ = nullptr;
  busy_ = false;
  connected_ = false;
  tell(false);
  if (!self || stopped_) return;
  attempt_ = std::clamp(attempt_ + 1, 1, 6);
  const int delay = options_.backoffMs[std::min<size_t>(size_t(attempt_), options_.backoffMs.size()) - 1];
  retryTimer_.start(delay);
  Q_EMIT retryScheduled(delay);
}

}  // namespace tavrin
