/*
 * Builds a descriptive string for the running system and sorts such strings into a few classes by
 * the words they contain. The prefixes osString() writes are the ones classify() looks for, so the
 * two must change together.
 */
#include "platform/OsInfo.h"

#include <QSysInfo>

QString OsInfo::classify(const QString& osString)
{
    const QString s = osString.toLower();
    // Tested before "mac os" because a browser's iPhone string also contains "like Mac OS X".
    if (s.contains(QLatin1String("iphone")) || s.contains(QLatin1String("ipad")) ||
        s.contains(QLatin1String("ipod"))) {
        return IOS;
    }
    if (s.contains(QLatin1String("mac os"))) {
        return MacOS;
    }
    if (s.contains(QLatin1String("linux"))) {
        return Linux;
    }
    if (s.contains(QLatin1String("windows"))) {
        return Windows;
    }
    return Other;
}

QString OsInfo::osString()
{
    const QString type = QSysInfo::productType();
    if (type == QLatin1String("ios")) {
        return QStringLiteral("iPhone OS ") + QSysInfo::productVersion();
    }
    if (type == QLatin1String("macos") || type == QLatin1String("osx")) {
        return QStringLiteral("Mac OS ") + QSysInfo::productVersion();
    }
    if (type == QLatin1String("windows")) {
        return QStringLiteral("Windows ") + QSysInfo::productVersion();
    }
    // Android reports a Linux kernel, so it gets a "Linux" string here and classify() answers
    // Linux for it.
    if (QSysInfo::kernelType() == QLatin1String("linux")) {
        return QStringLiteral("Linux ") + QSysInfo::kernelVersion();
    }
    return QSysInfo::prettyProductName();
}

QString OsInfo::osClass()
{
    return classify(osString());
}

bool OsInfo::isMobile()
{
    const QString type = QSysInfo::productType();
    return type == QLatin1String("ios") || type == QLatin1String("android");
}
