#pragma once

// Reads the lock indicators of the X server through XKB (libX11 is loaded at run time,
// so nothing links against X11). Returns false in *ok when the application does not run
// on X11 or the call fails.
bool ZelKbXkbLockOn(int virtualKey, bool* ok = nullptr);
