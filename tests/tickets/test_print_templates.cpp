// Ticket designs from the office: download through the HTTP client it is handed, apply, store, load back, pick.
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "support/fake_http_server.h"
#include "net/http_client.h"
#include "printing/tickets/print_templates.h"
#include "printing/tickets/ticket_error.h"
#include "support/test_env.h"

#include <QCoroTask>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace tavrin;
using tavrin::test::FakeHttpServer;
using tavrin::test::ScriptedResponse;

namespace {

// An HTTP client that records each request and answers from a script, or throws as a client does when no answer
// came.
class ScriptedHttpClient : public HttpClient {
 public:
  // Keeps every request in the order sent, including those that end in an exception.
  std::vector<HttpRequest> requests;
  // Functions rather than ready responses, so that an entry can also throw. They are used up from
  // the front.
  std::deque<std::function<HttpResponse()>> answers;

  QCoro::Task<HttpResponse> send(HttpRequest request) override {
    requests.push_back(request);
    // Because send is a coroutine, this exception is kept in the task and reaches the caller when
    // it awaits the result, as a real network failure would.
    if (answers.empty()) throw HttpError("no answer scripted");
    // The entry is taken out before it is called. One that throws is therefore used up as well,
    // and the next request gets the next entry.
    auto answer = std::move(answers.front());
    answers.pop_front();
    co_return answer();
  }
};

HttpResponse answer(int status, const char* body) {
  HttpResponse r;
  r.status = status;
  r.body = body;
  return r;
}

// Seven entries, of which four are usable. A design may be a list or an object with "blocks";
// "customer" and "empty" have no blocks, and "broken" is neither form, so those three are dropped.
const char* kDesigns = R"({"version":"v7","templates":{
    "kitchen":[{"type":"text","value":"K"}],
    "collection":{"blocks":[{"type":"text","value":"C"}],"note":"ignored"},
    "customer":{"blocks":[]},
    "broken":"text",
    "zurezidovi":[{"type":"divider"}],
    "Bar Printer":[{"type":"text","value":"B"}],
    "empty":[]}})";

class PrintTemplatesTest : public tavrin::test::DataTest {
 protected:
  // The base address is set once the server exists, and refresh() builds its URL from it.
  void SetUp() override { device.base = server.baseUrl(); }

  void refresh(PrintTemplates& t, const QString& token = QStringLiteral("tok-1")) {
    QCoro::waitFor(t.refresh(token));
  }

  // Counts on each "print" line having a detail, as the lines logged for downloaded designs do.
  QStringList printLog() const {
    QStringList out;
    for (const LogLine& line : devlog.lines())
      if (line.tag == QLatin1String("print")) out.push_back(line.message + QStringLiteral(" | ") + *line.detail);
    return out;
  }

  DevLog& devlog = DataTest::log();
  Preferences& prefs = DataTest::prefs();
  FakeHttpServer server;
  NetworkHttpClient http;
  FixedTicketDevice device;
  // Declared after prefs, devlog, http and device because it is built from them. It is also
  // destroyed before them.
  PrintTemplates templates{prefs, devlog, http, device};
};

}  // namespace

TEST_F(PrintTemplatesTest, DownloadAppliesStoresAndLogs) {
  server.respond("GET", "/api/device/print-template", ScriptedResponse::make(200, kDesigns, "application/json"));
  refresh(templates, "tok-1");
  ASSERT_EQ(server.requestCount(), 1);
  const auto request = server.lastRequest();
  EXPECT_EQ(request.header("x-device-token"), "tok-1");

  // The usable names keep the order in which they were received.
  EXPECT_EQ(templates.names(), (QStringList{"kitchen", "collection", "zurezidovi", "Bar Printer"}));
  EXPECT_EQ(templates.designsVersion(), "v7");
  // An object design is reduced to its list of blocks, so its "note" is gone from the result.
  EXPECT_EQ(templates.pick(std::nullopt, "collection"), Json::parse(R"([{"type":"text","value":"C"}])"));
  // Stored as received, and on disk.
  EXPECT_EQ(Json::parse(prefs.getString(PrintTemplates::kPrefsKey)->toStdString()),
            Json::parse(kDesigns)["templates"]);
  EXPECT_EQ(prefs.getString(PrintTemplates::kVersionKey), QStringLiteral("v7"));
  // The preferences reach the disk some time after they are set, so the test waits until nothing
  // is left to write.
  ASSERT_TRUE(tavrin::test::waitUntil([&] { return !prefs.dirty(); }));
  EXPECT_EQ(printLog(), QStringList{"ticket designs from the office | v7 — kitchen, collection, zurezidovi, Bar Printer"});

  // The same version again: nothing changes, nothing is written, nothing is logged.
  prefs.setString(PrintTemplates::kPrefsKey, QStringLiteral("{\"kitchen\":[{\"type\":\"divider\"}]}"));
  refresh(templates);
  EXPECT_EQ(server.requestCount(), 2);
  // The test put a different text in the store before the second refresh. Finding it unchanged
  // shows that a known version is not written again, although the request itself was still sent.
  EXPECT_EQ(*prefs.getString(PrintTemplates::kPrefsKey), "{\"kitchen\":[{\"type\":\"divider\"}]}");
  EXPECT_EQ(printLog().size(), 1);
}

