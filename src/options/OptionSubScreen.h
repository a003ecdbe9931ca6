#pragma once

#include "ui/DisplayObject.h"
#include "ui/Tween.h"

#include <QRectF>

class RectShape;
class TextField;

// The contract every screen of the options menu keeps: it fills the area beside the side menu
// and below the top bar; `_show()` builds its content afresh from the settings and the employee
// in force, fades in over 0.5 s and sends "screenOpened"; `_hide()` fades out over 0.5 s and
// sends "screenClosed", and does nothing on a screen that is closed already. A screen that closes
// itself does so through `_hide()`.
class OptionSubScreen : public DisplayObject
{
    Q_OBJECT
public:
    static inline const QString SCREEN_OPENED = QStringLiteral("screenOpened");
    static inline const QString SCREEN_CLOSED = QStringLiteral("screenClosed");
    static constexpr qreal kFadeSeconds = 0.5;

    OptionSubScreen(const QString& name, const QString& titleKey, QGraphicsItem* parent = nullptr);
    ~OptionSubScreen() override;

    virtual void _show();
    virtual void _hide(bool immediate = false);
    bool isOpen() const { return m_open; }

    // The area in the menu's design units; the menu sets it at creation and on every resize.
    void setArea(const QRectF& area);
    QRectF area() const { return m_area; }
    TextField* titleField() const { return m_title; }

protected:
    // Builds the content for the settings and employee in force; called by every _show().
    virtual void build() {}
    // Places the content in area(); called after build() and on every resize.
    virtual void layOut() {}
    // Called once the screen has closed (after its fade, or at once).
    virtual void closed() {}

private:
    RectShape* m_bg = nullptr;
    TextField* m_title = nullptr;
    QString m_titleKey;
    QRectF m_area;
    Tween::Ptr m_fade;
    bool m_open = false;
};
