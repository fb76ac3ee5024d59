/*
 * Gives a screen its register and carries the register's questions back to that screen. `open`
 * looks up the tab, `openFor` builds the state for the screen, and the state gets an asks object
 * as its child. The register's own dialogs go through `sheet`, whose empty answer means that
 * nothing was chosen; the keyboard, the sign-in and the till layout are reached directly. Screen
 * and register are held by weak pointers, as either may go while a question is waiting.
 */
#include "register/register_host.h"

#include "core/domain/format.h"
#include "core/platform/dev_log.h"
#include "register/option_picker_state.h"
#include "register/register_sheets.h"
#include "register/register_state.h"
#include "register/register_tables.h"
#include "ui/pad_rules.h"
#include "ui/qml_services.h"
#include "ui/screen_links.h"
#include "ui/shared_elements.h"
#include "ui/sheets.h"
#include "ui/touch_keyboard.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqml.h>

namespace tavrin {

namespace {
// The trailing slash matters: `sheet` appends the bare file name, so "AllergySheet.qml" becomes
// "qrc:/Tavrin/Register/AllergySheet.qml".
const QString kRegisterModule = QStringLiteral("qrc:/Tavrin/Register/");

// The variant holds a plain `QObject*` whatever the derived class, so each state goes into the
// property map in the same form.
QVariant object(QObject* o) { return QVariant::fromValue(o); }
}  // namespace

// --- the screen's questions ----------------------------------------------------------------------------------------

QmlRegisterAsks::QmlRegisterAsks(QQuickItem* screen, QObject* parent) : QObject(parent), screen_(screen) {}

// File and properties are taken by value because a coroutine keeps only references to reference
// parameters, and a caller's temporaries could be gone when it resumes.
QCoro::Task<std::optional<QVariant>> QmlRegisterAsks::sheet(QString file, QVariantMap properties) {
  const QUrl address(kRegisterModule + file);
  std::optional<QVariant> answer = co_await sheets::openAt(screen_, address, properties);
  co_return answer;
}

QCoro::Task<bool> QmlRegisterAsks::optionPicker(OptionPickerState* picker, bool asSheet) {
  const QString file = QStringLiteral("OptionPicker.qml");
  QVariantMap properties{{QStringLiteral("picker"), object(picker)}, {QStringLiteral("asSheet"), asSheet}};
  const std::optional<QVariant> answer = co_await sheet(file, properties);
  // A sheet left without an answer counts as false, the same as a refusal.
  co_return answer && answer->toBool();
}

QCoro::Task<std::optional<QString>> QmlRegisterAsks::keyboard(QString title, QString initial, bool number,
                                                              QString prefix) {
  // The flag only picks the pad; the answer is text in both modes, so a number still has to be
  // parsed by the caller.
  const pad_rules::PadMode mode = number ? pad_rules::PadMode::number : pad_rules::PadMode::text;
  std::optional<QString> typed = co_await touch_keyboard::askWithKeyboard(screen_, title, initial, mode, prefix);
  co_return typed;
}

QCoro::Task<std::optional<bool>> QmlRegisterAsks::leftOverLines(LeftOverQuestion question) {
  const QString file = QStringLiteral("UnfinishedRoundDialog.qml");
  QVariantMap properties{{QStringLiteral("sentence"), question.sentence},
                         {QStringLiteral("lines"), question.lines},
                         {QStringLiteral("more"), question.more},
                         {QStringLiteral("total"), question.total}};
  const std::optional<QVariant> answer = co_await sheet(file, properties);
  // None is kept apart from false: the caller sees three outcomes, yes, no and no answer at all.
  if (!answer) co_return std::nullopt;
  co_return answer->toBool();
}

QCoro::Task<std::optional<CustomItemAnswer>> QmlRegisterAsks::customItem() {
  const QString file = QStringLiteral("CustomItemDialog.qml");
  // The register is null until `setRegister` is called and again once it is destroyed; pounds then
  // stand in for its currency.
  const QString currency = register_ ? register_->core().currency() : QStringLiteral("GBP");
  // Trimming first leaves exactly one space after the symbol, whether or not it came with its own:
  // "£" becomes "£ ".
  const QVariantMap properties{{QStringLiteral("prefix"), format::currencySymbol(currency).trimmed() + QLatin1Char(' ')}};
  const std::optional<QVariant> answer = co_await sheet(file, properties);
  if (!answer) co_return std::nullopt;
  // A key the dialog leaves out reads as an empty string, and the price is passed on as text, not
  // as a checked amount.
  const QVariantMap m = answer->toMap();
  co_return CustomItemAnswer{m.value(QStringLiteral("name")).toString(), m.value(QStringLiteral("price")).toString(),
                             m.value(QStringLiteral("note")).toString(), m.value(QStringLiteral("station")).toString()};
}

QCoro::Task<> QmlRegisterAsks::whichTable(WhichTableState* state) {
  const QString file = QStringLiteral("WhichTableSheet.qml");
  QVariantMap properties{{QStringLiteral("sheetState"), object(state)}};
  // The sheet's answer is dropped; all that the sheet and the caller share is the state object
  // handed in.
  co_await sheet(file, properties);
}

QCoro::Task<> QmlRegisterAsks::allergies(AllergySheetState* state) {
  const QString file = QStringLiteral("AllergySheet.qml");
  QVariantMap properties{{QStringLiteral("sheetState"), object(state)}};
  co_await sheet(file, properties);
}

QCoro::Task<> QmlRegisterAsks::savedTickets() {
  const QString file = QStringLiteral("SavedTicketsSheet.qml");
  // The sheet gets this object too, so that it can hear `savedClosing`.
  QVariantMap properties{{QStringLiteral("register"), object(register_.data())},
                         {QStringLiteral("asks"), object(this)}};
  co_await sheet(file, properties);
}

// Only sends the signal and does not wait: `savedTickets` completes when the sheet itself is done.
void QmlRegisterAsks::closeSavedTickets() { Q_EMIT savedClosing(); }

bool QmlRegisterAsks::managerSignedIn() const {
  // False is the answer for every missing link: the screen gone, no engine behind it, or no
  // sign-in element in that engine.
  QQmlEngine* engine = screen_ ? qmlEngine(screen_) : nullptr;
  if (!engine) return false;
  ManagerSignIn* signIn = qml_services::elementsOf(*engine).managerSignIn();
  return signIn && signIn->signedIn();
}

// Completes without telling how the sign-in went, or at once when there is nothing to sign in
// with, so a caller has to ask `managerSignedIn` afterwards.
QCoro::Task<> QmlRegisterAsks::managerSignIn(QString title, QString line) {
  QQmlEngine* engine = screen_ ? qmlEngine(screen_) : nullptr;
  QPointer<ManagerSignIn> signIn = engine ? qml_services::elementsOf(*engine).managerSignIn() : nullptr;
  if (!signIn) co_return;
  co_await signIn->signIn(screen_, title, line);
}

QCoro::Task<> QmlRegisterAsks::tillLayout() {
  // Looked up on each call, so a layout screen that joins or leaves the tree later is taken into
  // account.
  QPointer<TillLayoutLink> layout = screen_ ? screen_tree::find<TillLayoutLink>(screen_, "tillLayout") : nullptr;
  if (!layout) {
    qWarning("The till layout screen is not available here");
    co_return;
  }
  co_await layout->open(screen_);
}

// --- the host ------------------------------------------------------------------------------------------------------

RegisterHost::RegisterHost(RegisterServices services, QObject* parent) : QObject(parent), services_(services) {}

// The states are disposed, not deleted, since their screens own them; pointers of screens already
// closed are null and skipped.
RegisterHost::~RegisterHost() {
  for (const QPointer<RegisterState>& state : opened_)
    if (state) state->dispose();
}

QObject* RegisterHost::open(QQuickItem* screen, const QString& tabId, bool orderOnly) {
  RegisterInputs inputs;
  inputs.orderOnly = orderOnly;
  // An empty id means no table and is not an error; an id without an open tab is logged and gives
  // null, so the calling screen must handle null.
  if (!tabId.isEmpty()) {
    inputs.tab = services_.tables.tabById(tabId);
    if (!inputs.tab) {
      services_.log.add(QStringLiteral("till"), QStringLiteral("The register was opened for a table that is not open"),
                        tabId, LogLevel::warn);
      return nullptr;
    }
  }
  return openFor(screen, std::move(inputs));
}

RegisterState* RegisterHost::openFor(QQuickItem* screen, RegisterInputs inputs) {
  auto* state = new RegisterState(services_, std::move(inputs), screen);
  // Clears the null pointers left by closed screens first, so the list does not grow with each
  // screen opened.
  opened_.removeAll(QPointer<RegisterState>());
  opened_.append(state);
  // Keeps the QML engine from taking the returned object as its own and collecting it; its
  // lifetime stays with the C++ side.
  QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
  // As a child of the state, the asks object is destroyed with it and needs no cleanup of its own.
  auto* asks = new QmlRegisterAsks(screen, state);
  asks->setRegister(state);
  state->setAsks(asks);
  return state;
}

// An object of that name but of another class is cast to null.
QObject* RegisterHosts::find(QQuickItem* item) const {
  return item ? screen_tree::handedToQml(qobject_cast<RegisterHost*>(screen_tree::findObject(item, "registerHost")))
              : nullptr;
}

}  // namespace tavrin
