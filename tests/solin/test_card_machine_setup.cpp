// The card-machine set-up: how cards are taken (saved on the account through the fake account service), the
// merchant id, the Dojo key (kept in the secure store only), the machines Dojo lists (the fake provider over
// HTTPS on 127.0.0.1) and the one beside the till, with the account's refusals and time-outs; the shop's Dojo record;
// and that the key is nowhere but in the secure store: not in the preferences, the shop's database, a backup, the
// log or an error text.

#include "solin/solin_env.h"

#include "core/platform/dev_log.h"
#include "solin/local/dojo_local.h"
#include "solin/local/dojo_rules.h"
#include "solin/local/dojo_shop.h"
#include "solin/local/local_shop.h"
#include "solin/screens/card_machine_setup.h"
#include "support/fake_dojo_api.h"

#include <QDirIterator>
#include <QFile>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class CardMachineSetup : public SolinTest {
 protected:
  CardMachineSetup() {
    dojoBase = dojo.base();
    stack.reset();
    session_.reset();
    make();
    account.dojoMid = QStringLiteral("12345678");
    // The account service saves the cards as asked and sends the account back.
    cloud.setResponder([this](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
      if (r.method != QLatin1String("PATCH") || r.path != QLatin1String("/api/solin/account")) return std::nullopt;
      ++patches;
      if (refusal) return *refusal;
      const Json body = r.json();
      Json a = account.toJson();
      a["cardProvider"] = body["cardProvider"];
      a["usesDojo"] = body["usesDojo"];
      a["dojoMid"] = body["dojoMid"];
      return ScriptedResponse::json(Json{{"account", a}});
    });
    signIn();
    mode().install(session(), *session().account());
  }
  ~CardMachineSetup() override {
    state.reset();
    mode().uninstall();
  }

  // The set-up over the running shop's client and record.
  CardMachineSetupState& open() {
    state = std::make_unique<CardMachineSetupState>(CardMachineSetupServices{
        &session(), [this] { return api(apiOptions); }, mode().dojo(), std::make_shared<ShopDojoRecord>(mode().db(), &log()),
        &log()});
    return *state;
  }
  // Runs an action of the set-up to its end.
  void act(const std::function<void(CardMachineSetupState&)>& action) {
    action(*state);
    ASSERT_TRUE(waitUntil([&] { return !state->busy(); }, 10000));
  }
  QString provider() { return session().account()->cardProvider.value_or(QString()); }
  std::optional<QString> mid() { return session().account()->dojoMid; }

  FakeDojoApi dojo;
  std::unique_ptr<CardMachineSetupState> state;
  std::optional<ScriptedResponse> refusal;
  int patches = 0;
};

