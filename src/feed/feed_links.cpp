/*
 * Forwards the feed's bell, alarm and lamp calls to the shared bell while it exists; once it is
 * gone, they finish at once.
 */
#include "feed/feed_links.h"

#include "ui/bell.h"

namespace tavrin {

AppBell::AppBell(Bell& bell) : bell_(&bell) {}

QCoro::Task<> AppBell::ring(int times, bool urgent) {
  if (QPointer<Bell> bell = bell_) co_await bell->ring(times, urgent);
}

QCoro::Task<> AppBell::wrong() {
  if (QPointer<Bell> bell = bell_) co_await bell->wrong();
}

QCoro::Task<> AppBell::lamp() {
  if (QPointer<Bell> bell = bell_) co_await bell->lamp();
}

}  // namespace tavrin
