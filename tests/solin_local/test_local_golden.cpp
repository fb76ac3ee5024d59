// Every route's answers, exactly: status, content type and body byte for byte, against stored transcripts (fake
// clock, seeded random source). TAVRIN_UPDATE_GOLDEN=1 rewrites the transcripts after an intended change.

#include "solin/local/solin_image_server.h"
#include "solin_local/shop_fixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Drives a freshly installed shop through fixed sequences of requests and gathers the exchanges in
// one text, which each test ends by checking against its stored file. `step` sends a request and
// records it; `compare` evens out the picture server's port and looks for the first difference.
// The steps of a test share one shop, so an answer can depend on the steps before it, and moving,
// adding or dropping one can change the text further down. Ids and payment references needed later
// are taken from earlier answers, which is why those steps keep their result. `compare` reads the
// port from the running shop, so it belongs after the last step and before any uninstall.
class Golden : public ShopTest {
 protected:
  void SetUp() override { install(); }

  // Sends through the fixture's `call` and adds one block to the transcript: a "### METHOD path"
  // line, the request body if there is one, the status with the content type, the answer's body
  // and an empty line. Requests sent with `call`, `post` or `get` directly leave nothing in the
  // transcript.
  Answer step(const QString& method, const QString& path, const std::optional<Json>& body = std::nullopt) {
    Answer a = call(method, path, body);
    transcript += "### " + method.toUtf8() + ' ' + path.toUtf8() + '\n';
    // An empty object still counts as a body and is written as "{}"; only a request sent with no
    // body at all has no line here.
    if (body) transcript += QByteArray::fromStdString(body->dump()) + '\n';
    transcript += QByteArray::number(a.status) + ' ' + a.contentType + '\n' + a.body + "\n\n";
    return a;
  }

  // Compares with the stored transcript; the picture server's port, which the system chose, is written "PORT".
  void compare(const char* name) {
    // The port is replaced in a copy, so the recorded transcript keeps what was really answered.
    QByteArray got = transcript;
    if (shop && shop->pictures()) {
      const QByteArray port = QByteArray::number(shop->pictures()->port());
      got.replace("127.0.0.1:" + port, "127.0.0.1:PORT");
      // The image version ends in "-" and the port. Matching the dash and the closing quote as
      // well keeps the same digits elsewhere, in an amount or an id, from being replaced.
      got.replace("-" + port + "\"", "-PORT\"");
    }
    const QString file = QDir(QStringLiteral(TAVRIN_SOLIN_GOLDEN_DIR)).filePath(QString::fromLatin1(name) + ".txt");
    // Being set is enough, whatever the value, so "0" rewrites the files too. Nothing is compared
    // in such a run; the difference has to be read in the stored files afterwards.
    if (qEnvironmentVariableIsSet("TAVRIN_UPDATE_GOLDEN")) {
      QFile out(file);
      // Opening for writing empties the former transcript. Text mode is left off here and in the
      // read below, so line endings are the same bytes on every platform. The folder must exist
      // already, as opening a file does not create it.
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(got);
      return;
    }
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << "no transcript " << file.toStdString()
                                             << " (run once with TAVRIN_UPDATE_GOLDEN=1)";
    const QList<QByteArray> want = in.readAll().split('\n');
    const QList<QByteArray> have = got.split('\n');
    for (qsizetype i = 0; i < std::max(want.size(), have.size()); ++i) {
      const QByteArray w = i < want.size() ? want[i] : QByteArray("<end>");
      const QByteArray h = i < have.size() ? have[i] : QByteArray("<end>");
      if (w != h) {
        // Stops at the first difference, because one extra line shifts all that follow and would
        // report each of them. An answer's JSON can be one very long line, so both sides are cut
        // at 400 bytes; a difference further along shows by its line number only.
        ADD_FAILURE() << name << ".txt line " << i + 1 << "\n  want: " << w.left(400).toStdString()
                      << "\n  have: " << h.left(400).toStdString();
        return;
      }
    }
  }

  // Reads the list with `get`, so the lookup stays out of the transcript. The list must have at
  // least one row, and that row a text `_id`.
  QString firstId(const QString& path) { return QString::fromStdString(get(path)[0]["_id"].get<std::string>()); }

