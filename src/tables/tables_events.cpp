// The table store's event stream: opening it, reading its lines, and opening it again.

#include "tables/tables_events.h"

#include "core/platform/dev_log.h"
#include "net/http_client.h"
#include "net/http_stream.h"
#include "net/zone_client.h"
#include "session/device_session.h"
#include "tables/tables_context.h"

#include <QPointer>

namespace tavrin {

namespace {

// Keeps one long-lived HTTP response open and turns its "data: " lines into a delayed call of the
// `touched_` callback. `connectStream` starts a `run` coroutine, which reads until the stream ends
// and then asks `again` to arm the reconnect timer. Each start, and `dispose`, raises
// `generation_`; a coroutine compares its own number after its waits, so an outdated one neither
// reconnects nor changes shared state.
const QString kTables = QStringLiteral("tables");
constexpr qsizetype kLongestEventLine = 1 << 20;

}  // namespace

TablesEvents::TablesEvents(TablesContext& context, std::function<void()> touched)
    : TablesPart(context), touched_(std::move(touched)) {
  debounce_.setSingleShot(true);
  connect(&debounce_, &QTimer::timeout, this, [this] {
    if (!c_.disposed && touched_) touched_();
  });
  again_.setSingleShot(true);
  connect(&again_, &QTimer::timeout, this, [this] {
    if (!c_.disposed) connectStream();
  });
}

TablesEvents::~TablesEvents() = default;

void TablesEvents::dispose() {
  debounce_.stop();
  again_.stop();
  // Raised before the cancel, so the reading coroutine finds its number outdated when it wakes and
  // does not arm `again_` anew.
  ++generation_;
  if (stream_) {
    stream_->cancel();  // the reading coroutine ends and lets the stream go
    stream_ = nullptr;
  }
}

// An event whose type reads as empty counts as concerning the tables, at the cost of perhaps one
// needless read.
bool TablesEvents::touchesTables(const Json& event) {
  const QString type = jr::textOr(event, {"type"});
  return type.isEmpty() || type.startsWith(QLatin1String("table_")) || type == QLatin1String("payment_added") ||
         type.startsWith(QLatin1String("order."));
}

void TablesEvents::connectStream() {
  if (c_.disposed || !c_.s.session.fields().deviceToken) return;
  const std::uint64_t generation = ++generation_;
  c_.spawn(run(generation), "the tables' event stream");
}

void TablesEvents::again(int delayMs, std::uint64_t generation) {
  if (c_.disposed || generation != generation_) return;
  again_.start(delayMs);
}

QCoro::Task<> TablesEvents::run(std::uint64_t generation) {
  HttpRequest r = c_.request("GET", c_.apiBase() + QStringLiteral("/api/device/events"), std::nullopt,
                          c_.options.eventsHeadTimeoutMs);
  std::unique_ptr<HttpStream> opened;
  try {
    if (c_.s.zone) {
      opened = co_await c_.scope(c_.s.zone->stream(std::move(r)));
    } else {
      if (!plainClient_) plainClient_ = std::make_unique<NetworkHttpClient>();
      opened = co_await c_.scope(NetworkHttpStream::open(plainClient_->manager(), std::move(r)));
    }
  } catch (const std::exception&) {
    again(c_.options.eventsFailedAgainMs, generation);
    co_return;
  }
  if (generation != generation_) {
    if (opened) opened->cancel();
    co_return;
  }
  // Returning without `again` leaves the stream closed until `connectStream` is called anew.
  if (opened->status() != 200) {
    c_.s.log.add(kTables, QStringLiteral("the tables' event stream was refused; the tables are read every tick instead"),
               QString::number(opened->status()), LogLevel::warn);
    co_return;
  }
  std::unique_ptr<HttpStream> stream = std::move(opened);
  // Borrowed so that `dispose` can cancel a pending read; the local pointer keeps ownership.
  stream_ = stream.get();
  QByteArray partial;
  try {
    for (;;) {
      std::optional<QByteArray> piece = co_await c_.scope(stream->next());
      // Leaves `stream_` alone, since by now it may belong to a newer run or have been cleared by
      // `dispose`.
      if (generation != generation_) co_return;
      if (!piece) break;
      // A piece may stop in mid-line, so the unfinished tail waits here for the next one.
      partial += *piece;
      qsizetype end;
      while ((end = partial.indexOf('\n')) >= 0) {
        QByteArray line = partial.left(end);
        partial.remove(0, end + 1);
        if (line.endsWith('\r')) line.chop(1);
        if (!line.startsWith("data: ")) continue;
        const QByteArray data = line.mid(6);
        const std::optional<Json> event = jr::parse(std::string_view(data.constData(), std::size_t(data.size())), jr::kPeerLimits);
        // Each event restarts the timer: with a 250 ms delay, events at 0, 100 and 200 ms lead to
        // one call at about 450 ms.
        if (event && event->is_object() && touchesTables(*event)) debounce_.start(c_.options.eventsDebounceMs);
      }
      // Complete lines are already taken out, so only an unfinished tail counts towards the
      // 1,048,576 bytes.
      if (partial.size() > kLongestEventLine) partial.clear();  // a line this long is not an event of ours
    }
  } catch (const std::exception&) {
    // A stream that broke is opened again below.
  }
  if (generation != generation_) co_return;
  stream_ = nullptr;
  again(c_.options.eventsAgainMs, generation);
}

}  // namespace tavrin
