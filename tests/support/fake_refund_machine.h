#pragma once
// The card machine's refunds behind the device API, as the cloud answers them on 127.0.0.1: a refund started on
// "/api/device/orders/<id>/terminal-refund", followed on ".../terminal-status", cancelled and signed on
// "/api/device/terminal/cancel" and ".../signature", and a refund recorded by hand on ".../refund-recorded". Each
// refund plays a script (how many status answers it waits, how it ends, whether it asks for a signature); every
// refund, its polls and its end are recorded, so a test can tell which refunds the machine approved. The status of
// an order's last refund stays answerable after it ended (a till that restarts asks it). Header only.

#include "support/fake_http_server.h"

#include <QRegularExpression>

#include <deque>
#include <optional>
#include <vector>

namespace tavrin::test {

struct RefundScript {
  int startStatus = 202;  // 202 started; anything else refused with `refusal`
  QString refusal = QStringLiteral("Terminal busy");
  int pollsBeforeEnd = 1;  // status answers that say "waiting" before the end
  QString result = QStringLiteral("SUCCESSFUL");  // the end's result word (approved when `ok`)
  bool ok = true;
  int signatureAtPoll = -1;  // the poll whose answer asks for a signature (−1: never)
  int statusStatus = 200;    // the status endpoint's HTTP status while waiting (404: answered elsewhere)
  int recordStatus = 200;    // the answer to a refund recorded by hand
  QString recordRefusal = QStringLiteral("The order has no card payment");
};

struct RefundRecord {
  QString orderId;
  QString session;
  double amount = 0;  // pence / 100
  int polls = 0;
  bool finished = false;
  bool approved = false;
  int cancels = 0;
  std::optional<bool> signature;
  RefundScript script;
};

class FakeRefundMachine {
 public:
  explicit FakeRefundMachine(FakeHttpServer& server) : server_(server) {
    server_.setResponder([this](const RecordedRequest& r) { return answer(r); });
  }
  ~FakeRefundMachine() { server_.setResponder(nullptr); }

  std::deque<RefundScript> next;  // the scripts of the next refunds; `standing` once none is queued
  RefundScript standing;
  std::vector<RefundRecord> refunds;
  QList<Json> recorded;  // bodies of refunds recorded by hand

  int approvedCount() const {
    int n = 0;
    for (const RefundRecord& r : refunds) n += r.finished && r.approved;
    return n;
  }

 private:
  RefundRecord* lastOf(const QString& orderId) {
    for (auto it = refunds.rbegin(); it != refunds.rend(); ++it)
      if (it->orderId == orderId) return &*it;
    return nullptr;
  }
  RefundRecord* bySession(const QString& session) {
    for (RefundRecord& r : refunds)
      if (r.session == session) return &r;
    return nullptr;
  }

  std::optional<ScriptedResponse> answer(const RecordedRequest& r) {
    static const QRegularExpression order(QStringLiteral("^/api/device/orders/([^/]+)/([a-z-]+)$"));
    const QRegularExpressionMatch m = order.match(r.path);
    if (r.path == QLatin1String("/api/device/terminal/cancel")) {
      if (RefundRecord* rec = bySession(jr::textOr(r.json(), {"at"}))) ++rec->cancels;
      return ScriptedResponse::json({{"ok", true}}, 202);
    }
    if (r.path == QLatin1String("/api/device/terminal/signature")) {
      if (RefundRecord* rec = bySession(jr::textOr(r.json(), {"at"}))) rec->signature = jr::trueOnly(r.json(), {"accepted"});
      return ScriptedResponse::json({{"ok", true}}, 202);
    }
    if (!m.hasMatch()) return std::nullopt;
    const QString orderId = QUrl::fromPercentEncoding(m.captured(1).toUtf8());
    const QString what = m.captured(2);
    if (what == QLatin1String("terminal-refund") && r.method == QLatin1String("POST")) {
      RefundRecord rec;
      rec.orderId = orderId;
      rec.script = next.empty() ? standing : next.front();
      if (!next.empty()) next.pop_front();
      rec.amount = jr::numberOr(r.json(), {"amount"}, 0);
      if (rec.script.startStatus != 202 && rec.script.startStatus != 200) {
        rec.finished = true;
        refunds.push_back(rec);
        return ScriptedResponse::json({{"message", rec.script.refusal.toStdString()}}, rec.script.startStatus);
      }
      rec.session = QStringLiteral("sess-%1").arg(refunds.size() + 1);
      refunds.push_back(rec);
      return ScriptedResponse::json({{"at", rec.session.toStdString()}, {"tpi", "tm-1"}}, 202);
    }
    if (what == QLatin1String("terminal-status")) {
      RefundRecord* rec = lastOf(orderId);
      if (!rec) return ScriptedResponse::make(404);
      if (!rec->finished) {
        ++rec->polls;
        if (rec->script.statusStatus != 200) return ScriptedResponse::make(rec->script.statusStatus);
        if (rec->polls <= rec->script.pollsBeforeEnd && rec->cancels == 0) {
          const bool sign = rec->polls == rec->script.signatureAtPoll;
          return ScriptedResponse::json({{"waiting", true},
                                         {"showing", sign ? "SIGNATURE_VERIFICATION" : "PRESENT_CARD"},
                                         {"status", "Initiated"}});
        }
        rec->finished = true;
        rec->approved = rec->script.ok && rec->cancels == 0;
      }
      const bool ok = rec->approved;
      return ScriptedResponse::json({{"waiting", false},
                                     {"ok", ok},
                                     {"result", ok ? rec->script.result.toStdString()
                                                   : rec->cancels > 0 ? "CANCELLED" : rec->script.result.toStdString()},
                                     {"ref", ("ref-" + rec->session).toStdString()}});
    }
    if (what == QLatin1String("refund-recorded")) {
      RefundScript s = next.empty() ? standing : next.front();
      recorded.push_back(r.json());
      if (s.recordStatus != 200) return ScriptedResponse::json({{"message", s.recordRefusal.toStdString()}}, s.recordStatus);
      return ScriptedResponse::json({{"ok", true}});
    }
    return std::nullopt;
  }

  FakeHttpServer& server_;
};

}  // namespace tavrin::test