TEST_F(PrintTemplatesTest, EmptyVersionReplacesDesignsButKeepsTheVersion) {
  // Queued answers are served one after the other, so the first refresh gets v7 and the second an
  // answer without a version.
  server.queue("GET", "/api/device/print-template", ScriptedResponse::make(200, kDesigns));
  server.queue("GET", "/api/device/print-template",
               ScriptedResponse::make(200, R"({"templates":{"kitchen":[{"type":"text","value":"new"}]}})"));
  refresh(templates);
  refresh(templates);
  EXPECT_EQ(templates.names(), QStringList{"kitchen"});
  // The version in memory stays at v7 while the stored one becomes empty, so the two differ after
  // such an answer.
  EXPECT_EQ(templates.designsVersion(), "v7");
  EXPECT_EQ(prefs.getString(PrintTemplates::kVersionKey), QStringLiteral(""));
  EXPECT_EQ(printLog().last(), "ticket designs from the office | none — the standard ticket");
}

TEST_F(PrintTemplatesTest, AnEmptyTableIsRefilledWhateverTheVersion) {
  // Only the version is stored, without designs, so load() ends with v7 and an empty table. If the
  // matching version alone stopped the update, the table would stay empty.
  prefs.setString(PrintTemplates::kVersionKey, QStringLiteral("v7"));
  templates.load();
  EXPECT_EQ(templates.designsVersion(), "v7");
  server.respond("GET", "/api/device/print-template", ScriptedResponse::make(200, kDesigns));
  refresh(templates);
  EXPECT_EQ(templates.names().size(), 4);
}

TEST_F(PrintTemplatesTest, FailedDownloadsLeaveEverythingAsItWas) {
  ScriptedHttpClient scripted;
  PrintTemplates t(prefs, devlog, scripted, device);
  // apply() changes just the table in memory, which is why the preferences must still have no
  // designs at the end.
  t.apply(Json::parse(R"({"kitchen":[{"type":"divider"}]})"), QStringLiteral("v1"));
  const auto before = t.designs();
  // Each entry is a download that must change nothing: a status other than 200 even with good
  // designs, bodies of the wrong shape, and two kinds of exception. The two answers with v9 show
  // that a version is not taken without a usable table. An exception that got out of refresh()
  // would be rethrown by waitFor and fail the test.
  for (auto make : std::vector<std::function<HttpResponse()>>{
           [] { return answer(500, kDesigns); },
           [] { return answer(304, ""); },
           [] { return answer(200, "not json"); },
           [] { return answer(200, R"(["a"])"); },
           [] { return answer(200, R"({"version":"v9","templates":[1,2]})"); },
           [] { return answer(200, R"({"version":"v9"})"); },
           []() -> HttpResponse { throw HttpError("timed out", true); },
           []() -> HttpResponse { throw std::runtime_error("anything else"); }}) {
    scripted.answers.push_back(make);
    QCoro::waitFor(t.refresh(QStringLiteral("tok")));
  }
  scripted.answers.clear();
  QCoro::waitFor(t.refresh(QStringLiteral("tok")));  // no answer at all
  EXPECT_EQ(t.designs(), before);
  EXPECT_EQ(t.designsVersion(), "v1");
  EXPECT_FALSE(prefs.contains(PrintTemplates::kPrefsKey));
  EXPECT_TRUE(printLog().isEmpty());
  // Every request: GET on the API base, the token as the only header, a ten-second time-out.
  ASSERT_EQ(scripted.requests.size(), 9u);
  for (const HttpRequest& r : scripted.requests) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.url, QUrl(server.baseUrl() + "/api/device/print-template"));
    EXPECT_EQ(r.headers, (HttpHeaders{{"x-device-token", "tok"}}));
    EXPECT_EQ(r.timeoutMs, 10000);
  }
}

