#pragma once

#include "ui/DisplayObject.h"

#include <QPointer>

class Stage;

// The touch blocker: a transparent layer over the whole stage that takes every press while
// asynchronous work runs. Activations are not counted: one _deactivate() ends them all.
class PreventTouchOverlay : public DisplayObject
{
    Q_OBJECT
public:
    explicit PreventTouchOverlay(QGraphicsItem* parent = nullptr);
    ~PreventTouchOverlay() override;

    void _activate();
    void _deactivate();

    // The stage's blocker (the global store's PREVENT_TOUCH), where there is one.
    static PreventTouchOverlay* global();
    // Activates (`on`) or deactivates the stage's blocker, where there is one.
    static void block(bool on);
    bool isActive() const { return isVisible(); }

    QRectF boundingRect() const override;

private:
    void layOut();

    QPointer<Stage> m_stage;
    QRectF m_rect;
};
