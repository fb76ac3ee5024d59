#pragma once
// The one C entry point of the compiled application. The runner creates the window (a QQuickView whose engine
// the application uses) and the registry of native channels it serves (a `tavrin::NativeChannels`), and hands
// both over with the command-line arguments, the program path left out. Both outlive the application's objects.
// `on_screen` (when given) is called once, with `context`, when the window has its first screen: the root view is
// in place, or start-up stopped and the dark root page stays; the runner shows the window then, so that no empty
// frame is ever drawn first. Returns 0 when the application started, non-zero when its root page could not be
// created.

#include <QtGlobal>

#ifdef __cplusplus
extern "C" {
#endif

// Called once with the QML engine the window's view will be given (a QQmlEngine), before the window and before
// `tavrin_app_prepare`: the controls style is chosen and the root page's files begin loading on the engine's own
// thread, while the caller goes on.
Q_DECL_EXPORT void tavrin_app_begin(void* qml_engine);

// Called once before the window is made: the controls style, the palette and the application's own fonts. A font
// registered while a window exists makes that window drop every font it has loaded and lay out all its texts again
// at its next frame, so they come before it.
Q_DECL_EXPORT void tavrin_app_prepare(void);

Q_DECL_EXPORT int tavrin_app_start(void* quick_view, void* native_channels, int argc, const char* const* argv,
                                   void (*on_screen)(void* context), void* context);

#ifdef __cplusplus
}
#endif
