#pragma once
// The remote-support agent: connects the device to the maker's support service. It registers the device, polls the
// service every 20 seconds for support commands, runs them (diagnostics, the device log, a screenshot, or a named
// action the application offers) and posts each result back; it also sends error reports with a screenshot.
//
// It knows nothing of the point of sale: everything it says about the device comes from the functions of its
// configuration, which the application fills in at start-up. Every request goes through the HTTP client it is
// given (the application-wide one, which holds requests back while the service has asked the device to wait).
// Nothing here ever fails towards its caller.

#include "core/domain/json.h"
#include "core/platform/task_scope.h"

#include <QImage>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace tavrin {

class HttpClient;

struct VeskoConfig {
  template <typename T>
  using Ask = std::function<QCoro::Task<T>()>;

  QString baseUrl;  // scheme and host, no trailing "/"
  QString app;
  Ask<QString> device;
  Ask<std::optional<QString>> customer;
  Ask<std::optional<QString>> version;
  Ask<std::optional<QString>> model;  // may be absent
  Ask<std::optional<QString>> os;
  Ask<Json> extraDiag;                // may be absent; its entries join the diagnostics
  Ask<QStringList> logs;
  // The whole application drawn at the given device pixels per logical pixel; none when there is nothing to draw.
  std::function<std::optional<QImage>(double pixelRatio)> capture;
  // Named actions, in order.
  std::vector<QPair<QString, Ask<QString>>> actions;
  int pollEveryMs = 20000;
  int timeoutMs = 15000;
  // Where a failure of the agent's own work is told (what failed, and why); none: nowhere.
  std::function<void(const QString& what, const QString& why)> log;
};

class VeskoSupport : public QObject {
  Q_OBJECT

 public:
  explicit VeskoSupport(HttpClient& http, QObject* parent = nullptr);
  ~VeskoSupport() override;

  // The first call starts the agent (registration, the periodic poll and one poll now); later calls do nothing.
  QCoro::Task<> start(VeskoConfig config);
  // Sends one error report (with a screenshot when one can be taken). Does nothing before `start`.
  QCoro::Task<> report(QString error, QString kind, std::optional<QString> stack = std::nullopt);

  bool started() const { return started_; }
  // One poll (the timer's).
  QCoro::Task<> poll();

 private:
  QCoro::Task<> registerDevice();
  QCoro::Task<> run(Json command);
  QCoro::Task<Json> diagnostics();
  std::optional<QString> screenshot();
  QCoro::Task<bool> post(QString path, Json body);
  void spawn(QCoro::Task<> task);

  HttpClient& http_;
  std::optional<VeskoConfig> config_;
  bool started_ = false;
  std::optional<QString> registeredKey_;
  QTimer timer_;
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

}  // namespace tavrin
