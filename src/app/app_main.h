#pragma once
// The one C entry point of the compiled application. The runner creates the window (a QQuickView whose engine
// the application uses) and hands it over with the command-line arguments, the program path left out.
// Returns 0 when the application started, non-zero when its root page could not be created.

#ifdef __cplusplus
extern "C" {
#endif

__attribute__((visibility("default"))) int tavrin_app_start(void* quick_view, int argc, const char* const* argv);

#ifdef __cplusplus
}
#endif
