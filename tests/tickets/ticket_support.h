#pragma once
// Helpers of the ticket tests: orders from JSON text, the texts of a ticket's lines, the fixture and golden
// folders.

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "printing/receipt.h"

#include <QString>

#include <vector>

namespace tavrin::test {

// An order read from JSON text the way the feed reads it.
Order orderOf(const char* json);
Order orderOf(const Json& json);
// The order of a fixture file (tests/tickets/fixtures/<name>.json) and the fixture's whole JSON.
Json fixtureJson(const QString& name);

// Every line's text, in order.
std::vector<QString> textsOf(const Receipt& receipt);

}  // namespace tavrin::test
