#pragma once

#include <QString>

class QObject;

// The keyboard monitor library of the status bar (libZelKbMon.so), loaded by name at run
// time. A registered window receives the monitor message as a queued call of its invokable
// HandleWindowMessage(uint message, qulonglong wParam, qlonglong lParam).

// File name the library is looked for under ("libZelKbMon.so"); tests may name another.
QString ZelKbLibraryFileName();
void ZelKbSetLibraryFileName(const QString& fileName);

// Loads the library unless it is loaded: first by name on the library search path, then
// from the program's folder. Returns whether it is loaded afterwards.
bool ZelKbLoadLibrary();
bool ZelKbIsLoaded();
// Deregisters every window still registered (last first) and unloads the library.
void ZelKbUnloadLibrary();

// How many windows are registered with the library.
int ZelKbRegisteredWindows();

// Registers a window with the library; returns the message number it will deliver, or 0
// when the library or its entry point is missing.
unsigned int ZelKbRegisterWindow(QObject* window);
// Deregisters a window; does nothing when the library or its entry point is missing.
void ZelKbDeregisterWindow(QObject* window);
