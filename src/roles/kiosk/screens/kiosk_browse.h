#pragma once
// The order screen's view of the offered menu for QML (`KioskBrowse { items: kiosk.items; categories: …; avoid: …;
// eatIn: … }`): it reads the menu's maps once each time they change (a map of the wrong kind is left out, never a
// crash) and answers the screen's questions through the rules of `browse_rules.h`: the shown categories (with the
// vegan page), a category's page, the rail's children and pictures, the search's hits and hint, the home tiles and
// build-your-own links, an item card's figures, the item details' tabs and nutrition, a home tile's colour. Items
// and categories go back to QML as the maps they came as (the vegan category as a map of its own), so that what the
// screen hands to `kiosk.add(…)` is the item the kiosk gave.

#include "core/domain/menu.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class KioskBrowse : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList items READ items WRITE setItems NOTIFY itemsChanged)
  Q_PROPERTY(QVariantList categories READ categories WRITE setCategories NOTIFY categoriesChanged)
  Q_PROPERTY(QStringList avoid READ avoid WRITE setAvoid NOTIFY avoidChanged)
  Q_PROPERTY(bool eatIn READ eatIn WRITE setEatIn NOTIFY eatInChanged)
  // Every shown category (maps, the vegan one last when made up) and the top-level ones among them.
  Q_PROPERTY(QVariantList shown READ shown NOTIFY changed)
  Q_PROPERTY(QVariantList top READ top NOTIFY changed)
  // [{category, fromPrice (null without own items)}] of the home view, and its [{category, item, label}] links.
  Q_PROPERTY(QVariantList homeTiles READ homeTiles NOTIFY changed)
  Q_PROPERTY(QVariantList links READ links NOTIFY changed)
  // Bumped on every change of the menu, the avoided allergens or the dine mode: bindings that call the methods
  // below read it to follow.
  Q_PROPERTY(int revision READ revision NOTIFY changed)

 public:
  explicit KioskBrowse(QObject* parent = nullptr);

  QVariantList items() const { return itemMaps_; }
  void setItems(const QVariantList& items);
  QVariantList categories() const { return categoryMaps_; }
  void setCategories(const QVariantList& categories);
  QStringList avoid() const { return avoid_; }
  void setAvoid(const QStringList& avoid);
  bool eatIn() const { return eatIn_; }
  void setEatIn(bool eatIn);

  QVariantList shown() const { return shownMaps_; }
  QVariantList top() const;
  QVariantList homeTiles() const;
  QVariantList links() const;
  int revision() const { return revision_; }

  // The shown category with `id`, or null.
  Q_INVOKABLE QVariant category(const QString& id) const;
  // What the main area shows for `id`: {kind: "home" | "category" | "subcategory", category, items, rows:
  // [{category, count, picture}]}. An id no longer shown gives the home view.
  Q_INVOKABLE QVariantMap page(const QString& id) const;
  // The shown children of `id`, in order.
  Q_INVOKABLE QVariantList childrenOf(const QString& id) const;
  // The rail's picture address for a category ("" for the restaurant sign).
  Q_INVOKABLE QString thumbFor(const QString& id) const;
  Q_INVOKABLE bool railOpen(const QStringList& opened, const QString& id, const QString& selected) const;
  // [{category, items}] for the search text.
  Q_INVOKABLE QVariantList hits(const QString& query) const;
  // {key, item}: the hint's text key and the suggested item's name in `language` ("" with "search_menu").
  Q_INVOKABLE QVariantMap hint(int tick, const QString& language) const;
  // {price, wasPrice (null without a badge), badge, energy, allergens, icons, flagged, tap ("add" | "page"),
  // takeawayOnly, image} of an item card.
  Q_INVOKABLE QVariantMap card(const QVariant& item) const;
  // A map's text `field` in `language` ("name" or "description"), the stored one without a translation.
  Q_INVOKABLE QString localised(const QVariant& map, const QString& language, const QString& field = "name") const;
  // The item details' tab keys, and the nutrition panel {rows: [{label, value, sub}], calculated, note}.
  Q_INVOKABLE QStringList tabKeys(const QVariant& spec) const;
  Q_INVOKABLE QVariantMap nutrition(const QVariant& spec) const;
  // A home tile's ground: its "tileColour", or the kiosk's cream; and whether a ground is dark.
  Q_INVOKABLE QColor tileGround(const QString& tileColour) const;
  Q_INVOKABLE bool tileDark(const QColor& ground) const;

 Q_SIGNALS:
  void itemsChanged();
  void categoriesChanged();
  void avoidChanged();
  void eatInChanged();
  void changed();

 private:
  void rebuild();
  QVariant itemMap(const MenuItem& item) const;
  QVariant categoryMap(const Category& category) const;
  QVariantList itemMaps(const QList<MenuItem>& items) const;

  QVariantList itemMaps_;
  QVariantList categoryMaps_;
  QStringList avoid_;
  bool eatIn_ = false;

  QList<MenuItem> menuItems_;
  QList<Category> menuCategories_;
  QHash<QString, QVariant> itemById_;
  QHash<QString, QVariant> categoryById_;
  QList<Category> shownCategories_;
  QList<Category> top_;
  QVariantList shownMaps_;
  int revision_ = 0;
};

}  // namespace tavrin