TEST_F(CardMachineSetup, HowCardsAreTakenAndTheMerchantId) {
  CardMachineSetupState& s = open();
  // A new account: no card chosen, the Dojo part shown, the MID field filled from the account once.
  EXPECT_EQ(s.provider(), "");
  EXPECT_TRUE(s.showsDojo());
  EXPECT_EQ(s.mid(), "12345678");
  s.setMid("999");
  session().updateAccount(*session().account());
  EXPECT_EQ(s.mid(), "999") << "filled once";

  struct Step {
    const char* name;
    std::function<void(CardMachineSetupState&)> action;
    const char* provider;
    std::optional<QString> mid;
    bool dojoShown;
    const char* message;
  } steps[] = {
      {"Zettle keeps the MID", [](CardMachineSetupState& s) { s.saveCards("zettle"); }, "zettle", QString("12345678"),
       false, ""},
      {"another machine keeps it too", [](CardMachineSetupState& s) { s.saveCards("other"); }, "other",
       QString("12345678"), false, ""},
      {"five digits are no MID",
       [](CardMachineSetupState& s) {
         s.setMid("12-3 45");
         s.saveMid();
       },
       "other", QString("12345678"), false,
       "That does not look like a Dojo merchant ID. It is printed on your Dojo receipts."},
      {"a MID typed with blanks and dashes saves its digits and makes Dojo the provider",
       [](CardMachineSetupState& s) {
         s.setMid(" 98 76-54 32 ");
         s.saveMid();
       },
       "dojo", QString("98765432"), true, ""},
      {"Dojo chosen again keeps the account's MID", [](CardMachineSetupState& s) { s.saveCards("dojo"); }, "dojo",
       QString("98765432"), true, ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    act(step.action);
    EXPECT_EQ(provider(), step.provider);
    EXPECT_EQ(mid(), step.mid);
    EXPECT_EQ(s.showsDojo(), step.dojoShown);
    EXPECT_EQ(s.message(), step.message);
  }
  EXPECT_EQ(cloud.requestsTo("PATCH", "/api/solin/account").last().json(),
            Json::parse(R"({"cardProvider":"dojo","usesDojo":true,"dojoMid":"98765432"})"));
  EXPECT_TRUE(logged("cards are taken on dojo now"));
}

TEST_F(CardMachineSetup, TheAccountsRefusalsAndTimeOutsAreShownAndChangeNothing) {
  CardMachineSetupState& s = open();
  struct Case {
    ScriptedResponse answer;
    const char* message;
  } cases[] = {
      {ScriptedResponse::json(Json{{"error", "Your account is paused."}}, 403), "Your account is paused."},
      {ScriptedResponse::text("<html>oops</html>", 502), "Something went wrong on our side (502). Please try again."},
      {ScriptedResponse::json(Json{{"ok", true}}), "The server did not send the account back. Please try again."},
      {ScriptedResponse::json(Json::object()).delay(10'000),
       "Tavrin took too long to answer. Check the internet connection and try again."},
  };
  for (const Case& c : cases) {
    refusal = c.answer;
    act([](CardMachineSetupState& s) { s.saveCards("zettle"); });
    EXPECT_EQ(s.message(), c.message);
    EXPECT_EQ(provider(), "") << "the choice stays as it was";
  }
  // While an action runs every other is refused.
  refusal = ScriptedResponse::json(Json::object()).delay(10'000);
  s.saveCards("other");
  ASSERT_TRUE(s.busy());
  const int sent = patches;
  s.saveCards("zettle");
  s.find();
  s.removeKey();
  EXPECT_EQ(patches, sent);
  ASSERT_TRUE(waitUntil([&] { return !s.busy(); }, 10000));
}

TEST_F(CardMachineSetup, AKeyIsSavedTheMachinesListedAndOneChosen) {
  CardMachineSetupState& s = open();
  EXPECT_FALSE(s.hasKey());
  EXPECT_EQ(s.keyHint(), "sk_…");
  EXPECT_EQ(s.keyNote(), "Your key is in your Dojo account and starts with sk_. It is kept in this device's secure "
                         "storage and is never sent to us.");
  // Not a key: refused before anything is written.
  s.setKey("sk_short");
  act([](CardMachineSetupState& s) { s.saveKey(); });
  EXPECT_EQ(s.message(), "That does not look like a Dojo API key. It starts with sk_.");
  // A store that does not keep it.
  secrets.refuseWrites = true;
  s.setKey(FakeDojoApi::kKey);
  act([](CardMachineSetupState& s) { s.saveKey(); });
  EXPECT_EQ(s.message(), "The key could not be saved on this device. Please try again.");
  EXPECT_FALSE(s.hasKey());
  secrets.refuseWrites = false;

  // Typed with blanks and a line break: saved without them, and the machines are listed at once.
  s.setKey(QString(FakeDojoApi::kKey).insert(6, " \n "));
  dojo.machines["tm_3"] = FakeDojoApi::Machine{QStringLiteral("T300"), QStringLiteral("Offline")};
  act([](CardMachineSetupState& s) { s.saveKey(); });
  EXPECT_EQ(s.message(), "");
  EXPECT_TRUE(s.hasKey());
  EXPECT_EQ(s.key(), "") << "the field is emptied";
  EXPECT_EQ(s.keyLine(), "A key ending in WXYZ is saved.");
  EXPECT_EQ(await(secrets.inner.read("solin.dojoKey.acc-1")), QString(FakeDojoApi::kKey));
  EXPECT_TRUE(logged("a Dojo key was saved on this device"));
  ASSERT_EQ(s.found().size(), 3);
  const QStringList words{"Ready", "In use", "Offline. Check it is switched on."};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.found()[i].toMap()["words"].toString(), words[i]);
  EXPECT_EQ(s.chosenLine(), "Choose the machine beside this till.");

  // An offline machine can be chosen too; the choice is the shop's, sent nowhere.
  const int requests = dojo.server.requestCount();
  s.pick(2);
  EXPECT_EQ(s.chosen(), "T300");
  EXPECT_EQ(mode().shop()->dojoShop()->terminalApiId(), "tm_3");
  EXPECT_EQ(s.chosenLine(), "Card payments go to machine T300.");
  EXPECT_EQ(dojo.server.requestCount(), requests);

  // Dojo refuses the key, or has no machines.
  dojo.queue("GET", "/terminals", ScriptedResponse::json(Json{{"detail", "no"}}, 401));
  act([](CardMachineSetupState& s) { s.find(); });
  EXPECT_EQ(s.message(), "Dojo did not accept this shop's API key. Check the key under Card machine.");
  EXPECT_EQ(s.found().size(), 3) << "the last list stays";
  dojo.machines.clear();
  act([](CardMachineSetupState& s) { s.find(); });
  EXPECT_EQ(s.message(), "Dojo has no card machines on this account yet.");
  EXPECT_TRUE(s.found().isEmpty());

  // Removing the key forgets the chosen machine too.
  act([](CardMachineSetupState& s) { s.removeKey(); });
  EXPECT_FALSE(s.hasKey());
  EXPECT_EQ(s.chosen(), "");
  EXPECT_EQ(s.chosenLine(), "");
  EXPECT_EQ(await(secrets.inner.read("solin.dojoKey.acc-1")), std::nullopt);
  EXPECT_TRUE(logged("the Dojo key was removed from this device"));
  EXPECT_FALSE(mode().dojo()->hasKey()) << "the running shop has no key either";
}

TEST_F(CardMachineSetup, TheMerchantIdWarningAndTheStatusWords) {
  CardMachineSetupState& s = open();
  EXPECT_EQ(s.midWarning(), "");
  ShopDojoRecord record(mode().db());
  record.noteCapturedSale(QStringLiteral("12345678"), clock.now(), Json::parse(R"([{"value":"MID: 87654321"}])"));
  EXPECT_EQ(s.midWarning(), "The merchant ID on your last Dojo receipt (87654321) is not the one you gave us "
                            "(12345678). Card payments still work. Please check your MID.");
  const std::pair<const char*, const char*> words[] = {{"AVAILABLE", "Ready"},
                                                       {"BUSY", "In use"},
                                                       {"OFFLINE", "Offline. Check it is switched on."},
                                                       {"", "Unknown"},
                                                       {"UNKNOWN", "Unknown"},
                                                       {"POWEREDDOWN", "Powereddown"},
                                                       {"x", "x"}};
  for (const auto& [status, shown] : words) EXPECT_EQ(CardMachineSetupState::statusWords(status), shown) << status;
}

// The merchant-id check of the shop's record: a conclusive check is not made again for the same account MID.
TEST_F(CardMachineSetup, TheShopRecordNotesSalesAndChecksTheMidOnce) {
  ShopDojoRecord record(mode().db(), &log());
  const Json matching = Json::parse(R"([{"value":"MID: ****5678"}])");
  const Json zeros = Json::parse(R"([{"value":"MID: ****0000"}])");
  const Json other = Json::parse(R"([{"value":"MID: 11112222"}])");
  struct Step {
    std::optional<QString> mid;
    Json receipt;
    const char* result;
    const char* receiptMid;
  } steps[] = {
      {QString("12345678"), zeros, "notFound", "****0000"},      // proves nothing: checked again next time
      {QString("12345678"), matching, "matched", "****5678"},
      {QString("12345678"), other, "matched", "****5678"},       // conclusive: not checked again
      {QString("1234-5679"), other, "differs", "11112222"},      // a new account MID is checked
      {std::nullopt, matching, "noMid", "****5678"},
      {std::nullopt, other, "noMid", "****5678"},
  };
  QDateTime at = clock.now();
  for (const Step& step : steps) {
    at = at.addSecs(60);
    record.noteCapturedSale(step.mid, at, step.receipt);
    const Json check = record.midCheckDetail();
    EXPECT_EQ(check["result"], step.result);
    EXPECT_EQ(check["receiptMid"], step.receiptMid);
    EXPECT_EQ(jr::textOr(mode().db()->metaJson("dojo"), {"lastPaymentAt"}), at.toUTC().toString(Qt::ISODateWithMs));
  }
  EXPECT_EQ(logLine("the merchant id on the card receipt was checked")->level, LogLevel::info);
  record.chooseTerminal(" T9 ", " tm_9 ");
  EXPECT_EQ(record.terminalId(), "T9");
  EXPECT_EQ(record.terminalApiId(), "tm_9");
  record.clearTerminal();
  EXPECT_EQ(record.terminalId(), "");
  EXPECT_EQ(mode().db()->metaJson("dojo")["midCheck"]["result"], "noMid") << "the other fields stay";
}

// The key is kept in the secure store and nowhere else: not in the preferences, the shop's database (or its
// journal), a backup, the log or any answer or error text, whatever the provider answers.
TEST_F(CardMachineSetup, TheKeyIsFoundNowhereButTheSecureStore) {
  CardMachineSetupState& s = open();
  s.setKey(FakeDojoApi::kKey);
  act([](CardMachineSetupState& s) { s.saveKey(); });
  ASSERT_TRUE(s.hasKey());
  s.pick(0);
  // Sales and refusals through the shop's own device API, the provider quoting the key back.
  const QByteArray quoted = QByteArray(R"({"detail":"Key )") + FakeDojoApi::kKey + R"( refused"})";
  std::vector<HttpResponse> answers;
  answers.push_back(device("POST", "/api/device/terminal/sale", Json{{"terminalId", "T100"}, {"amount", 5}}));
  dojo.queue("POST", "/terminal-sessions", ScriptedResponse::make(500, quoted, "application/json"));
  answers.push_back(device("POST", "/api/device/terminal/sale", Json{{"terminalId", "T200"}, {"amount", 6}}));
  dojo.queue("GET", "/terminals", ScriptedResponse::make(401, quoted, "application/json"));
  answers.push_back(device("GET", "/api/device/terminals"));
  const QString at = jr::textOr(Json::parse(answers[0].body.toStdString()), {"at"});
  for (int i = 0; i < 4; ++i)
    answers.push_back(device("GET", "/api/device/terminal/status?at=" + QUrl::toPercentEncoding(at)));
  answers.push_back(device("GET", "/api/device/me"));
  for (const HttpResponse& a : answers) EXPECT_FALSE(a.body.contains(FakeDojoApi::kKey)) << a.body.toStdString();
  act([](CardMachineSetupState& s) { s.find(); });
  EXPECT_FALSE(s.message().contains(FakeDojoApi::kKey));

  // A backup of the shop, the preferences, every file of the shop's folder and the log.
  const QByteArray backupText = QByteArray::fromStdString(
      ShopDb::exportTextFrom(mode().db()->folder(), QStringLiteral("2026-01-15T12:00:00Z")));
  EXPECT_TRUE(backupText.contains("T100")) << "the backup has the shop's card record";
  EXPECT_FALSE(backupText.contains(FakeDojoApi::kKey));
  await(prefs().written());
  log().flushPending();
  QStringList files{data.prefsFile(), data.paths().documentsFile(QString::fromLatin1(DevLog::kFileName))};
  QDirIterator it(mode().db()->folder(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  for (const QString& f : files) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.toStdString();
    EXPECT_FALSE(file.readAll().contains(FakeDojoApi::kKey)) << f.toStdString();
  }
  for (const LogLine& line : log().lines())
    EXPECT_FALSE((line.message + line.detail.value_or(QString())).contains(FakeDojoApi::kKey));
  EXPECT_EQ(await(secrets.inner.read("solin.dojoKey.acc-1")), QString(FakeDojoApi::kKey)) << "where it is kept";

  // Signing out deletes it.
  mode().uninstall();
  state.reset();
  await(session().signOut());
  EXPECT_EQ(await(secrets.inner.read("solin.dojoKey.acc-1")), std::nullopt);
}

}  // namespace
