#pragma once
// The device API's base addresses as the services read them: at each call, so that a hub server named or dropped
// meanwhile is followed at once.

#include "session/config.h"

#include <QString>
#include <functional>

namespace tavrin {

struct ApiBases {
  std::function<QString()> api;    // reads of device state
  std::function<QString()> cloud;  // the cloud itself
  std::function<QString()> write;  // writes the hub server takes over

  // The bases of a session's `Config` (which must outlive the functions).
  static ApiBases of(const Config& config) {
    return ApiBases{[&config] { return config.apiBase(); }, [&config] { return config.cloudBase(); },
                    [&config] { return config.writeBase(); }};
  }
  // One address for all three (tests, benchmarks).
  static ApiBases fixed(const QString& base) {
    return ApiBases{[base] { return base; }, [base] { return base; }, [base] { return base; }};
  }
};

}  // namespace tavrin
