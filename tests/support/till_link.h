#pragma once
// A till's link to a (fake) shop hub on 127.0.0.1 with short redial times, started and waited for until greeted
// (at most five seconds; the caller checks `greeted()`).

#include "lan/lan_session.h"
#include "lan/master_client.h"
#include "support/await.h"
#include "support/test_env.h"

#include <memory>

namespace tavrin::test {

inline std::unique_ptr<lan::MasterClient> tillLink(const QString& hubUrl, lan::LanRegistry& registry, DevLog& log,
                                                   const Clock& clock) {
  lan::MasterClientTimings t;
  t.helloMs = 50;
  t.dialMs = 1000;
  t.cleanRedialMs = 30;
  t.failedRedialMs = 60;
  auto link = std::make_unique<lan::MasterClient>(Json{{"name", "Till 1"}, {"role", "pos"}}, [](const Json&) {},
                                                  [](bool) {}, log, clock, registry, nullptr, nullptr, t);
  await(link->start(hubUrl, std::nullopt, false));
  waitUntil([&link] { return link->greeted(); }, 5000);
  return link;
}

}  // namespace tavrin::test
