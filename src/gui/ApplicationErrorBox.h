#pragma once

#include <QString>

// The application's standard error box: a critical message box with the application title as
// caption. A text that ends in a character sorting after "." gets a full stop.
QString ApplicationErrorBoxText(const QString& message);
void ShowApplicationErrorBox(const QString& message);
// Makes the box the central error handler of the component library.
void InstallApplicationErrorBox();
