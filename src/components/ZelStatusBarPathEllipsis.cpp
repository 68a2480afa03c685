/*
 * Cuts the end off the folder part of a path until folder, ellipsis and file name fit the width. A
 * path that already fits comes back unchanged.
 */
#include "ZelStatusBarPathEllipsis.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

QString Ellipsis(const QFontMetrics& metrics)
{
    const char32_t horizontalEllipsis = 0x2026;
    return metrics.inFontUcs4(horizontalEllipsis) ? QString(QChar(horizontalEllipsis)) : QStringLiteral("...");
}

qsizetype LastDelimiter(const QString& path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

// The longest start of the folder that fits before the ellipsis and the file name.
qsizetype FittingFolderLength(const QString& folder, const QString& rest, const QFontMetrics& metrics, int width)
{
    // Binary search: "fits" characters are known to fit (the caller checked rest alone), "tooLong"
    // are taken as too many. The loop ends when they are neighbours.
    qsizetype fits = 0;
    qsizetype tooLong = folder.size();
    while (tooLong - fits > 1) {
        const qsizetype middle = (fits + tooLong) / 2;
        if (metrics.horizontalAdvance(folder.left(middle) + rest) <= width)
            fits = middle;
        else
            tooLong = middle;
    }
    // Never cut between the two halves of a surrogate pair.
    if (fits > 0 && folder.at(fits - 1).isHighSurrogate())
        --fits;
    return fits;
}

} // namespace

QString ElidePath(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const qsizetype delimiter = LastDelimiter(path);
    const QString rest = Ellipsis(metrics) + path.mid(std::max<qsizetype>(delimiter, 0));
    // No folder to shorten, or no room for the file name: cut from the left.
    if (delimiter <= 0 || metrics.horizontalAdvance(rest) > width)
        return metrics.elidedText(path, Qt::ElideLeft, width);
    const QString folder = path.left(delimiter);
    return folder.left(FittingFolderLength(folder, rest, metrics, width)) + rest;
}