  // Grows with each `step`. The test framework builds a new fixture object for each test, so it
  // starts empty every time.
  QByteArray transcript;
};

// The device's own routes, with settings changed midway and the profile read at the start and
// again near the end, so the transcript shows what the changes left behind.
TEST_F(Golden, Device) {
  step("GET", "/api/device/me");
  step("GET", "/api/device/bootstrap");
  step("GET", "/api/device/menu-version");
  step("GET", "/api/device/peers");
  step("GET", "/api/device/me/jobs");
  step("POST", "/api/device/me/log", Json{{"lines", Json::array()}});
  step("POST", "/api/device/me/lan", Json{{"ip", "10.0.0.2"}});
  step("GET", "/api/device/app-update");
  step("POST", "/api/device/me/papers", Json{{"prints", "none"}, {"invoice", "ask"}});
  step("POST", "/api/device/me/papers", Json{{"prints", "kitchen"}, {"invoice", "never"}});
  step("POST", "/api/device/me/papers", Json{{"prints", "everything"}});
  step("POST", "/api/device/me/printers", Json{{"printers", Json::array()}});
  step("POST", "/api/device/me/share-printer", Json{{"on", true}});
  step("POST", "/api/device/me/print-arrivals", Json{{"on", true}});
  step("GET", "/api/device/print-template");
  step("GET", "/api/device/known-printers");
  step("GET", "/api/printers/scan");
  step("GET", "/api/device/room");
  step("GET", "/api/device/sensors");
  step("POST", "/api/device/sensor-key", Json{{"key", "k"}});
  step("GET", "/api/device/attendance-qr");
  step("POST", "/api/device/loyalty/earn", Json{{"card", "c"}});
  step("GET", "/api/device/partner/list");
  step("POST", "/api/device/partner/verify", Json{{"code", "x"}});
  step("POST", "/api/manage/branch/settings",
       Json{{"tableService", false}, {"defaultOrderType", "takeaway"}, {"kioskReceipt", "always"},
            {"kioskReceiptFromHour", 20}, {"services", Json::array({"collection", "takeaway", "delivery"})},
            {"askFeedback", "yes"}});
  // A fraction for a field that was sent as the whole hour 20 just before, so the transcript fixes
  // how a part of an hour is treated.
  step("POST", "/api/manage/branch/settings", Json{{"kioskReceiptFromHour", 20.5}});
  step("GET", "/api/admin/devices");
  // Mixes usable and odd values in one request: a number among the tab names and an orientation
  // that is only a space.
  step("PATCH", "/api/admin/devices/dev-1",
       Json{{"tabs", Json::array({"Home", 3})}, {"hasDrawer", false}, {"ordersView", "grid"}, {"orientation", " "}});
  step("PATCH", "/api/admin/devices/other", Json{{"hasDrawer", true}});
  step("GET", "/api/device/me");
  // Kept last so that nothing it changes can reach the answers above.
  step("DELETE", "/api/device/me");
  compare("device");
}

