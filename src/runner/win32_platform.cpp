// The Windows side of the runner: console attachment, COM, the title-bar theme and the single-instance mutex.
#include "runner/engine_window.h"

#ifdef Q_OS_WIN

#include <QQuickView>
#include <cstdio>
#include <dwmapi.h>
#include <io.h>
#include <objbase.h>
#include <windows.h>

namespace tavrin::runner {

namespace {
HANDLE g_mutex = nullptr;
constexpr DWORD kDarkModeAttribute = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE
}  // namespace

// True when another instance of this user session holds the mutex.
bool windowsOtherInstanceRuns() {
  g_mutex = CreateMutexW(nullptr, TRUE, L"Local\\Tavrin.SingleInstance");
  return GetLastError() == ERROR_ALREADY_EXISTS;
}

void platformSetUp() {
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
  if (g_mutex) CloseHandle(g_mutex);
  g_mutex = nullptr;
}

void applyTitleBarTheme(QQuickView* view) {
  if (!view) return;
  DWORD light = 1;
  DWORD size = sizeof(light);
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS)
    return;
  BOOL dark = light == 0 ? TRUE : FALSE;
  DwmSetWindowAttribute(reinterpret_cast<HWND>(view->winId()), kDarkModeAttribute, &dark, sizeof(dark));
}

}  // namespace tavrin::runner

#endif
