/*
 * Turns the pointer events on one item into either a drag report or a tap. A press sets
 * m_watching; crossing the tolerance clears it, sets m_dragged and sends MOVE_UP_DOWN, while
 * without a drag the click sends the tap event. Selection is kept apart in m_selected, from which
 * restingFrame picks the frame to return to.
 */
#include "shell/ScrollListItem.h"

#include "shell/GlobalStore.h"
#include "shell/ScrollMotion.h"

ScrollListItem::ScrollListItem(int index, const QVariantMap& record, qreal width, qreal height,
                               int frames, QGraphicsItem* parent)
    : Clip(frames, parent), m_id(index), m_record(record), m_w(width), m_h(height)
{
    setTakesChildPresses(true);
    setHitArea(QRectF(0, 0, width, height));
    addEventListener(MOUSE_DOWN, this, [this](const CustomEvent& e) {
        m_pressStageY = e.params().value(QStringLiteral("stageY")).toDouble();
        m_watching = true;
        m_dragged = false;
        if (totalFrames() >= 2) {
            gotoAndStop(2);
        }
    });
    addEventListener(MOUSE_MOVE, this, [this](const CustomEvent& e) {
        if (!m_watching) {
            return;
        }
        const double y = e.params().value(QStringLiteral("stageY")).toDouble();
        // m_watching is cleared before the event goes out, so a press reports its drag once,
        // however far the pointer moves on.
        if (ScrollMotion::passesTolerance(m_pressStageY, y, GlobalStore::rescaleRatio())) {
            m_watching = false;
            m_dragged = true;
            gotoAndStop(restingFrame());
            dispatchEvent(MOVE_UP_DOWN, {{QStringLiteral("id"), m_id}});
        }
    });
    addEventListener(MOUSE_UP, this, [this](const CustomEvent&) {
        if (m_watching) {
            m_watching = false;
            gotoAndStop(restingFrame());
        }
    });
    addEventListener(CLICK, this, [this](const CustomEvent&) {
        // m_dragged lasts until the next press, so the click that ends a drag sends no tap.
        if (m_dragged) {
            return;
        }
        dispatchEvent(tapEventType(), tapEventParams());
    });
}

ScrollListItem::~ScrollListItem()
{
    removeAllListeners(this);
}

void ScrollListItem::dropPressListeners()
{
    for (const QString& type : {MOUSE_DOWN, MOUSE_MOVE, MOUSE_UP, CLICK}) {
        removeEventListener(type, this);
    }
}

void ScrollListItem::_select()
{
    m_selected = true;
    gotoAndStop(3);
    // Lets the list renew its picture; _unselect sends nothing, so its caller has to see to that.
    dispatchEvent(RERENDER_LIST);
}

void ScrollListItem::_unselect()
{
    m_selected = false;
    gotoAndStop(1);
}

QVariantMap ScrollListItem::tapEventParams() const
{
    return {{QStringLiteral("id"), m_id}, {QStringLiteral("record"), m_record}};
}

QRectF ScrollListItem::boundingRect() const
{
    return QRectF(0, 0, m_w, m_h);
}

void ScrollListItem::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}