// Builds a section, an option group and an item that refers to both, changes them through the
// admin, manage and device routes, then deletes the item before its section.
TEST_F(Golden, Menu) {
  step("GET", "/api/admin/menu/categories");
  const Json section = step("POST", "/api/admin/menu/categories", Json{{"name", "Specials"}, {"tileImage", nullptr}}).json();
  const QString sectionId = QString::fromStdString(section["_id"].get<std::string>());
  step("POST", "/api/admin/menu/categories", Json{{"name", " "}});
  step("PUT", "/api/admin/menu/categories/" + sectionId, Json{{"description", "Today only"}});
  step("PATCH", "/api/manage/menu/categories/" + sectionId, Json{{"posSlot", "top"}, {"posOrder", 2.7}});
  step("PATCH", "/api/manage/menu/categories/" + sectionId, Json{{"posSlot", "middle"}});
  step("PATCH", "/api/manage/menu/categories/nope", Json{{"posSlot", "top"}});

  // The values differ on purpose: one has spaces around its name and its price as text, one has a
  // price of zero, and one is blank.
  const Json group = step("POST", "/api/admin/menu/options",
                          Json{{"name", "Size"}, {"values", Json::array({Json{{"value", " Large "}, {"price", "0.5"}},
                                                                          Json{{"value", "Small"}, {"price", 0}},
                                                                          Json{{"value", " "}}})},
                               {"maxChoices", 1}})
                         .json();
  const QString groupId = QString::fromStdString(group["_id"].get<std::string>());
  // "LARGE" differs from the earlier " Large " only in case and spaces and brings a new price, so
  // the answer shows what becomes of a value that is sent again in another spelling.
  step("PUT", "/api/admin/menu/options/" + groupId,
       Json{{"name", "Size"}, {"displayType", "radio"}, {"values", Json::array({Json{{"value", "LARGE"}, {"price", 0.6}}})}});
  step("POST", "/api/admin/menu/options", Json{{"values", Json::array()}});
  step("PUT", "/api/admin/menu/options/nope", Json{{"name", "x"}});
  step("GET", "/api/admin/menu/options");

  // The section arrives as an object holding its id instead of the plain id, one option refers to
  // a group that does not exist, and no price is given. The availability step below therefore
  // switches on an item that has not been priced yet.
  const Json item = step("POST", "/api/admin/menu/items",
                         Json{{"name", "Pie"}, {"categoryId", Json{{"_id", sectionId.toStdString()}}},
                              {"options", Json::array({Json{{"optionId", groupId.toStdString()}, {"required", true}},
                                                       Json{{"optionId", "gone"}}})},
                              {"needsPrice", false}})
                        .json();
  const QString itemId = QString::fromStdString(item["_id"].get<std::string>());
  step("POST", "/api/admin/menu/items", Json{{"price", 3}});
  step("PATCH", "/api/admin/menu/items/" + itemId + "/availability", Json{{"active", true}});
  step("PATCH", "/api/device/menu/items/" + itemId + "/availability", Json{{"active", false}});
  // Carries an `_id` other than the one in the path. The steps below go on using `itemId`, so
  // their answers show which of the two the item kept.
  step("PUT", "/api/admin/menu/items/" + itemId, Json{{"price", 3.5}, {"_id", "new"}, {"image", "http://127.0.0.1:1/solinimg/abcdef123456.png"}});
  step("PATCH", "/api/admin/menu/items/" + itemId + "/availability", Json{{"active", "yes"}});
  step("PATCH", "/api/device/menu/items/" + itemId + "/feature", Json{{"favorite", true}});
  step("PATCH", "/api/device/menu/items/nope/feature", Json{{"favorite", true}});
  step("POST", "/api/device/menu/option-availability", Json{{"value", " Large "}, {"active", false}, {"by", "Sam"}});
  step("POST", "/api/device/menu/option-availability", Json{{"value", "Large"}});
  // Names one item that exists and one that does not; the list read below shows the order that
  // results.
  step("POST", "/api/device/menu/items/reorder", Json{{"order", Json::array({itemId.toStdString(), "missing"})}});
  step("POST", "/api/device/menu/categories/reorder", Json{{"order", Json::array()}});
  step("GET", "/api/admin/menu/items");
  step("GET", "/api/device/bootstrap");
  // A one-pixel picture.
  const Json picture = step("POST", "/api/admin/menu/upload",
                            Json{{"dataBase64", "data:image/png;base64,iVBORw0KGgo="}, {"contentType", "image/png"}})
                           .json();
  step("POST", "/api/admin/menu/upload", Json{{"dataBase64", "***"}});
  step("POST", "/api/admin/menu/upload", Json{{"dataBase64", ""}});
  // The last part of the address is the file name: an address ending in "/solinimg/x.png" gives
  // "x.png", which the picture route takes after its "solinimg/" prefix.
  const QString name = QString::fromStdString(picture["url"].get<std::string>()).section('/', -1);
  step("GET", "/api/menu/img?p=solinimg/" + name);
  // Names the shop's database by a step out of the picture folder, with the slash encoded; the
  // next request has a plain name that no step uploaded.
  step("GET", "/api/menu/img?p=solinimg/..%2Fshop.db");
  step("GET", "/api/menu/img?p=solinimg/abcdef123456.jpg");
  step("DELETE", "/api/admin/menu/items/" + itemId);
  step("DELETE", "/api/admin/menu/categories/" + sectionId);
  step("GET", "/api/device/menu-version");
  compare("menu");
}

