/*
 * Keeps the shop's menu items, shows the filtered ones through a list model and sends the changes
 * made to them. `items_` holds the records; `shown_`, copied into the model, holds positions in
 * it, so a new list or a new search must be followed by `model_.reset`. An edit goes from
 * `ItemEditor` to `saveItem` or `changePicture`; the change is sent first, and `settle` then
 * applies it to the local record or shows the failure. `settle` looks the item up by id again,
 * because a load may have replaced the list during the wait.
 */
#include "roles/manager/menu_items_state.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "roles/manager/manager_session.h"

#include <QJSEngine>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace tavrin {

namespace {

// The id is encoded so that it stays one path segment: "a/b" becomes "a%2Fb" and cannot add a
// level to the path.
QString itemPath(const QString& id) {
  return QStringLiteral("/api/admin/menu/items/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

const QString kNoUrl = QStringLiteral("Upload returned no URL");

// A large list goes on a worker to be freed, so the screen never waits for it.
void dropLater(QList<manager_rules::ItemRecord> items) {
  // A shorter list is freed right here, when the parameter goes out of scope; from 200 items on it
  // moves into the worker's lambda.
  if (items.size() < 200) return;
  (void)QtConcurrent::run([items = std::move(items)]() mutable { items.clear(); });
}

}  // namespace

// --- model -----------------------------------------------------------------------------------------------------

MenuItemsModel::MenuItemsModel(MenuItemsState& state) : state_(state) {}

// The list is flat: a valid parent is itself a row, and rows have no children.
int MenuItemsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shown_.size()); }

QVariant MenuItemsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shown_.size()) return {};
  const int at = shown_[index.row()];
  // `items_` is swapped before the model is reset, so for a moment an old position may lie beyond
  // the end of a shorter new list.
  if (at < 0 || at >= state_.items_.size()) return {};
  const manager_rules::ItemRecord& r = state_.items_[at];
  switch (role) {
    case IdRole: return r.id;
    case NameRole: return r.name;
    case PriceRole: return r.priceLine;
    case IngredientsRole: return r.ingredients;
    case ImageRole: return jr::textOr(r.item, {"image"});
    case ActiveRole: return manager_rules::onSale(r.item);
    default: return {};
  }
}

QHash<int, QByteArray> MenuItemsModel::roleNames() const {
  return {{IdRole, "itemId"},           {NameRole, "name"},   {PriceRole, "priceLine"},
          {IngredientsRole, "ingredients"}, {ImageRole, "image"}, {ActiveRole, "active"}};
}

void MenuItemsModel::reset(QList<int> shown) {
  beginResetModel();
  shown_ = std::move(shown);
  endResetModel();
}

// `itemIndex` is a position in `items_`, not a row. With `shown_` {0, 3, 5}, item 3 refreshes row
// 1, while item 4 is filtered out and emits nothing.
void MenuItemsModel::changed(int itemIndex) {
  const qsizetype row = shown_.indexOf(itemIndex);
  if (row >= 0) Q_EMIT dataChanged(index(int(row)), index(int(row)));
}

// --- editor ----------------------------------------------------------------------------------------------------

ItemEditor::ItemEditor(MenuItemsState& state, const manager_rules::ItemRecord& item, QVariantList groups)
    : QObject(&state), state_(&state), id_(item.id), name_(item.name), groupList_(std::move(groups)) {
  price_ = jr::numberLoose(item.item, {"price"}).value_or(0);
  priceText_ = manager_rules::twoDecimals(price_);
  // An item without a takeaway price leaves this field empty, whereas a missing normal price is
  // shown as 0.
  if (const auto takeaway = jr::numberLoose(item.item, {"takeawayPrice"}))
    takeawayText_ = manager_rules::twoDecimals(*takeaway);
  ingredients_ = manager_rules::ingredientsOf(item.item);
  chosen_ = manager_rules::chosenGroupsOf(item.item);
}

// The chosen mark is worked out on each read, so `toggleGroup` only has to change `chosen_`. A
// chosen id that no loaded group has gets no row here, but stays in `chosen_` and is saved with
// the rest.
QVariantList ItemEditor::groups() const {
  QVariantList out;
  for (const QVariant& g : groupList_) {
    QVariantMap m = g.toMap();
    const QString id = m.value(QStringLiteral("id")).toString();
    m.insert(QStringLiteral("chosen"),
             std::any_of(chosen_.begin(), chosen_.end(), [&](const auto& c) { return c.id == id; }));
    out << m;
  }
  return out;
}

