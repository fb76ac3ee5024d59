#pragma once
// Decoding the answers of the device API.

#include "core/domain/json.h"
#include "net/http_client.h"

#include <QString>

namespace tavrin {

// The body decoded as UTF-8 (malformed sequences replaced, not refused) and then as JSON. Throws JsonError when the
// text is not JSON.
Json jsonOf(const HttpResponse& response);

// The error text of a refused answer: the body's "message" when the body is a JSON object whose "message" is text,
// else `fallback`.
QString messageOf(const HttpResponse& response, const QString& fallback);

}  // namespace tavrin
