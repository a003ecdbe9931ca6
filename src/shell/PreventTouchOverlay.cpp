/*
 * Covers the stage with an item that paints nothing but whose hit area takes the presses, and
 * follows the stage's size while it is up. Visibility is the whole state: _activate() lays out,
 * subscribes to the stage and shows, and _deactivate() undoes this. block() reaches the shared
 * instance and does nothing when the global store holds none.
 */
#include "shell/PreventTouchOverlay.h"

#include "shell/GlobalStore.h"
#include "ui/Stage.h"

PreventTouchOverlay::PreventTouchOverlay(QGraphicsItem* parent) : DisplayObject(parent)
{
    setName(QStringLiteral("prevent_touch_mc"));
    setVisible(false);
}

PreventTouchOverlay::~PreventTouchOverlay()
{
    if (m_stage) {
        m_stage->removeAllListeners(this);
    }
}

PreventTouchOverlay* PreventTouchOverlay::global()
{
    return GlobalStore::objectAs<PreventTouchOverlay>(GlobalStore::PREVENT_TOUCH);
}

void PreventTouchOverlay::block(bool on)
{
    if (auto* b = global()) {
        on ? b->_activate() : b->_deactivate();
    }
}

void PreventTouchOverlay::_activate()
{
    layOut();
    // A repeated activation finds m_stage set and adds no second resize listener.
    if (!m_stage) {
        m_stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE);
        if (m_stage) {
            m_stage->addEventListener(Stage::RESIZE_SCREEN, this,
                                      [this](const CustomEvent&) { layOut(); });
        }
    }
    bringToFront();
    setVisible(true);
}

void PreventTouchOverlay::_deactivate()
{
    setVisible(false);
    if (m_stage) {
        m_stage->removeAllListeners(this);
        m_stage = nullptr;
    }
}

void PreventTouchOverlay::layOut()
{
    const double ratio = GlobalStore::rescaleRatio();
    const double w = GlobalStore::rescaleStageWidth();
    const double h = GlobalStore::rescaleStageHeight();
    setPos(GlobalStore::stageWidth() / 2, GlobalStore::stageHeight() / 2);
    setScale(ratio);
    // Qt needs this call before the value boundingRect() returns changes, or its item index goes
    // stale.
    prepareGeometryChange();
    // A unit more on every side, so rounding never leaves a stage pixel uncovered.
    m_rect = QRectF(-w / 2, -h / 2, w, h).adjusted(-1, -1, 1, 1);
    setHitArea(m_rect);
}

QRectF PreventTouchOverlay::boundingRect() const
{
    return m_rect;
}
