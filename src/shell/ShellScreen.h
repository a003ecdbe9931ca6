#pragma once

#include "ui/DisplayObject.h"

#include <QVariantMap>

// A top-level screen hosted by Main (the main screen or the activation screen): constructed with
// its ScreenRequest, placed beneath everything else of the display, released by _clearMemory()
// just before the host removes it. It asks the host for another screen with "changeScreen".
class ShellScreen : public DisplayObject
{
    Q_OBJECT
public:
    static inline const QString CHANGE_SCREEN = QStringLiteral("changeScreen");

    explicit ShellScreen(const QVariantMap& request, QGraphicsItem* parent = nullptr)
        : DisplayObject(parent), m_request(request)
    {
    }

    // Stops everything the screen started outside itself and clears the keys it owns.
    virtual void _clearMemory() {}
    const QVariantMap& request() const { return m_request; }

protected:
    void changeScreen(const QVariantMap& request) { dispatchEvent(CHANGE_SCREEN, request); }

private:
    QVariantMap m_request;
};