// Logins, staff records and PINs. Letter case in email addresses varies throughout, so the
// transcript also shows when two spellings count as one person.
TEST_F(Golden, Staff) {
  // Looked up before any step adds staff, while the first row is still the owner's.
  const QString owner = firstId("/api/admin/staff");
  step("POST", "/api/auth/login", Json{{"email", "OWNER@example.com"}, {"password", "907580"}, {"subdomain", "x"}});
  step("POST", "/api/auth/login", Json{{"email", "owner@example.com"}, {"password", "000000"}});
  const Json sam = step("POST", "/api/admin/staff",
                        Json{{"firstName", " Sam "}, {"lastName", "Lee"}, {"email", "Sam@Example.com"}, {"role", "owner"}})
                       .json();
  const QString samId = QString::fromStdString(sam["_id"].get<std::string>());
  // Sam's address again, in other letter case and for another person; further down Sam's own
  // record is sent the address in a third spelling.
  step("POST", "/api/admin/staff", Json{{"firstName", "Ann"}, {"email", "sam@example.COM"}});
  step("POST", "/api/admin/staff", Json{{"lastName", "Nobody"}});
  step("PUT", "/api/admin/staff/" + samId, Json{{"role", "manager"}, {"email", "SAM@example.com"}});
  // This and the next request try to switch off and to demote the owner, and near the end the
  // owner is deleted. The order matters, since the PIN resets between them name the owner as the
  // manager.
  step("PUT", "/api/admin/staff/" + owner, Json{{"isActive", false}});
  step("PUT", "/api/admin/staff/" + owner, Json{{"role", "staff"}});
  // Four attempts on one PIN: a shorter new one, a new one equal to the current, a wrong current
  // one, and last a change with neither of these faults.
  step("POST", "/api/device/staff/" + samId + "/pin", Json{{"current", "907580"}, {"next", "1234"}});
  step("POST", "/api/device/staff/" + samId + "/pin", Json{{"current", "907580"}, {"next", "907580"}});
  step("POST", "/api/device/staff/" + samId + "/pin", Json{{"current", "111111"}, {"next", "246810"}});
  step("POST", "/api/device/staff/" + samId + "/pin", Json{{"current", "907580"}, {"next", "246810"}});
  step("POST", "/api/device/staff/" + samId + "/pin/reset", Json{{"managerId", owner.toStdString()}, {"managerPin", "907580"}});
  // Stands between two resets approved by the owner: the one above sends the owner's earlier PIN,
  // the one below the new one. Moved elsewhere, one of them would be sending the wrong PIN.
  step("POST", "/api/device/staff/" + owner + "/pin", Json{{"current", "907580"}, {"next", "135790"}});
  step("POST", "/api/device/staff/" + samId + "/pin/reset", Json{{"managerId", owner.toStdString()}, {"managerPin", "135790"}});
  step("POST", "/api/device/staff/" + samId + "/pin/reset", Json{{"managerId", samId.toStdString()}, {"managerPin", "1"}});
  step("DELETE", "/api/admin/staff/" + samId);
  step("DELETE", "/api/admin/staff/" + owner);
  step("POST", "/api/auth/login", Json{{"email", "sam@example.com"}, {"password", "907580"}});
  step("GET", "/api/admin/staff");
  compare("staff");
}

