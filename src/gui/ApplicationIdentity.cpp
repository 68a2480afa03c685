#include "ApplicationIdentity.h"

#include "platform/Paths.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

namespace {

// The bitmaps that the package installs into the hicolor theme, found beside the program.
QIcon InstalledIcon()
{
    const QString hicolor = QString::fromStdString(ProgramFolder()) + QStringLiteral("../share/icons/hicolor/");
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString file = hicolor + QStringLiteral("%1x%1/apps/").arg(size) + QLatin1String(kApplicationId) +
                             QStringLiteral(".png");
        if (QFileInfo::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}

} // namespace

void SetApplicationIdentity()
{
    QGuiApplication::setDesktopFileName(QLatin1String(kApplicationId));
    // The installed bitmaps first: the theme may offer only the scalable icon, which needs an
    // SVG image plugin to give a bitmap for the window.
    QIcon icon = InstalledIcon();
    if (icon.isNull())
        icon = QIcon::fromTheme(QLatin1String(kApplicationId));
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}
