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
    bool isActive() const { return isVisible(); }

    QRectF boundingRect() const override;

private:
    void layOut();

    QPointer<Stage> m_stage;
    QRectF m_rect;
};