// Takes two orders, one unpaid with lines for two stations and one already paid by card, and leads
// them through status, payment, service type, printing and cancelling before reading the lists.
TEST_F(Golden, Orders) {
  Json first = orderPayload("pos-1", 2.5, 2);
  first["items"][0]["selectedOptions"] = Json::array({Json{{"value", "Oat"}, {"price", 0.4}}});
  // The second line uses `price` where others use `unitPrice`, has its quantity as text and goes
  // to the bar, so the order has two stations to report ready separately.
  first["items"].push_back(Json{{"name", "Cake"}, {"quantity", "2"}, {"price", 3}, {"station", "bar"}});
  first["serviceCharge"] = 1;
  first["takenBy"] = "Sam";
  step("POST", "/api/device/orders", first);
  // The same client id again: the order is taken once, and the second answer returns it without
  // using another number.
  step("POST", "/api/device/orders", first);
  step("POST", "/api/device/orders", Json{{"items", Json::array()}});
  step("POST", "/api/device/orders", Json::object());
  Json paid = orderPayload("pos-2", 4);
  paid["alreadyPaid"] = true;
  paid["paymentMethod"] = "card";
  paid["cardRef"] = "ts_abc";
  paid["tipAmount"] = 0.5;
  // More digits than pence can hold. Totals are kept rounded to pence, so 4.004 becomes 4.00.
  paid["totalAmount"] = 4.004;
  step("POST", "/api/device/orders", paid);
  step("PATCH", "/api/device/orders/pos-1/status", Json{{"status", "ready"}, {"station", "kitchen"}, {"by", "s1"}});
  step("PATCH", "/api/device/orders/pos-1/status", Json{{"status", "ready"}, {"station", "bar"}});
  step("PATCH", "/api/device/orders/pos-1/status", Json{{"status", "served"}});
  // Finds the order by its number instead of its client id. The shop is new and pos-1 was its
  // first order, so its number is JOES-1; an order taken before it would break this step.
  step("PATCH", "/api/device/orders/JOES-1/payment", Json{{"paymentMethod", "cash"}, {"discount", 1}, {"discountReason", "Regular"}});
  step("PATCH", "/api/device/orders/pos-1/payment", Json::object());
  step("PATCH", "/api/device/orders/pos-1/service-type", Json{{"orderType", "delivery"}});
  step("PATCH", "/api/device/orders/pos-2/service-type", Json{{"orderType", "table"}, {"tableNumber", "4"}});
  step("POST", "/api/device/orders/pos-2/print", Json{{"station", ""}, {"status", "printed"}});
  step("POST", "/api/device/orders/none/print", Json{{"status", "printed"}});
  step("PATCH", "/api/device/orders/pos-2/status", Json{{"status", "cancelled"}, {"reason", "Wrong table"}});
  step("PATCH", "/api/device/orders/pos-2/status", Json{{"status", "ready"}});
  step("PATCH", "/api/device/orders/nope/payment", Json::object());
  step("GET", "/api/device/orders");
  step("GET", "/api/device/orders?view=all&limit=1");
  step("GET", "/api/staff/orders");
  compare("orders");
}

