// The Windows side of the runner: console attachment, COM, the title-bar theme and the single-instance mutex.
#include "runner/engine_window.h"

#ifdef Q_OS_WIN

#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QQuickView>
#include <cstdio>
#include <dwmapi.h>
#include <io.h>
#include <iostream>
#include <objbase.h>

namespace tavrin::runner {

namespace {

HANDLE g_mutex = nullptr;
constexpr DWORD kDarkModeAttribute = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE

void setDarkTitleBar(HWND hwnd) {
  // Holds the registry value: 0 means dark apps, so dark becomes TRUE; 1 or any other number gives
  // FALSE.
  DWORD light = 1;
  DWORD size = sizeof(light);
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS)
    return;  // the title bar keeps the system default
  BOOL dark = light == 0 ? TRUE : FALSE;
  DwmSetWindowAttribute(hwnd, kDarkModeAttribute, &dark, sizeof(dark));
}

// Follows a switch between light and dark app mode while the program runs.
class ThemeFilter : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    // The message may be read as a MSG only for this event type.
    if (type != "windows_generic_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED && view && msg->hwnd == reinterpret_cast<HWND>(view->winId()))
      setDarkTitleBar(msg->hwnd);
    // False lets Qt go on handling the message; the filter only observes it.
    return false;
  }
  // Turns null when the view is deleted, which the filter tests before asking for its window id.
  QPointer<QQuickView> view;
};

}  // namespace

bool windowsOtherInstanceRuns() {
  // The Local prefix limits the name to the current session. A handle comes back even when the
  // mutex already exists, so only the error code, read before any other call can change it, tells
  // the two cases apart.
  g_mutex = CreateMutexW(nullptr, TRUE, L"Local\\Tavrin.SingleInstance");
  return GetLastError() == ERROR_ALREADY_EXISTS;
}

void windowsAllowForeground(qint64 pid) {
  // holderPid gives 0 when the holder is unknown, and nothing is allowed then.
  if (pid > 0) AllowSetForegroundWindow(static_cast<DWORD>(pid));
}

void platformSetUp() {
  // Attaching fails when the parent has no console; a new one is then made only under a debugger,
  // so an ordinary desktop start opens none.
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
    if (AllocConsole()) {
      FILE* unused = nullptr;
      if (freopen_s(&unused, "CONOUT$", "w", stdout)) _dup2(_fileno(stdout), 1);
      if (freopen_s(&unused, "CONOUT$", "w", stderr)) _dup2(_fileno(stdout), 2);
      std::ios::sync_with_stdio();
    }
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void platformTearDown() {
  CoUninitialize();
  // The mutex goes when its last handle is closed, and later starts no longer find it.
  if (g_mutex) CloseHandle(g_mutex);
  g_mutex = nullptr;
}

void applyTitleBarTheme(QQuickView* view) {
  if (!view) return;
  // One filter serves the whole process: a later call only points it at the new view, so messages
  // are not handled twice.
  static ThemeFilter* filter = nullptr;
  if (!filter) {
    filter = new ThemeFilter();
    QCoreApplication::instance()->installNativeEventFilter(filter);
  }
  filter->view = view;
  // Applied at once, because the filter reacts only to later changes.
  setDarkTitleBar(reinterpret_cast<HWND>(view->winId()));
}

}  // namespace tavrin::runner

#endif
