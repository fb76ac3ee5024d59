#include "app/app_context.h"

#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "core/platform/prefs_rescue.h"
#include "core/platform/secure_store.h"
#include "core/storage/callout.h"
#include "core/storage/local_store.h"
#include "core/storage/printed_registry.h"
#include "net/zone_client.h"
#include "session/device_session.h"
#include "session/self_update.h"

#include <QCoreApplication>

#include <QDir>

namespace tavrin {

AppContext::AppContext(Paths paths, NativeChannels& channels)
    : paths_(std::move(paths)), channels_(channels) {}

AppContext::~AppContext() {
  // The session goes first: it holds the other services.
  session_.reset();
  if (log_) log_->flushPending();
}

HttpClient& AppContext::http() { return *http_; }

void AppContext::open() {
  QDir().mkpath(paths_.appSupport);
  const QString prefsPath = paths_.supportFile(QString::fromLatin1(Preferences::kFileName));
  // The preferences file must be readable before anything opens it.
  rescue_ = std::make_unique<PrefsRescue>(prefsPath, clock_);
  rescue_->settingsMustBeReadable();
  prefs_ = std::make_unique<Preferences>(prefsPath);
  log_ = std::make_unique<DevLog>(*prefs_, clock_, paths_.documentsFile(QString::fromLatin1(DevLog::kFileName)));
  log_->load();
  printed_ = std::make_unique<PrintedRegistry>(*prefs_, *log_);
  callout_ = std::make_unique<Callout>(*prefs_, clock_, *log_);
  http_ = std::make_unique<ZoneClient>(clock_);
  selfUpdate_ = std::make_unique<SelfUpdate>(*http_);
  // The build number travels in the application's version ("1.0.0+5645").
  selfUpdate_->init(QCoreApplication::applicationVersion());
  // Opening the device database here means a damaged file is salvaged at start, not in the middle of a sale.
  try {
    store_ = std::make_unique<LocalStore>(paths_.supportFile(QString::fromLatin1(LocalStore::kFileName)), *prefs_,
                                          *log_, clock_);
    store_->setExternalFolder(paths_.externalStorage);
  } catch (const std::exception& e) {
    log_->add(QStringLiteral("app"), QStringLiteral("The device database could not be opened."),
              QString::fromUtf8(e.what()), LogLevel::error);
  }
}

QCoro::Task<> AppContext::openSecrets() {
  secrets_ = co_await openSecureStore(std::make_unique<KeychainSecureStore>(*log_),
                                      paths_.supportFile(QString::fromLatin1(FileSecureStore::kFileName)), *log_);
}

QCoro::Task<> AppContext::openSession() {
  if (session_ || !secrets_) co_return;
  session_ = std::make_unique<DeviceSession>(
      SessionServices{*prefs_, *secrets_, *log_, clock_, *http_, brand_, *selfUpdate_, store_.get()});
  co_await session_->load();
}

}  // namespace tavrin
