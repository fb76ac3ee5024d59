#pragma once
// A card terminal's own receipt (a sale, its decline or its void), as the terminal hands it over: a list whose
// elements are plain texts or objects with "type", "value"/"text", "left"/"right", "bold", "format", "align",
// "size"/"scale" and "feed". Turned into a `Receipt` so that it prints on the same printers as every other ticket.

#include "core/domain/json.h"
#include "printing/receipt.h"

namespace tavrin::card_receipt {

// The printable receipt, at zoom 0.75, ending with four blank lines. Elements that are neither a text nor an
// object are skipped. Throws TicketError when an element's "format" is not a list or its "size", "scale" or
// "feed" is not a number, or when `lines` is not a list; no partial receipt is given.
Receipt buildCardReceipt(const Json& lines);

}  // namespace tavrin::card_receipt
