#pragma once
// The shop hub's day book as a till sees it, on a fake hub: every "taken" payment is kept once per id and answered
// with the list of takings to every link, and "takingsGet" is answered with the list to the link that asked. While
// `silent` is set, payments are recorded but nothing is answered.

#include "lan/fake_hub.h"

#include <QStringList>

namespace tavrin::test {

class FakeHubBook {
 public:
  explicit FakeHubBook(FakeHub& hub) : hub_(hub) {
    hub_.onFrame = [this](std::size_t link, const Json& frame) {
      const QString type = jr::textOr(frame, {"type"});
      if (type == QLatin1String("taken")) {
        const Json& p = frame["payment"];
        const QString id = jr::textOr(p, {"id"});
        if (!ids.contains(id)) {
          ids << id;
          takings.push_back(p);
        }
        if (silent) return;
        for (std::size_t i = 0; i < hub_.links.size(); ++i)
          if (hub_.links[i]->isValid()) hub_.send(i, list());
      }
      if (type == QLatin1String("takingsGet") && !silent) {
        Json answer = list();
        answer["day"] = frame.value("day", Json());
        hub_.send(link, answer);
      }
    };
  }

  Json list() const { return Json{{"type", "takings"}, {"takings", takings}}; }

  bool silent = false;
  QStringList ids;
  Json takings = Json::array();

 private:
  FakeHub& hub_;
};

}  // namespace tavrin::test
