#pragma once

#include <QString>
#include <QVariantMap>

// The record of "changeScreen", given to Main::loadScreen and to the new screen's constructor:
// `preload_type` (show the loading overlay of that type first, unless it is open), `screen`
// ("main" or "activate"), `startSlide` ("welcome", "register" or "activate").
namespace ScreenRequest {

inline const QString preload_type = QStringLiteral("preload_type");
inline const QString screen = QStringLiteral("screen");
inline const QString startSlide = QStringLiteral("startSlide");
inline const QString msg = QStringLiteral("msg");

inline QVariantMap main(bool withPreload = true)
{
    QVariantMap r{{screen, QStringLiteral("main")}};
    if (withPreload) {
        r.insert(preload_type, 1);
    }
    return r;
}

inline QVariantMap activate(const QString& slide, bool withPreload)
{
    QVariantMap r{{screen, QStringLiteral("activate")}, {startSlide, slide}};
    if (withPreload) {
        r.insert(preload_type, 1);
    }
    return r;
}

} // namespace ScreenRequest
