/*
 * Runs one page's camera scanner until a code is recognised. begin() makes and starts the scanner
 * and sends its detections to take(), which emits recognised() for the first match; release(),
 * which the destructor also runs, stops the camera.
 */
#include "roles/terminal/bookings/camera_scan.h"

#include "core/domain/scan_codes.h"

namespace tavrin::bookings {

CameraScanState::CameraScanState(QObject* parent) : QObject(parent) {}

CameraScanState::~CameraScanState() { release(); }

QObject* CameraScanState::scannersObject() const { return scanners_.data(); }

void CameraScanState::setScanners(QObject* scanners) {
  auto* s = qobject_cast<CodeScanners*>(scanners);
  if (s == scanners_) return;
  scanners_ = s;
  Q_EMIT changed();
}

void CameraScanState::begin() {
  if (begun_) return;
  begun_ = true;
  scanner_ = scanners_ ? scanners_->make() : nullptr;
  if (!scanner_ || !scanner_->start()) {
    scanner_.reset();
    failed_ = true;
    Q_EMIT changed();
    return;
  }
  connect(scanner_.get(), &CodeScanner::detected, this, &CameraScanState::take);
}

void CameraScanState::switchCamera() {
  if (scanner_) scanner_->switchCamera();
}

void CameraScanState::release() {
  if (!scanner_) return;
  // Moving the scanner out first leaves scanner_ null, so a repeated release() does nothing;
  // disconnecting before stop() keeps a last detection from reaching take().
  std::unique_ptr<CodeScanner> scanner = std::move(scanner_);
  disconnect(scanner.get(), nullptr, this, nullptr);
  scanner->stop();
}

void CameraScanState::take(const QStringList& codes) {
  if (done_) return;
  QString host = scanners_ ? scanners_->partnerHost() : QString();
  if (host.isEmpty()) host = PartnerScan::kDefaultLinkHost;
  for (const QString& code : codes) {
    // Empty and unrecognised codes are passed over, so {"", other, card} still yields the card.
    if (code.isEmpty()) continue;
    if (!loyaltyScanOf(code) && !partnerScanOf(code, host)) continue;
    done_ = true;
    Q_EMIT changed();
    Q_EMIT recognised(code);
    return;
  }
}

}  // namespace tavrin::bookings
