#pragma once
// The Report tab's state: which day the manager looks at (the trading day, the bank day 00:00–24:00, a picked day
// or picked hours; this till or the whole shop), the load that reads it (this till's day book and order journal,
// added up on a worker; or the whole shop's day from the write base, then the API base), the shop hub's book laid
// over it, and the printed day report. The screen shows `view`, worked out once per change.
//
// Loads may overlap (every control starts one at once); each carries a number, and only the newest one's steps and
// result are shown. A load that fails keeps the figures on screen. One per till, made with the tab's screen; the
// first load starts on the first turn of the event loop after it is made.

#include "core/domain/json.h"
#include "core/platform/task_scope.h"
#include "net/http_client.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tavrin {

class Clock;
class DevLog;
class StationPrinters;

namespace lan {
class MasterClient;
}

namespace report {

struct ReportServices {
  const Clock& clock;
  DevLog& log;
  HttpClient& http;
  StationPrinters* printers = nullptr;  // none: nothing prints
  // The device session's values, read at the moment of use.
  std::function<QString()> currency{};
  std::function<int()> startHour{};  // the trading day's start hour
  std::function<QString()> writeBase{};
  std::function<QString()> apiBase{};
  std::function<HttpHeaders()> headers{};
  std::function<QString()> shopName{};
  std::function<QString()> tillName{};
  // The device store's file (the day book); empty when the device has none.
  std::function<QString()> dayBook{};
  // The order journal's entries of [from, to), newest first; none: no journal.
  std::function<std::vector<Json>(const QDateTime& from, const QDateTime& to)> journal{};
  // The menu's items in menu order (name, price).
  std::function<std::vector<std::pair<QString, double>>()> menu{};
  // The hub links to ask (the feed's, the table store's, the current one); entries may be none.
  std::function<std::vector<lan::MasterClient*>()> hubClients{};
};

struct ReportOptions {
  int writeTimeoutMs = 8000;
  int apiTimeoutMs = 20000;
  int hubTimeoutMs = 4000;
  std::size_t maxAnswerBytes = 32u * 1024 * 1024;  // a larger day report is refused unread
  bool loadAtStart = true;
};

class ReportState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
  Q_PROPERTY(QString status READ status NOTIFY changed)
  Q_PROPERTY(QStringList done READ done NOTIFY changed)
  Q_PROPERTY(bool wholeShop READ wholeShop NOTIFY changed)
  Q_PROPERTY(bool bank READ bank NOTIFY changed)
  Q_PROPERTY(bool custom READ custom NOTIFY changed)
  Q_PROPERTY(QString day READ dayText NOTIFY changed)
  Q_PROPERTY(bool byMoney READ byMoney NOTIFY changed)
  Q_PROPERTY(int viewIndex READ viewIndex NOTIFY changed)
  Q_PROPERTY(int dayStartsAt READ dayStartsAt NOTIFY changed)
  Q_PROPERTY(int tradingHour READ tradingStartHour NOTIFY changed)
  Q_PROPERTY(QString windowLine READ windowLine NOTIFY changed)
  Q_PROPERTY(QString banner READ banner NOTIFY changed)
  Q_PROPERTY(QString footnote READ footnote NOTIFY changed)
  Q_PROPERTY(QVariantMap view READ view NOTIFY changed)
  Q_PROPERTY(QString leftOutNote READ leftOutNote NOTIFY changed)

 public:
  explicit ReportState(ReportServices services, ReportOptions options = {}, QObject* parent = nullptr);
  ~ReportState() override;

  bool busy() const { return busy_; }
  QString error() const { return error_; }
  bool hasReport() const { return report_ != nullptr; }
  QString status() const { return status_; }
  QStringList done() const { return done_; }
  bool wholeShop() const { return wholeShop_; }
  bool bank() const { return bank_; }
  bool custom() const { return from_.has_value() && to_.has_value(); }
  QString dayText() const;
  bool byMoney() const { return byMoney_; }
  int viewIndex() const { return custom() ? 2 : bank_ ? 1 : 0; }
  // The window's start hour: 0 on the bank day, else the shown map's, else the shop's trading-day start hour.
  int dayStartsAt() const;
  // The shop's trading-day start hour, as two digits, as the segment and texts show it.
  int tradingStartHour() const;
  QString windowLine() const;
  QString banner() const;
  QString footnote() const;
  const QVariantMap& view() const { return view_; }
  QString leftOutNote() const { return leftOutNote_; }
  // The map on screen; none before the first load that made one.
  const Json* report() const { return report_.get(); }
  QString currency() const;

  // Reads the day again for the view as it stands.
  Q_INVOKABLE void load();
  // The scope: the whole shop (true) or this till.
  Q_INVOKABLE void setWholeShop(bool whole);
  // The view switch: 0 the trading day, 1 the bank day (both clear picked hours); 2 is the screen's pick of hours.
  Q_INVOKABLE void chooseView(int index);
  // The day stepper's choice: "" for today, else "YYYY-MM-DD"; clears picked hours.
  Q_INVOKABLE void setDay(const QString& day);
  Q_INVOKABLE void setByMoney(bool money);
  // The pickers' offers for picked hours: {"date": "YYYY-MM-DD", "hour", "minute", "first", "last"} (the dates
  // the date picker offers: 400 days back to a day ahead). `end` takes the chosen start ("YYYY-MM-DDTHH:mm").
  Q_INVOKABLE QVariantMap startOffer() const;
  Q_INVOKABLE QVariantMap endOffer(const QString& start) const;
  // The picked span ("YYYY-MM-DDTHH:mm" each): loads it and answers ""; or answers why not, loading nothing.
  Q_INVOKABLE QString pickHours(const QString& from, const QString& to);
  // Prints the day on screen on the counter printer.
  Q_INVOKABLE void printDay();

  QCoro::Task<> loadNow();
  QCoro::Task<> printDayNow();

 Q_SIGNALS:
  void changed();
  // A short message for the screen ("Printed", a print that failed).
  void notice(const QString& text);

 private:
  bool current(int serial) const { return serial == serial_; }
  void say(int serial, const QString& text);
  void show(int serial, std::shared_ptr<const Json> map, bool bankMap);
  void rebuild();
  QCoro::Task<> loadShop(int serial);
  QCoro::Task<> loadTill(int serial, QDateTime from, QDateTime to, int startHour, bool steps);
  QCoro::Task<> applyHubBook(int serial);
  std::optional<QDate> pickedDay() const { return day_; }

  ReportServices s_;
  ReportOptions options_;
  std::shared_ptr<const Json> report_;
  bool shownBank_ = false;  // the map on screen came from a bank-day load
  QString error_;
  bool busy_ = true;
  std::optional<QDate> day_;
  bool wholeShop_ = true;
  bool bank_ = false;
  std::optional<QDateTime> from_, to_;
  bool byMoney_ = false;
  QStringList done_;
  QString status_;
  int serial_ = 0;
  QVariantMap view_;
  QString leftOutNote_;
  QSet<QString> loggedLeftOut_;  // rows already named in the log
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

}  // namespace report
}  // namespace tavrin
