#pragma once
// The application's look, set once for the whole process before the first screen is loaded: the Basic controls
// style (drawn by the application's own components, never by the desktop), the dark palette of the theme and the
// screens' font. The application's start and every test that shows screens call it.

namespace tavrin {

// Needs the QGuiApplication; calling it again does nothing.
void installAppLook();

// The controls style alone (part of `installAppLook`), for an engine that begins loading screens before the
// palette and the fonts are set: it must be chosen before anything imports the controls. Calling it again does
// nothing.
void installAppStyle();

}  // namespace tavrin
