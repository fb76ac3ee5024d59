#pragma once
// A network card machine behind the device API, as the cloud answers for it on 127.0.0.1: sales started on
// "/api/device/terminal/sale", followed on "/api/device/terminal/status", cancelled and signed. Each sale plays a
// script: how many status answers it shows a prompt before it ends, how it ends, whether it asks for a signature.
// Every sale, its polls and its end are recorded, so a test can tell which sales the machine approved. A sale of a
// basket (its "reference") that the machine approved, or is still taking, is answered 409 with that earlier sale, as
// the device API answers a basket that is paid already, and charges nothing: its status then tells how it ended.

#include "core/domain/json.h"
#include "support/fake_http_server.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin::test {

struct TerminalScript {
  int startStatus = 202;         // 202: started; 409: already paid (follows the earlier sale); other: refused
  QByteArray startBody;          // the start's body when not 202 (empty: {"message": refusal}, or for 409 the last
                                 // sale's {"at", "paidAmount"})
  QString refusal = QStringLiteral("Terminal busy");
  int pollsBeforeEnd = 2;        // status answers before the sale ends
  bool approve = true;
  QString result = QStringLiteral("SUCCESSFUL");  // the end's result word
  int signatureAtPoll = -1;      // the poll at which the machine asks for a signature (−1: never)
  int signaturePolls = 0;        // how many polls the signature prompt stays
  QString card = QStringLiteral("VISA");
  QString last4 = QStringLiteral("4242");
  QString cancelRefusal;         // not empty: the cancel is refused (409) with this message
  int statusStatus = 200;        // the status endpoint's HTTP status
  QByteArray statusBody;         // a body instead of the JSON answer (not empty)
};

struct TerminalSaleRecord {
  QString at;
  QString terminalId;
  double amount = 0;
  QString currency;
  QString reference;  // the basket's identity the sale came with (empty: none)
  int polls = 0;
  bool finished = false;
  bool approved = false;
  QString ref;
  int cancels = 0;
  std::optional<bool> signature;
  TerminalScript script;
};

class FakeCardTerminal {
 public:
  explicit FakeCardTerminal(FakeHttpServer& server);

  // The script of the next sales, in order; when none is queued `standing` is played.
  std::deque<TerminalScript> next;
  // Called as each sale request arrives, before it is answered.
  std::function<void(const RecordedRequest&)> onStart;
  TerminalScript standing;
  std::vector<TerminalSaleRecord> sales;

  const TerminalSaleRecord* saleAt(const QString& at) const;
  int approvedCount() const;
  // The sales the machine approved for that basket.
  int approvedFor(const QString& reference) const;

 private:
  std::optional<ScriptedResponse> answer(const RecordedRequest& r);
  TerminalSaleRecord* find(const QString& at);
  int counter_ = 0;
};

}  // namespace tavrin::test
