#pragma once

// The application id of the menu entry (org.example.export_kredora.desktop, its icon and its
// metainfo), which the running window names as its desktop file.
inline constexpr const char* kApplicationId = "org.example.export_kredora";

// Ties the running windows to the menu entry: the desktop file name and the window icon, taken
// from the bitmaps installed beside the program (share/icons/hicolor) or else the icon theme.
void SetApplicationIdentity();
