#pragma once
// The feed's test bench: a paired device session against a fake cloud on 127.0.0.1, the printing services with a
// fake network kitchen printer, a scripted own roll on the "tavrin/printer" channel, and a feed over all of it.
// Time rules run on the fake clock; every interval of the feed is shortened or left to the test to drive.

#include "core/domain/brand.h"
#include "core/domain/json.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/storage/printed_registry.h"
#include "lan/lan_session.h"
#include "net/zone_client.h"
#include "printing/printer_settings.h"
#include "printing/raw_printer.h"
#include "printing/receipt_printer.h"
#include "printing/star_printing.h"
#include "printing/station_printers.h"
#include "printing/tickets/hub_ticket.h"
#include "printing/tickets/print_templates.h"
#include "printing/tickets/ticket_device.h"
#include "feed/feed_memory.h"
#include "feed/terminal_state.h"
#include "session/device_session.h"
#include "session/self_update.h"
#include "starxpand/starxpand.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/fake_tcp_printer.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"

#include <QHash>
#include <QVariantMap>

#include <memory>

namespace tavrin::test {

inline const QString kToken = QStringLiteral("dev_tok_0123456789abcdef");
inline const QString kBranchKey = QStringLiteral("shop-secret-key");

// Counts rings, alarm tones and lamps.
class RecordingBell : public FeedBell {
 public:
  QList<QPair<int, bool>> rings;  // times, urgent
  int wrongs = 0;
  int lamps = 0;
  QCoro::Task<> ring(int times, bool urgent) override {
    rings.push_back({times, urgent});
    co_return;
  }
  QCoro::Task<> wrong() override {
    ++wrongs;
    co_return;
  }
  QCoro::Task<> lamp() override {
    ++lamps;
    co_return;
  }
};

// The device's own roll as the native side answers it: every "printBytes" call recorded and answered as set.
struct ScriptedRoll {
  enum class Answer { printed, unconfirmed, refused };
  Answer answer = Answer::printed;
  QList<QByteArray> jobs;
  void install(NativeChannels& channels) {
    channels.setHandler(QStringLiteral("tavrin/printer"), [this](const QString& method, const QVariant& arg) {
      if (method == QLatin1String("printBytes")) {
        if (answer == Answer::refused) return MethodResult::error("offline", "the roll is off");
        jobs.push_back(arg.toMap().value(QStringLiteral("bytes")).toByteArray());
        if (answer == Answer::unconfirmed) return MethodResult::success(QVariantMap{{"ok", false}});
        return MethodResult::success(QVariantMap{{"ok", true}});
      }
      return MethodResult::notImplemented();
    });
  }
};

// A profile of a paired device; `role` "kitchen" or "pos".
Json deviceProfile(const QString& role, const QString& name = QStringLiteral("Pass"), const QString& station = {},
                   std::optional<int> masterPort = std::nullopt);

// A cloud order row.
Json orderRow(const QString& id, const QString& status, const QString& number = {}, const QString& cid = {},
              const QString& station = QStringLiteral("kitchen"));

class FeedTest : public DataTest, public ServiceGraph {
 protected:
  FeedTest();
  ~FeedTest() override;

  // Pairs the session with `profile` and makes the feed (not loaded).
  void pairAs(const Json& profile);
  // Makes and loads the feed over the paired session; the first cloud answer is `board`, sent after
  // `boardDelayMs`.
  TerminalState& start(const Json& board = Json::array(), int boardDelayMs = 0);
  // The feed goes away (as when the role app ends) and a new one is made and loaded, as after a restart of the
  // role app; with `process` the preferences, log, registry and memory are read from disk again as after a
  // restart of the whole application.
  // `onDisk`: the preferences file as the stopped application left it (none: as it is).
  TerminalState& restart(const Json& board, bool process = false, std::optional<QByteArray> onDisk = std::nullopt);
  // The cloud answers `board` to the next read; the feed reads it.
  void board(const Json& rows);
  void readBoard();
  // Waits until no kitchen ticket is waiting or printing.
  bool printsSettled(int timeoutMs = 5000);
  FeedOptions options();
  void addKitchenPrinter();


  // The services (HTTP client, printing, registry, kitchen memory, ...) are the graph's.
  FakeHttpServer cloud;
  MemorySecureStore secrets;
  ScriptedRoll roll;
  RecordingBell bell;
  FakeTcpPrinter kitchen;
  std::unique_ptr<DeviceSession> session;
  lan::LanRegistry lanRegistry;
  std::unique_ptr<TerminalState> feed;
  FeedOptions feedOptions;
  // Adds links (event stream, device agent) to those of every feed the test makes.
  std::function<void(FeedLinks&)> feedLinks;
  bool withKitchenPrinter = true;
  // The shop's key is known once the device is paired (false: it has not come yet).
  bool withBranchKey = true;
  // Changes the options of every session the test makes.
  std::function<void(SessionOptions&)> sessionEdit;

 private:
  void makePrinting();
  SessionOptions sessionOptions();
  void makeFeed();
};

}  // namespace tavrin::test
