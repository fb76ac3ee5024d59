#include "services/sse_parser.h"

#include <cstring>

namespace tavrin {

SseParser::SseParser(OnEvent onEvent, OnSkip onSkip) : onEvent_(std::move(onEvent)), onSkip_(std::move(onSkip)) {}

void SseParser::reset() {
  partial_.clear();
  afterCR_ = false;
  data_.clear();
  halted_ = false;
}

void SseParser::feed(QByteArrayView piece) {
  // An empty piece changes nothing: a CR before it still pairs with an LF after it.
  if (piece.isEmpty()) return;
  const char* p = piece.data();
  const char* const end = p + piece.size();
  if (afterCR_ && p < end && *p == '\n') ++p;
  afterCR_ = false;
  while (p < end && !halted_) {
    // The next line end, CR or LF.
    const char* q = p;
    while (q < end && *q != '\n' && *q != '\r') ++q;
    if (q == end) {
      partial_.append(p, q - p);
      return;
    }
    if (partial_.isEmpty()) {
      line(QByteArrayView(p, q - p));
    } else {
      partial_.append(p, q - p);
      const QByteArray whole = std::exchange(partial_, QByteArray());
      line(whole);
    }
    if (*q == '\r') {
      if (q + 1 < end) {
        if (q[1] == '\n') ++q;
      } else {
        afterCR_ = true;
      }
    }
    p = q + 1;
  }
}

void SseParser::line(QByteArrayView text) {
  if (text.isEmpty()) {
    endEvent();
    return;
  }
  if (text.front() == ':') return;
  if (text.startsWith("data:")) data_.append(text.sliced(5).trimmed());
}

void SseParser::endEvent() {
  if (data_.isEmpty()) return;
  const QByteArray data = std::exchange(data_, QByteArray());
  // The JSON reader refuses malformed UTF-8 as well as malformed JSON.
  auto json = jr::parse(std::string_view(data.constData(), size_t(data.size())), jr::kPeerLimits);
  if (!json) {
    if (onSkip_) onSkip_(QStringLiteral("not JSON"), data.size());
    return;
  }
  if (!json->is_object()) {
    if (onSkip_) onSkip_(QStringLiteral("not a JSON object"), data.size());
    return;
  }
  if (onEvent_) onEvent_(std::move(*json));
}

}  // namespace tavrin
