#pragma once
// The property groups of a change-notifying object, each told on its own. A group is every property that names
// the same NOTIFY signal; `refresh` reads each group's values and emits the signal of each group whose values
// differ from the ones last announced. So a change re-evaluates only the bindings that read its group, and a
// refresh after which every value is what it was tells nobody.
//
// The owner makes it once its parts exist (the values are read through the owner's property readers) and calls
// `refresh` wherever it used to announce a change. A signal that no property names (a plain `changed` kept for
// C++ listeners) is no group and is never emitted from here.

#include <QList>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>
#include <QVariantList>

#include <vector>

namespace tavrin {

class NotifyGroups {
 public:
  // `Start::asTheyStand` takes the owner's values as they stand as announced; `Start::unannounced` (for an owner
  // made before the values can be read) has the first refresh tell every group.
  enum class Start { asTheyStand, unannounced };
  explicit NotifyGroups(QObject& owner, Start start = Start::asTheyStand);

  // Emits the signal of every group whose values changed since they were last announced; whether any was told.
  bool refresh();
  // The names of the groups' signals, in the order of the owner's properties (tests).
  QList<QByteArray> groupSignals() const;

 private:
  struct Group {
    QMetaMethod signal;
    QList<QMetaProperty> properties;
    QVariantList announced;
    bool known = false;
  };
  QVariantList valuesOf(const Group& group) const;

  QObject& owner_;
  std::vector<Group> groups_;
};

}  // namespace tavrin
