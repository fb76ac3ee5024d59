/*
 * Shows the log's lines that pass a channel and text filter, newest first. The rows hold line
 * numbers counted over everything ever logged, not positions, so they stay right when old lines
 * drop out. `rebuild` fills the rows afresh after a filter change, while `follow` applies only
 * what the log gained or lost since the last look, kept in `seenTotal_` and `seenSize_`.
 */
#include "roles/terminal/diagnostics/dev_log_model.h"

#include "roles/terminal/diagnostics/log_rules.h"

namespace tavrin {

DevLogModel::DevLogModel(DevLog& log, QObject* parent) : QAbstractListModel(parent), log_(&log) {
  connect(&log, &DevLog::changed, this, &DevLogModel::follow);
  rebuild();
}

int DevLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int DevLogModel::total() const { return log_ ? int(log_->lines().size()) : 0; }

// Turns a row's line number into a position among the lines still kept. With 500 logged and 200
// kept, `first` is 300, so number 350 is at position 50. Null when the line has left the log,
// which can be so until `follow` has removed its row.
const LogLine* DevLogModel::lineAt(int row) const {
  if (!log_ || row < 0 || row >= int(rows_.size())) return nullptr;
  const auto& lines = log_->lines();
  const std::uint64_t first = log_->total() - lines.size();
  const std::uint64_t number = rows_[std::size_t(row)];
  if (number < first || number - first >= lines.size()) return nullptr;
  return &lines[std::size_t(number - first)];
}

QVariant DevLogModel::data(const QModelIndex& index, int role) const {
  const LogLine* line = lineAt(index.row());
  if (!line) return {};
  switch (role) {
    case StampRole:
      return line->stamp();
    case AtRole:
      // Milliseconds since the epoch fit a double exactly.
      return double(line->at.toMSecsSinceEpoch());
    case ChannelRole:
      return line->tag;
    case IconRole:
      return log_rules::lookOf(line->tag).icon;
    case BadgeRole:
      return log_rules::badgeColour(line->tag, line->level);
    case Qt::DisplayRole:
    case MessageRole:
      return log_rules::drawn(line->message);
    case MessageColourRole:
      return log_rules::messageColour(line->level);
    case DetailRole:
      return line->detail ? log_rules::drawn(*line->detail) : QString();
    default:
      return {};
  }
}

QHash<int, QByteArray> DevLogModel::roleNames() const {
  return {{StampRole, "stamp"},     {AtRole, "at"},         {ChannelRole, "channel"},
          {IconRole, "icon"},       {BadgeRole, "badge"},   {MessageRole, "message"},
          {MessageColourRole, "messageColour"}, {DetailRole, "detail"}};
}

void DevLogModel::setFilter(const QString& channel, const QString& query) {
  // An empty channel means "all", so switching between the two rebuilds nothing.
  const QString c = channel.isEmpty() ? QStringLiteral("all") : channel;
  if (c == channel_ && query == query_) return;
  channel_ = c;
  query_ = query;
  // Lower-cased once here, not for each line tested.
  lowerQuery_ = query.toLower();
  rebuild();
}

bool DevLogModel::passes(const LogLine& line) const { return log_rules::shown(line, channel_, lowerQuery_); }

void DevLogModel::rebuild() {
  const int before = int(rows_.size());
  const int totalBefore = int(seenSize_);
  beginResetModel();
  rows_.clear();
  if (log_) {
    const auto& lines = log_->lines();
    const std::uint64_t first = log_->total() - lines.size();
    // Runs from the newest line to the oldest; testing before the decrement lets the unsigned
    // index stop at zero.
    for (std::size_t i = lines.size(); i-- > 0;)
      if (passes(lines[i])) rows_.push_back(first + i);
    seenTotal_ = log_->total();
    seenSize_ = lines.size();
  } else {
    seenTotal_ = 0;
    seenSize_ = 0;
  }
  endResetModel();
  // Announced after the reset has ended, so listeners read the new rows.
  if (int(rows_.size()) != before) Q_EMIT countChanged();
  if (int(seenSize_) != totalBefore) Q_EMIT totalChanged();
}

void DevLogModel::follow() {
  if (!log_) return;
  const auto& lines = log_->lines();
  const std::uint64_t total = log_->total();
  const std::uint64_t first = total - lines.size();
  const int before = int(rows_.size());
  const std::size_t sizeBefore = seenSize_;

  // Lines that left the log (the oldest, or all of them when it was cleared) leave the bottom of the list.
  std::size_t gone = 0;
  while (gone < rows_.size() && rows_[rows_.size() - 1 - gone] < first) ++gone;
  if (gone > 0) {
    // The numbers fall from top to bottom, so lines that left form one block at the end: 3 gone of
    // 10 rows are rows 7 to 9.
    beginRemoveRows({}, int(rows_.size() - gone), int(rows_.size()) - 1);
    rows_.erase(rows_.end() - std::ptrdiff_t(gone), rows_.end());
    endRemoveRows();
  }

  // New lines that the filter lets through go in at the top, the newest first.
  std::vector<std::uint64_t> fresh;
  // Starts at `first` when lines came and went between two looks: with 100 seen and `first` at
  // 120, numbers 100 to 119 can no longer be read.
  for (std::uint64_t n = std::max(seenTotal_, first); n < total; ++n)
    if (passes(lines[std::size_t(n - first)])) fresh.push_back(n);
  if (!fresh.empty()) {
    beginInsertRows({}, 0, int(fresh.size()) - 1);
    // Pushed oldest first, so the newest ends up in row 0.
    for (std::uint64_t n : fresh) rows_.push_front(n);
    endInsertRows();
  }

  seenTotal_ = total;
  seenSize_ = lines.size();
  // Compares the net result: one row removed and one added leaves the count unannounced.
  if (int(rows_.size()) != before) Q_EMIT countChanged();
  if (seenSize_ != sizeBefore) Q_EMIT totalChanged();
}

}  // namespace tavrin
