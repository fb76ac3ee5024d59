/*
 * Keeps unsettled status changes both in memory and as lines of a file. add appends, while settled
 * and adopt change the list in memory and then write the file anew from it. Marks only grow, so
 * one mark stands for all the changes before it. At start, read comes first and adopt second,
 * before any add.
 */
#include "feed/status_journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace tavrin {

StatusJournal::StatusJournal(const QString& prefsPath)
    : path_(prefsPath.isEmpty() ? QString()
                                : QFileInfo(prefsPath).absoluteDir().filePath(QString::fromLatin1(kFileName))) {}

std::uint64_t StatusJournal::add(const Json& change, bool* ok) {
  const std::uint64_t mark = ++next_;
  // The dump has no line breaks, as one change must stay one line; bytes that are not valid UTF-8
  // are replaced, where a strict dump would throw.
  std::string line = change.dump(-1, ' ', false, Json::error_handler_t::replace);
  bool written = false;
  if (!path_.isEmpty()) {
    QFile f(path_);
    // Handed to the system before the call returns: a process that dies afterwards keeps the line.
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
      const std::string text = line + '\n';
      written = f.write(text.data(), qint64(text.size())) == qint64(text.size());
      f.close();
    }
  }
  if (ok) *ok = written;
  // Kept even when the write failed, so the next rewrite puts the line into the file after all.
  lines_.emplace_back(mark, std::move(line));
  return mark;
}

void StatusJournal::settled(std::uint64_t mark) {
  const std::size_t before = lines_.size();
  // With marks 1, 2 and 3 waiting, settled(2) leaves only 3. A mark already settled removes
  // nothing and costs no write.
  std::erase_if(lines_, [mark](const auto& l) { return l.first <= mark; });
  if (lines_.size() != before) rewrite();
}

bool StatusJournal::rewrite() {
  if (path_.isEmpty()) return false;
  // With nothing waiting the file goes; one that was never there counts as success.
  if (lines_.empty()) return QFile::remove(path_) || !QFile::exists(path_);
  // The lines left go to a new file that replaces the old in one step, so a crash keeps one or the other whole.
  const QString temp = path_ + QStringLiteral(".new");
  QFile f(temp);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  for (const auto& [mark, line] : lines_) {
    const std::string text = line + '\n';
    if (f.write(text.data(), qint64(text.size())) != qint64(text.size())) {
      f.close();
      QFile::remove(temp);
      return false;
    }
  }
  f.close();
  return std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path_).constData()) == 0;
}

std::vector<Json> StatusJournal::read() const {
  std::vector<Json> out;
  if (path_.isEmpty()) return out;
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) return out;
  while (!f.atEnd()) {
    const QByteArray line = f.readLine().trimmed();
    if (line.isEmpty()) continue;
    std::optional<Json> change = jr::parse(line.toStdString());
    if (change && change->is_object()) out.push_back(std::move(*change));
  }
  return out;
}

std::uint64_t StatusJournal::adopt(std::vector<Json> changes) {
  // Drops whatever was waiting, so a change added before this call would lose its line. With no
  // changes, the mark returned is the last one given out.
  lines_.clear();
  for (const Json& c : changes) lines_.emplace_back(++next_, c.dump(-1, ' ', false, Json::error_handler_t::replace));
  rewrite();
  return next_;
}

}  // namespace tavrin
