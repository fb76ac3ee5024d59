#pragma once
// The diagnostics screen's rules as plain functions: the channel chips and their looks, which log lines a filter
// shows, a line's badge colour, the counter, the hub bar's texts and chips, and how much of a very long text a row
// draws.

#include "core/platform/dev_log.h"

#include <QString>

#include <vector>

namespace tavrin::log_rules {

// How a channel looks: its chip's label, its icon (a symbol of the screen font; empty: a plain dot) and the
// colour of an info line's badge ("green", "primary", "blue"; "plain" for a channel that is not listed).
struct ChannelLook {
  QString channel;
  QString label;
  QString icon;
  QString colour;
};

// The eight chips in their order, "all" ("Everything") first.
const std::vector<ChannelLook>& chips();
// A channel's look; a channel that is not listed shows its own word and a plain dot.
ChannelLook lookOf(const QString& channel);

// Whether a line is shown: `channel` is "all" or the line's channel, and `query` is empty or the line's message
// holds it, both in lower case. `lowerQuery` is the query already in lower case. The detail and the channel are
// not searched.
bool shown(const LogLine& line, const QString& channel, const QString& lowerQuery);

// The badge's colour: "amber" for a warning, "red" for an error, else the channel's colour.
QString badgeColour(const QString& channel, LogLevel level);
// The message's colour: "white", "lightAmber" or "lightRed" by level.
QString messageColour(LogLevel level);

// "12 / 340".
QString counter(int shown, int total);
// "Hub running · 3 attached", or "Not the hub on this network".
QString hubText(bool running, int attached);
// An attached device's chip: its name (its address when it has none) and, below, role, station and address
// joined by " · " with the empty ones left out.
QString peerName(const QString& name, const QString& address);
QString peerDetail(const QString& role, const QString& station, const QString& address);
// A line of the open-tables block that belongs to the tab above it (an order): it begins with four blanks.
bool isOrderLine(const QString& line);

// What a row draws of a text: all of it up to `limit` characters, else its first `limit` followed by a note of
// how many more there are (the log keeps and copies the whole text).
inline constexpr int kDrawnLimit = 4000;
QString drawn(const QString& text, int limit = kDrawnLimit);

}  // namespace tavrin::log_rules
