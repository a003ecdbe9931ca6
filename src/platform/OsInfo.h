#pragma once

#include <QString>

// The operating-system class the register adapts to: "IOS", "MacOS", "Linux" (Android
// devices count as Linux), "Windows" or "Other".
class OsInfo
{
public:
    static inline const QString IOS = QStringLiteral("IOS");
    static inline const QString MacOS = QStringLiteral("MacOS");
    static inline const QString Linux = QStringLiteral("Linux");
    static inline const QString Windows = QStringLiteral("Windows");
    static inline const QString Other = QStringLiteral("Other");

    // The class of an operating-system string, tested in this order: "iphone", "ipad" or
    // "ipod"; "mac os"; "linux"; "windows"; anything else (case does not matter).
    static QString classify(const QString& osString);
    // This system's operating-system string, e.g. "Linux 6.1.0" or "Windows 10".
    static QString osString();
    // classify(osString()).
    static QString osClass();
    // Phones and tablets (iOS, Android): the systems that keep an application running in the
    // background instead of quitting it.
    static bool isMobile();
};