void ItemEditor::setTexts(const QString& price, const QString& takeaway) {
  priceText_ = price;
  takeawayText_ = takeaway;
  Q_EMIT changed();
}

void ItemEditor::removeIngredient(int index) {
  if (index < 0 || index >= ingredients_.size()) return;
  ingredients_.removeAt(index);
  Q_EMIT changed();
}

void ItemEditor::addIngredient() {
  const QString text = newIngredient_.trimmed();
  if (!text.isEmpty()) ingredients_ << text;
  newIngredient_.clear();
  Q_EMIT changed();
}

// A required group that is switched off and on again comes back at the end of the list and as not
// required, since its old entry is gone.
void ItemEditor::toggleGroup(const QString& id) {
  const auto at = std::find_if(chosen_.begin(), chosen_.end(), [&](const auto& c) { return c.id == id; });
  if (at != chosen_.end())
    chosen_.erase(at);
  else
    chosen_.append({id, false});  // a group added here is not required
  Q_EMIT changed();
}

// The first answer closes the sheet and later ones are ignored. Deletion waits for the event loop,
// because the method that called this is still running on the object.
void ItemEditor::close() {
  if (closed_) return;
  closed_ = true;
  Q_EMIT closed();
  deleteLater();
}

QString ItemEditor::priceProblem(const QString& text, bool emptyAllowed) const {
  return manager_rules::priceProblem(text, emptyAllowed, state_ ? state_->currency() : QStringLiteral("GBP"));
}

void ItemEditor::save() {
  if (closed_) return;
  // The texts go on unchecked: `save` relies on the sheet having asked `priceProblem` first.
  if (state_) state_->saveItem(id_, priceText_, takeawayText_, ingredients_, chosen_);
  close();
}

void ItemEditor::camera() {
  if (closed_) return;
  // State and id are copied first, because `closed` lets outside code run inside `close()`; the
  // call after it uses these locals and no member.
  QPointer<MenuItemsState> state = state_;
  const QString id = id_;
  close();
  if (state) state->changePicture(id, ImageSource::camera);
}

void ItemEditor::library() {
  if (closed_) return;
  QPointer<MenuItemsState> state = state_;
  const QString id = id_;
  close();
  if (state) state->changePicture(id, ImageSource::library);
}

void ItemEditor::discard() { close(); }

// --- state -----------------------------------------------------------------------------------------------------

MenuItemsState::MenuItemsState(QObject* parent) : ManagerView(parent), model_(*this), picker_(&ownPicker_) {}

MenuItemsState::~MenuItemsState() { dropLater(std::move(items_)); }

void MenuItemsState::setSearch(const QString& text) {
  if (text == search_) return;
  search_ = text;
  // The search works on the records already loaded and sends no request.
  shown_ = manager_rules::filterItems(items_, search_);
  model_.reset(shown_);
  Q_EMIT searchChanged();
}

QVariantList MenuItemsState::groups() const {
  QVariantList out;
  for (const Json& g : groups_)
    out << QVariantMap{{QStringLiteral("id"), jr::textOr(g, {"_id"})}, {QStringLiteral("name"), jr::textOr(g, {"name"})}};
  return out;
}

void MenuItemsState::setPickerObject(QObject* picker) {
  auto* p = qobject_cast<ImagePicker*>(picker);
  // Null, or an object that is not an `ImagePicker`, brings back the built-in chooser.
  picker_ = p ? p : &ownPicker_;
  Q_EMIT changed();
}

int MenuItemsState::indexOf(const QString& id) const {
  for (int i = 0; i < items_.size(); ++i)
    if (items_[i].id == id) return i;
  return -1;
}

// The pointer leads into `items_` and holds only until the list is next changed or loaded, so it
// must not be kept across a wait.
const manager_rules::ItemRecord* MenuItemsState::record(const QString& id) const {
  const int i = indexOf(id);
  return i < 0 ? nullptr : &items_[i];
}

// The whole record is built anew, so what is derived from the item, such as its price line,
// follows the change. The position stays the same, which keeps `shown_` valid.
void MenuItemsState::replace(int index, Json item) {
  items_[index] = manager_rules::itemRecord(std::move(item), currency());
  model_.changed(index);
}