// Follows two sittings from opening through part payment, moving, merging, voiding and closing,
// after a few steps on the table plan itself.
TEST_F(Golden, Tables) {
  step("GET", "/api/device/table-defs");
  const Json def = step("POST", "/api/staff/table-defs", Json{{"number", " A1 "}, {"seats", 3.9}, {"room", "Garden"}}).json();
  const QString defId = QString::fromStdString(def["_id"].get<std::string>());
  // The number of the table just made, in lower case, without spaces and under the other field
  // name.
  step("POST", "/api/staff/table-defs", Json{{"tableNumber", "a1"}});
  step("POST", "/api/staff/table-defs", Json{{"name", "No number"}});
  step("PATCH", "/api/staff/table-defs/" + defId, Json{{"name", " Window "}, {"seats", "four"}, {"isActive", false}});
  step("PATCH", "/api/staff/table-defs/nope", Json{{"name", "x"}});
  step("GET", "/api/staff/table-defs");

  step("POST", "/api/device/tables", Json{{"tableNumber", "5"}, {"clientSessionId", "tab-5"}, {"staffName", "Sam"}});
  // Table 5 again, with a space after the number and no client session id, while its sitting is
  // open.
  step("POST", "/api/device/tables", Json{{"tableNumber", "5 "}});
  step("POST", "/api/device/tables", Json{{"tableNumber", "6"}, {"clientSessionId", "tab-6"}});
  step("POST", "/api/device/orders", orderPayload("pos-10", 12.5, 1, "5"));
  step("POST", "/api/device/orders", orderPayload("pos-11", 20, 1, "5"));
  step("POST", "/api/device/orders", orderPayload("pos-12", 7.5, 1, "6"));
  // Table 5 owes 12.50 and 20.00. A part payment fills the orders in turn, so 30 puts 12.50 on
  // pos-10 and 17.50 on pos-11, leaving 2.50 owed and the sitting open for the steps below.
  step("POST", "/api/device/tables/tab-5/partial-payment", Json{{"amount", 30}, {"method", "Card"}, {"tip", 2}, {"takenBy", "Sam"}, {"person", 1}});
  step("POST", "/api/device/tables/tab-5/partial-payment", Json{{"amount", 0}});
  // Names the sitting by its table, in capitals and with two spaces, instead of by its session id.
  step("POST", "/api/device/tables/TABLE  5/lock", Json{{"locked", true}, {"staffName", ""}});
  step("POST", "/api/device/tables/nope/lock", Json{{"locked", true}});
  // Table 5 is taken by the other sitting; the next request moves to table 7, where none is open.
  step("PATCH", "/api/device/tables/tab-6", Json{{"tableNumber", "5"}});
  step("PATCH", "/api/device/tables/tab-6", Json{{"tableNumber", "7"}});
  step("POST", "/api/device/tables/tab-5/merge", Json{{"targetId", "tab-5"}});
  step("POST", "/api/device/tables/tab-6/merge", Json{{"targetId", "tab-5"}});
  const Json ledger = step("GET", "/api/device/tables/tab-5/payments").json();
  // The first payment in the ledger is used as one of pos-10's below, which relies on the part
  // payment having reached that order first.
  const QString payment = QString::fromStdString(ledger["payments"][0]["id"].get<std::string>());
  step("POST", "/api/device/orders/pos-10/payments/" + payment + "/void", Json{{"reason", " mistake "}, {"by", "Sam"}});
  step("POST", "/api/device/orders/pos-10/payments/" + payment + "/void", Json{{"reason", "again"}});
  step("POST", "/api/device/orders/pos-10/payments/nope/void", Json::object());
  // Asks for three of a line that has one. A removal takes no more than the line holds, and a line
  // with nothing left is dropped from the order.
  step("PATCH", "/api/device/orders/pos-11/lines", Json{{"remove", Json::array({Json{{"index", 0}, {"qty", 3}}})}, {"reason", "Sent back"}});
  step("PATCH", "/api/device/orders/pos-11/lines", Json{{"remove", Json::array({Json{{"index", 4}, {"qty", 1}}})}});
  step("PATCH", "/api/device/orders/pos-11/lines", Json{{"remove", Json::array()}});
  step("POST", "/api/device/tables/tab-5/discount", Json{{"tableDiscount", nullptr}});
  step("GET", "/api/device/tables");
  step("POST", "/api/device/tables/tab-5/close", Json{{"method", "Card"}, {"service", 2.5}, {"discount", 1}});
  step("POST", "/api/device/tables/tab-5/close", Json{{"method", "cash"}});
  step("POST", "/api/device/tables/nope/close", Json{{"method", "cash"}});
  step("DELETE", "/api/staff/table-defs/" + defId);
  step("GET", "/api/device/tables/tab-5/payments");
  compare("tables");
}