TEST_F(PrintTemplatesTest, LoadReadsTheStoredCopy) {
  // The stored copy has the form the office sent, so load() must accept an object with "blocks" as
  // well as a plain list.
  prefs.setString(PrintTemplates::kPrefsKey, QStringLiteral(R"({"kitchen":{"blocks":[{"type":"divider"}]}})"));
  prefs.setString(PrintTemplates::kVersionKey, QStringLiteral("v3"));
  templates.load();
  EXPECT_EQ(templates.names(), QStringList{"kitchen"});
  EXPECT_EQ(templates.designsVersion(), "v3");
}

TEST_F(PrintTemplatesTest, AStoredCopyThatCannotBeReadIsRemoved) {
  for (const char* stored : {"{not json", "[1,2]", "\"text\""}) {
    PrintTemplates t(prefs, devlog, http, device);
    // Puts a design in memory first, to show that a bad stored copy does not clear what is already
    // in use.
    t.apply(Json::parse(R"({"kitchen":[{"type":"divider"}]})"));
    prefs.setString(PrintTemplates::kPrefsKey, QString::fromUtf8(stored));
    t.load();
    // The bad entry is removed, so the next load does not meet it again. Valid JSON of the wrong
    // type is treated like text that is not JSON.
    EXPECT_FALSE(prefs.contains(PrintTemplates::kPrefsKey)) << stored;
    EXPECT_EQ(t.names(), QStringList{"kitchen"}) << stored;
  }
}

TEST_F(PrintTemplatesTest, ApplyReplacesTheWholeTable) {
  templates.apply(Json::parse(kDesigns)["templates"], QStringLiteral("v1"));
  const auto first = templates.designs();
  templates.apply(Json::parse(R"({"customer":[{"type":"divider"}]})"));
  EXPECT_EQ(templates.names(), QStringList{"customer"});
  // The second apply() gave no version, so the earlier one stays.
  EXPECT_EQ(templates.designsVersion(), "v1");
  // A table handed out before stays as it was.
  EXPECT_EQ(first->size(), 4);
  // Called directly, apply() throws on a table that is not an object. refresh() meets the same
  // shape in a failed download and keeps the exception to itself.
  EXPECT_THROW(templates.apply(Json::array()), TicketError);
}

TEST_F(PrintTemplatesTest, PickFallsBackByKindThenVenue) {
  templates.apply(Json::parse(kDesigns)["templates"]);
  const Json bar = Json::parse(R"([{"type":"text","value":"B"}])");
  const Json kitchen = Json::parse(R"([{"type":"text","value":"K"}])");
  const Json venue = Json::parse(R"([{"type":"divider"}])");
  // A design with the printer's own name comes first, and blanks around the name do not matter. An
  // unknown or blank name goes on to the design for the kind of ticket.
  EXPECT_EQ(templates.pick(QStringLiteral("Bar Printer"), "kitchen"), bar);
  EXPECT_EQ(templates.pick(QStringLiteral("  Bar Printer  "), "kitchen"), bar);
  EXPECT_EQ(templates.pick(QStringLiteral("Unknown"), "kitchen"), kitchen);
  EXPECT_EQ(templates.pick(QStringLiteral("   "), "kitchen"), kitchen);
  // "customer" was dropped as empty, and the venue stands in for kitchen tickets only.
  EXPECT_EQ(templates.pick(QStringLiteral("Unknown"), "customer"), std::nullopt);

  templates.apply(Json::parse(R"({"zurezidovi":[{"type":"divider"}],"customer":[{"type":"text","value":"X"}]})"));
  // This table has no "kitchen" entry, so the venue's design is used. A collection ticket in the
  // same position gets nothing.
  EXPECT_EQ(templates.pick(std::nullopt, "kitchen"), venue);
  EXPECT_EQ(templates.pick(QStringLiteral("Unknown"), "customer"), Json::parse(R"([{"type":"text","value":"X"}])"));
  EXPECT_EQ(templates.pick(std::nullopt, "collection"), std::nullopt);
  // An empty object is a valid table and clears all designs, whereas an empty list throws.
  templates.apply(Json::object());
  EXPECT_EQ(templates.pick(std::nullopt, "kitchen"), std::nullopt);
}

TEST(PrintTemplatesBuiltIn, KitchenDesignHasItsTenBlocks) {
  const Json& d = PrintTemplates::builtInKitchenDesign();
  // Stops on a wrong size, since reading past the end of a constant JSON list is undefined.
  ASSERT_EQ(d.size(), 10u);
  // Shows the table in a large band, or the type of order when there is no table.
  EXPECT_EQ(d[3], Json::parse(R"({"type":"callout","field":"table","fallback":"type","band":true,"size":"giant",
                                   "label":"Table"})"));
  EXPECT_EQ(d[6]["type"], "items");
  EXPECT_EQ(d[9]["type"], "allergySummary");
}