// `change` runs before this returns, so callers may capture their own locals by reference. An item
// that a load has removed meanwhile is skipped without a notice, but its busy mark is still
// cleared.
void MenuItemsState::settle(const QString& id, std::exception_ptr error, const std::function<void(Json&)>& change,
                            const QString& done) {
  if (error) {
    failed(error);
  } else if (const int at = indexOf(id); at >= 0) {
    Json item = items_[at].item;
    change(item);
    replace(at, std::move(item));
    if (!done.isEmpty()) say(done);
  }
  clearBusy(id);
}

void MenuItemsState::setBusy(const QString& id) {
  busyItem_ = id;
  Q_EMIT changed();
}

void MenuItemsState::clearBusy(const QString& id) {
  // If A's change starts and then B's, the mark names B; when A finishes first, B keeps it.
  if (busyItem_ != id) return;  // a later change holds the mark now
  busyItem_.clear();
  Q_EMIT changed();
}

QCoro::Task<> MenuItemsState::fetch() {
  // The groups first; whatever goes wrong with them leaves the groups as they were.
  try {
    const QString path = QStringLiteral("/api/admin/menu/options");
    const Json answer = co_await scope_(api().get(path));
    if (answer.is_array()) {
      QList<Json> groups;
      for (const Json& g : answer)
        if (g.is_object()) groups.append(g);
      groups_ = std::move(groups);
    }
  } catch (const std::exception& e) {
    if (session())
      session()->log().addLimited(QStringLiteral("manager"), QStringLiteral("The option groups could not be read"),
                                  QString::fromUtf8(e.what()));
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    if (session())
      session()->log().addLimited(QStringLiteral("manager"), QStringLiteral("The option groups could not be read"));
  }
  // The session may have gone while the groups were awaited; `api()` would then throw.
  if (!session()) co_return;
  // The currency is copied in because the reader may run on a worker, where it must not touch the
  // view.
  std::function<QList<manager_rules::ItemRecord>(const Json&)> read = [currency = currency()](const Json& answer) {
    return manager_rules::readItems(answer, currency);
  };
  const QString path = QStringLiteral("/api/admin/menu/items");
  const QString unreadable = QStringLiteral("The menu could not be read.");
  QList<manager_rules::ItemRecord> items = co_await scope_(api().getRead(path, std::move(read), unreadable));
  // The swap leaves the old records in `items`, ready to be handed to `dropLater`.
  std::swap(items_, items);
  dropLater(std::move(items));
  shown_ = manager_rules::filterItems(items_, search_);
  model_.reset(shown_);
}

void MenuItemsState::setActive(const QString& id, bool active) {
  if (!session() || indexOf(id) < 0) return;
  runActive(id, active);
}

QCoro::Task<> MenuItemsState::runActive(QString id, bool active) {
  setBusy(id);
  Json body = Json::object();
  body["active"] = active;
  const QString method = QStringLiteral("PATCH");
  const QString path = itemPath(id) + QStringLiteral("/availability");
  const Kept<void> sent = co_await scope_(keepingFailure(sendToApi(method, path, body)));
  // The local item is switched only after the shop has accepted the change. No text is passed, so
  // a success shows no notice.
  settle(id, sent.failure, [active](Json& item) { item["isActive"] = active; }, QString());
}

ItemEditor* MenuItemsState::edit(const QString& id) {
  const manager_rules::ItemRecord* r = record(id);
  if (!r) return nullptr;
  auto* editor = new ItemEditor(*this, *r, groups());
  // JavaScript's garbage collector must not delete the editor while the sheet uses it; `close()`
  // does, or this state as its parent.
  QJSEngine::setObjectOwnership(editor, QJSEngine::CppOwnership);
  return editor;
}

void MenuItemsState::saveItem(const QString& id, const QString& priceText, const QString& takeawayText,
                              QStringList ingredients, QList<manager_rules::ChosenGroup> groups) {
  const manager_rules::ItemRecord* r = record(id);
  if (!r || !session()) return;
  // The price is taken from the record as it is now, not from the editor's copy, since a load may
  // have changed it while the sheet was open.
  const double current = jr::numberLoose(r->item, {"price"}).value_or(0);
  runSave(id, manager_rules::itemSaveBody(priceText, current, takeawayText, ingredients, groups));
}

