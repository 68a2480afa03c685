#pragma once

#include <QString>

class QFontMetrics;

// Shortens a path to fit a width the way a path is cut for display: the end of the path (the
// file name, from its last delimiter on) stays whole and the folder part loses its end to an
// ellipsis; when not even the file name fits, only the end of the path is kept.
QString ElidePath(const QString& path, const QFontMetrics& metrics, int width);
