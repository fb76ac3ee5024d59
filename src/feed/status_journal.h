#pragma once
// The status changes handed to the feed that the preferences file may not hold yet.
//
// The status queue lives in the preferences store, whose writes go out on a worker a moment after the change; a
// till that dies in between (a crash, a pulled plug on a till with a battery) would lose a change staff already
// tapped. Each change is therefore also added, before the call that made it returns, as one line of this small
// file beside the preferences, and taken out again once a preferences write that holds it has finished. At the
// next start the lines the queue does not hold go back into the queue, in the order they came.
//
// Each change carries a "key" of its own, by which a line is matched with the queue.

#include "core/domain/json.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tavrin {

class StatusJournal {
 public:
  static constexpr const char* kFileName = "status-journal.jsonl";

  // The journal beside the preferences file `prefsPath`; an empty path keeps nothing.
  explicit StatusJournal(const QString& prefsPath);

  // Adds the change; the returned mark is handed to `settled` once a preferences write holds it. False in `ok` when
  // the line could not be written (the change then lives only in the queue).
  std::uint64_t add(const Json& change, bool* ok = nullptr);
  // Every change up to `mark` is in the preferences file: their lines go.
  void settled(std::uint64_t mark);
  // The changes the file holds, oldest first; a line cut short by a crash is skipped.
  std::vector<Json> read() const;
  // Takes the changes read at start over as lines not yet settled (the queue holds them from now on, but not on
  // disk until the next write); the returned mark settles them.
  std::uint64_t adopt(std::vector<Json> changes);
  std::size_t waiting() const { return lines_.size(); }

 private:
  bool rewrite();

  QString path_;
  std::uint64_t next_ = 0;
  std::vector<std::pair<std::uint64_t, std::string>> lines_;  // the lines not settled, with their marks
};

}  // namespace tavrin