QCoro::Task<> MenuItemsState::runSave(QString id, Json body) {
  setBusy(id);
  const QString method = QStringLiteral("PUT");
  const QString path = itemPath(id);
  const Kept<std::optional<Json>> saved = co_await scope_(keepingFailure(saveToApi(method, path, body)));
  // A shop that puts an item on sale once it has a price (the stand-alone shop's starter items) says so in the item
  // it answers: the row shows what the shop now holds, not the switch it had before.
  std::optional<Json> onSale;
  // Three cases end without an answer to read: the save failed, the shop answered nothing, or the
  // answer is not an object.
  if (saved.value && *saved.value && (*saved.value)->is_object()) {
    const Json& answer = **saved.value;
    // An answer without an "_id" is taken to be about the saved item. For item "7", an answer with
    // "_id" "8" is ignored and the row keeps its switch.
    const bool same = !jr::has(answer, {"_id"}) || jr::textOr(answer, {"_id"}) == id;
    if (const Json* active = jr::first(answer, {"isActive"}); same && active) onSale = *active;
  }
  settle(
      id, saved.failure,
      [&body, &onSale](Json& item) {
        // These four fields come from what was sent, not from the answer; only "isActive" is taken
        // from the shop.
        for (const char* key : {"price", "takeawayPrice", "ingredients", "options"}) item[key] = body[key];
        if (onSale) item["isActive"] = *onSale;
      },
      QStringLiteral("Saved"));
}

QCoro::Task<std::optional<Json>> MenuItemsState::saveToApi(QString method, QString path, Json body) {
  std::optional<Json> answer = co_await api().send(method, path, body);
  co_return answer;
}

void MenuItemsState::changePicture(const QString& id, const QString& source) {
  // Any text other than "camera" means the library.
  changePicture(id, source == QLatin1String("camera") ? ImageSource::camera : ImageSource::library);
}

void MenuItemsState::changePicture(const QString& id, ImageSource source) {
  if (!session() || indexOf(id) < 0) return;
  runPicture(id, source);
}

QCoro::Task<> MenuItemsState::runPicture(QString id, ImageSource source) {
  QPointer<ImagePicker> picker = picker_;
  if (!picker) co_return;
  std::optional<QString> path;
  try {
    const QPointer<QQuickItem> over = view_;
    path = co_await scope_(picker->pick(over, source));
  } catch (const OwnerGone&) {
    // `OwnerGone` has to leave the task: the handler below would take it for a missing picture,
    // and the code after it uses members.
    throw;
  } catch (...) {
    // A chooser that fails ends like one that gave no path: nothing is sent and no notice appears.
    path.reset();
  }
  if (!path || !session()) co_return;
  // The mark is set only now, so the item does not count as busy while the chooser is open.
  setBusy(id);
  const QString file = *path;
  const Kept<QString> uploaded = co_await scope_(keepingFailure(uploadPicture(id, file)));
  const QString url = uploaded.value.value_or(QString());
  settle(id, uploaded.failure, [&url](Json& item) { item["image"] = jr::ss(url); }, QStringLiteral("Photo updated"));
}

// Two requests in order: the upload, which yields the address, then a PUT that sets it on the
// item. If the second fails, the picture is uploaded but the item keeps its old image, here as
// well.
QCoro::Task<QString> MenuItemsState::uploadPicture(QString id, QString path) {
  QString url;
  const std::optional<QByteArray> jpeg = co_await scope_(picture_upload::jpegLater(path));
  if (!jpeg) throw ManagerError(QStringLiteral("The picture could not be read."));
  Json upload = Json::object();
  upload["filename"] = jr::ss(manager_rules::uploadFileName(path));
  upload["contentType"] = "image/jpeg";
  // Base64 turns every 3 bytes into 4 characters, so a 3 MB picture makes a body of about 4 MB.
  upload["dataBase64"] = "data:image/jpeg;base64," + jpeg->toBase64().toStdString();
  const QString post = QStringLiteral("POST");
  const QString uploadPath = QStringLiteral("/api/admin/menu/upload");
  const std::optional<Json> answer = co_await scope_(api().send(post, uploadPath, upload));
  // An empty answer, or one that is not an object, leaves `url` empty and so ends in the same
  // error as a missing "url".
  if (answer && answer->is_object()) url = jr::textOr(*answer, {"url"});
  if (url.isEmpty()) throw ManagerError(kNoUrl);
  Json body = Json::object();
  body["image"] = jr::ss(url);
  const QString put = QStringLiteral("PUT");
  const QString itemAt = itemPath(id);
  co_await api().send(put, itemAt, body);
  co_return url;
}

}  // namespace tavrin