// Cash sessions and takings first, then a card sale and its refund against a fake terminal
// service, whose answers are queued before the requests that need them.
TEST_F(Golden, MoneyAndCards) {
  const Json cashUp = Json{{"openedAt", "2026-01-15T07:00:00.000Z"}, {"openedBy", "Sam"},
                           {"closedAt", "2026-01-15T11:00:00.000Z"}, {"float", 100}, {"counted", 250.5}};
  step("POST", "/api/device/cash-session", cashUp);
  step("POST", "/api/device/cash-session", cashUp);
  step("POST", "/api/device/cash-session", Json{{"float", 10}});
  step("POST", "/api/device/takings", Json{{"id", "tk-1"}, {"amount", 10.125}, {"method", "Card (Dojo)"}, {"label", " Deposit "}, {"orders", Json::array({"pos-1"})}});
  // The id of the taking above with another amount, so the answer shows which of the two stands.
  step("POST", "/api/device/takings", Json{{"id", "tk-1"}, {"amount", 99}});
  // Less than half a penny, so it rounds to nothing.
  step("POST", "/api/device/takings", Json{{"id", "tk-2"}, {"amount", 0.004}});

  step("GET", "/api/device/terminals");
  dojo->sales.push_back(FakeDojo::started("pi_1", "ts_1", 12.5));
  step("POST", "/api/device/terminal/sale", Json{{"terminalId", "t100"}, {"amount", 12.5}});
  step("POST", "/api/device/terminal/sale", Json{{"terminalId", "T200"}, {"amount", 3}});
  const QString at = FakeDojo::saleAt("pi_1", "ts_1");
  dojo->statuses[at] = DojoAnswer{200, Json{{"finished", true}, {"ok", true}, {"result", "SUCCESSFUL"},
                                            {"receipt", Json::array({"MID: 12345678"})}, {"auth", "A1"}, {"last4", "4242"}}};
  // Encoded because these addresses can hold characters with a meaning of their own in a URL: the
  // "#" in the refund address below would end the query there.
  step("GET", "/api/device/terminal/status?at=" + QUrl::toPercentEncoding(at));
  step("POST", "/api/device/terminal/cancel", Json{{"at", at.toStdString()}});
  step("POST", "/api/device/terminal/signature", Json{{"at", at.toStdString()}, {"accepted", true}});

  Json sold = orderPayload("pos-20", 12.5);
  sold["alreadyPaid"] = true;
  sold["paymentMethod"] = "card";
  // The session of the sale scripted above, so the order names the card payment it was paid with.
  sold["cardRef"] = "ts_1";
  step("POST", "/api/device/orders", sold);
  dojo->refunds.push_back(DojoAnswer{202, Json{{"ok", true}, {"at", (QLatin1String(FakeDojo::kHost) + "/terminal-sessions/ts_9#ts_9").toStdString()},
                                               {"requestId", "req-9"}, {"intent", ""}, {"session", "ts_9"}}});
  step("POST", "/api/device/orders/pos-20/terminal-refund", Json{{"amount", 5}});
  // Must be the same text as the `at` in the queued refund, since the fake's reads are looked up
  // by it.
  const QString refundAt = QLatin1String(FakeDojo::kHost) + "/terminal-sessions/ts_9#ts_9";
  // Asked before the fake has a finished result for the refund, then twice after it has one. The
  // last, repeated question shows whether a finished refund is counted once.
  step("GET", "/api/device/orders/pos-20/terminal-status");
  dojo->reads[refundAt] = Json{{"finished", true}, {"ok", true}, {"result", "REFUNDED"}, {"ref", "ts_9"}, {"amount", 5}, {"kind", "MatchedRefund"}};
  step("GET", "/api/device/orders/pos-20/terminal-status");
  step("GET", "/api/device/orders/pos-20/terminal-status");
  // More than the 12.50 the order was sold for.
  step("POST", "/api/device/orders/pos-20/refund-recorded", Json{{"amount", 100}, {"terminalId", "T100"}});
  step("POST", "/api/device/orders/pos-20/refund-recorded", Json::object());
  step("POST", "/api/device/terminal/recover", Json::object());
  compare("money_and_cards");
}

// The sales are sent with `post` and `call`, so the transcript holds only the reports. They cover
// 10 paid by card, 4 × 2 = 8 unpaid at table 3, and a separate card taking of 6 at the same table,
// written with spaces around its number.
TEST_F(Golden, DayReport) {
  Json a = orderPayload("pos-30", 10);
  a["takenBy"] = "Sam";
  post("/api/device/orders", a);
  call("PATCH", "/api/device/orders/pos-30/payment", Json{{"paymentMethod", "card"}});
  post("/api/device/orders", orderPayload("pos-31", 4, 2, "3"));
  post("/api/device/takings", Json{{"id", "tk-9"}, {"amount", 6}, {"method", "Card"}, {"table", " 3 "}, {"label", "Deposit"}});
  step("GET", "/api/device/report/day");
  step("GET", "/api/device/report/day?mode=bank");
  step("GET", "/api/device/report/day?day=2026-01-14");
  // A word where the other request has a date.
  step("GET", "/api/device/report/day?day=yesterday");
  compare("day_report");
}

}  // namespace
