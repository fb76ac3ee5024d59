// The list models that keep their rows: by key (rows that left removed, new ones inserted where they stand, rows that
// differ changed; a reset when the kept rows change order, keys repeat or the changes lie in many runs) and in place
// (changed rows in runs, rows added or taken at the end). Each case names the signals a view sees and the rows after.
#include "ui/keyed_rows.h"

#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {

struct Row {
  QString key;
  int value = 0;
  bool operator==(const Row&) const = default;
};

class Rows : public KeyedRowsModel {
 public:
  int count() const override { return int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    return role == Qt::DisplayRole && index.row() < count() ? QVariant(rows_[std::size_t(index.row())].value) : QVariant();
  }
  void byKey(std::vector<Row> next) {
    syncRows(rows_, std::move(next), [](const Row& r) { return r.key; });
  }
  void inPlace(std::vector<Row> next) { syncInPlace(rows_, std::move(next)); }
  QString text() const {
    QStringList out;
    for (const Row& r : rows_) out << r.key + QString::number(r.value);
    return out.join(QLatin1Char(' '));
  }

 private:
  std::vector<Row> rows_;
};

// "a1 b2" → rows.
std::vector<Row> rowsOf(const QString& text) {
  std::vector<Row> out;
  for (const QString& w : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) out.push_back(Row{w.left(1), w.mid(1).toInt()});
  return out;
}

// What a view heard: "+1..2" inserted, "-0..0" removed, "~3..3" changed, "reset", in order.
class Heard {
 public:
  explicit Heard(Rows& model) {
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int last) {
      said << QStringLiteral("+%1..%2").arg(first).arg(last);
    });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
      said << QStringLiteral("-%1..%2").arg(first).arg(last);
    });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [this](const QModelIndex& a, const QModelIndex& b) {
      said << QStringLiteral("~%1..%2").arg(a.row()).arg(b.row());
    });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { said << QStringLiteral("reset"); });
  }
  QStringList said;
};

struct Case {
  const char* what;
  const char* before;
  const char* after;
  const char* heard;
};

// Each case from its rows before to its rows after, by key or in place: what a view heard and the rows after.
void check(const Case& c, bool inPlace) {
  const std::vector<Row> before = rowsOf(QString::fromUtf8(c.before));
  const std::vector<Row> after = rowsOf(QString::fromUtf8(c.after));
  Rows model;
  inPlace ? model.inPlace(before) : model.byKey(before);
  Heard heard(model);
  QSignalSpy counted(&model, &KeyedRowsModel::countChanged);
  inPlace ? model.inPlace(after) : model.byKey(after);
  EXPECT_EQ(heard.said.join(QLatin1Char(' ')).toStdString(), c.heard) << c.what;
  EXPECT_EQ(model.text(), QString::fromUtf8(c.after)) << c.what;
  EXPECT_EQ(counted.count(), before.size() == after.size() ? 0 : 1) << c.what;
}

// Rows with the keys 0 … n−1 (value 0), those with an odd key only when `oddOnly`.
std::vector<Row> numbered(int n, bool oddOnly) {
  std::vector<Row> out;
  for (int i = 0; i < n; ++i)
    if (!oddOnly || i % 2) out.push_back(Row{QString::number(i), 0});
  return out;
}

}  // namespace

TEST(KeyedRows, ByKeyARowKeepsWhoItIs) {
  const Case cases[] = {
      {"a line added at the end", "a1 b1", "a1 b1 c1", "+2..2"},
      {"one more of a line", "a1 b1 c1", "a1 b2 c1", "~1..1"},
      {"a line taken off in the middle", "a1 b1 c1", "a1 c1", "-1..1"},
      {"two lines in, one out", "a1 b1 c1", "x1 a1 c1 y1 z1", "-1..1 +0..0 +3..4"},
      {"every line taken off", "a1 b1", "", "-0..1"},
      {"the first lines", "", "a1 b1", "+0..1"},
      {"nothing changed", "a1 b1", "a1 b1", ""},
      {"the kept lines in another order", "a1 b1 c1", "c1 a1 b1", "reset"},
      {"a key twice", "a1 b1", "a1 a2", "reset"},
  };
  for (const Case& c : cases) check(c, false);
}

TEST(KeyedRows, ByKeyChangesScatteredOverManyRunsResetTheModel) {
  Rows few;
  few.byKey(numbered(26, false));
  Heard fewHeard(few);
  few.byKey(numbered(26, true));  // 13 rows left, each a run of its own
  EXPECT_EQ(fewHeard.said.size(), 13);
  EXPECT_FALSE(fewHeard.said.contains(QStringLiteral("reset")));
  fewHeard.said.clear();
  few.byKey(numbered(26, false));  // and back, 13 runs in
  EXPECT_EQ(fewHeard.said.size(), 13);

  Rows many;
  many.byKey(numbered(200, false));
  Heard manyHeard(many);
  many.byKey(numbered(200, true));
  EXPECT_EQ(manyHeard.said, QStringList{QStringLiteral("reset")}) << "100 runs cost a view more than a reset";
  EXPECT_EQ(many.count(), 100);
}

TEST(KeyedRows, InPlaceRowsTakeTheNextRowsAtTheirPlaces) {
  const Case cases[] = {
      {"one tile's count", "a0 b0 c0", "a0 b1 c0", "~1..1"},
      {"a search narrowed", "a0 b0 c0 d0", "b0 d0", "~0..1 -2..3"},
      {"a search widened", "b0 d0", "a0 b0 c0 d0", "~0..1 +2..3"},
      {"another page, longer", "a0", "x0 y0 z0", "~0..0 +1..2"},
      {"two runs of changes", "a0 b0 c0 d0", "a1 b0 c1 d1", "~0..0 ~2..3"},
      {"nothing changed", "a0 b0", "a0 b0", ""},
      {"no tiles", "a0 b0", "", "-0..1"},
  };
  for (const Case& c : cases) check(c, true);
}
