#pragma once
// The device log as a list for the diagnostics screen: the lines a channel and a search text let through, newest
// first. It follows the log as it changes: a new line is inserted at the top when the filter lets it through,
// lines that leave the log are removed from the bottom, and a cleared log empties the list; a change of filter
// works the whole list out again. Rows hold only the line's place in the log, so the log keeps the one copy of
// each line.

#include "core/platform/dev_log.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <deque>

namespace tavrin {

class DevLogModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    StampRole = Qt::UserRole + 1,  // hh:mm:ss
    AtRole,                        // the line's time in milliseconds: what the row's badge is keyed by
    ChannelRole,
    IconRole,
    BadgeRole,                     // the badge colour's name (log_rules::badgeColour)
    MessageRole,                   // as a row draws it (log_rules::drawn)
    MessageColourRole,
    DetailRole,                    // "" without a detail
  };

  // `log` outlives this model, or the model stops following it when it goes.
  explicit DevLogModel(DevLog& log, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return int(rows_.size()); }
  // The lines in the log now.
  int total() const;
  // The line shown in a row (newest first); none out of range.
  const LogLine* lineAt(int row) const;

  // The filter: "all" or a channel word, and the search text (any case; empty: every line).
  void setFilter(const QString& channel, const QString& query);
  const QString& channel() const { return channel_; }
  const QString& query() const { return query_; }

 Q_SIGNALS:
  void countChanged();
  // The number of lines in the log changed.
  void totalChanged();

 private:
  // What the log did since it was last seen: new lines at the end, lines gone from the front.
  void follow();
  void rebuild();
  bool passes(const LogLine& line) const;

  QPointer<DevLog> log_;
  QString channel_ = QStringLiteral("all");
  QString query_;
  QString lowerQuery_;
  // The shown lines' numbers in the log (`DevLog::total` counting), newest first.
  std::deque<std::uint64_t> rows_;
  std::uint64_t seenTotal_ = 0;
  std::size_t seenSize_ = 0;
};

}  // namespace tavrin
