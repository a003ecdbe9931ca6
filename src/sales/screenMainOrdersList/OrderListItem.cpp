/*
 * Draws one open order as a row and sorts pointer input into tap, vertical drag and sideways move.
 * The mouse handlers share m_press, m_watching and m_dragged: a press arms the watch, the first
 * move that is far enough ends it and marks a drag, and a click counts as a tap only without that
 * mark. They also switch between frame 1 and the pressed frame 2, which paint reads for the
 * background. Apart from that, _addEffectExec fades a highlight out and then asks for the list to
 * be rendered again.
 */
#include "sales/screenMainOrdersList/OrderListItem.h"

#include "core/FormatHelper.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "shell/GlobalStore.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPointer>
#include <QTextDocumentFragment>

#include <cmath>

OrderListItem::OrderListItem(int index, const OpenOrderRow& row, int number)
    : ScrollListItem(index, row.toRecord(), W, H, 2), m_order(row), m_number(number)
{
    // Rows judge both axes, unlike the other items.
    dropPressListeners();
    addEventListener(MOUSE_DOWN, this, [this](const CustomEvent& e) {
        m_press = QPointF(e.params().value(QStringLiteral("stageX")).toDouble(),
                          e.params().value(QStringLiteral("stageY")).toDouble());
        m_watching = true;
        // Cleared here and not on MOUSE_UP, so that a click following the release can still see
        // that the press became a drag.
        m_dragged = false;
        gotoAndStop(2);
    });
    addEventListener(MOUSE_MOVE, this, [this](const CustomEvent& e) {
        if (!m_watching) {
            return;
        }
        // Distances are divided by the scale, so the threshold holds in unscaled units: at a ratio
        // of 2, a stage move of 30 counts as 15 and is still a press, while 40 counts as 20 and is
        // a drag.
        const double ratio = GlobalStore::rescaleRatio();
        const double dx =
            std::abs(e.params().value(QStringLiteral("stageX")).toDouble() - m_press.x()) / ratio;
        const double dy =
            std::abs(e.params().value(QStringLiteral("stageY")).toDouble() - m_press.y()) / ratio;
        if (dx < 20 && dy < 20) {
            return;
        }
        // The direction is decided once per press; later moves return at the top until the next
        // MOUSE_DOWN.
        m_watching = false;
        m_dragged = true;
        gotoAndStop(1);
        // A tie counts as vertical. A move of 30 across and 10 down sends nothing, but m_dragged
        // still keeps the click from opening the order.
        if (dy >= dx) {
            dispatchEvent(MOVE_UP_DOWN, {{QStringLiteral("id"), _id()}});
        }
    });
    addEventListener(MOUSE_UP, this, [this](const CustomEvent&) {
        m_watching = false;
        gotoAndStop(1);
    });
    addEventListener(CLICK, this, [this](const CustomEvent&) {
        if (!m_dragged) {
            dispatchEvent(tapEventType(), tapEventParams());
        }
    });
}

// Stops a running fade, whose callbacks are meant for this item.
OrderListItem::~OrderListItem()
{
    if (m_fade) {
        m_fade->kill();
    }
}

void OrderListItem::_addEffectExec()
{
    // A fade still running would go on writing m_highlight alongside the new one.
    if (m_fade) {
        m_fade->kill();
    }
    m_highlight = 1;
    update();
    // QPointer turns null when the item is destroyed, so a callback that comes late does nothing
    // instead of touching a deleted row.
    QPointer<OrderListItem> self(this);
    m_fade = Tween::value(
        1, 0, 2, Ease::strongOut,
        [self](qreal v) {
            if (self) {
                self->m_highlight = v;
                self->update();
            }
        },
        [self] {
            if (self) {
                self->dispatchEvent(RERENDER_LIST);
            }
        },
        this);
}

QString OrderListItem::numberText() const
{
    return QString::number(m_number) + QStringLiteral(".");
}

QString OrderListItem::timesText() const
{
    return FormatHelper::_formatTimeAsString(m_order.datetime_start) + QStringLiteral(" – ") +
           FormatHelper::_formatTimeAsString(m_order.datetime_update);
}

// Precision comes from the settings, with 2 as the fallback, and serves both the rounding and the
// formatting.
QString OrderListItem::totalText() const
{
    // An order without lines has no sum; it shows as 0.
    const int p = static_cast<int>(Settings::integer(SettingsKeys::number_decimal_precision, 2));
    const double v = m_order.total_price ? FormatHelper::_roundNum(*m_order.total_price, p) : 0;
    return FormatHelper::_formatPrice(v, p);
}

void OrderListItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    p->fillRect(QRectF(0, 0, W, H), currentFrame() == 2 ? Theme::panelPressed : Theme::panel);
    // The highlight lies over the background but under the line and the texts, which stay
    // readable. Its opacity is 0.35 at the start and 0.175 when m_highlight has fallen to 0.5.
    if (m_highlight > 0) {
        QColor c = Theme::accent;
        c.setAlphaF(0.35 * m_highlight);
        p->fillRect(QRectF(0, 0, W, H), c);
    }
    p->fillRect(QRectF(0, H - 1, W, 1), Theme::border);
    p->setPen(Theme::textMuted);
    p->setFont(Theme::font(Theme::fontSmall));
    p->drawText(QRectF(10, 0, 36, H), Qt::AlignLeft | Qt::AlignVCenter, numberText());
    // Title and note may hold HTML. They are made plain before they are shortened, so that tags
    // are neither drawn nor counted in the width.
    const QString title = QTextDocumentFragment::fromHtml(m_order.position_title).toPlainText();
    const QString note = QTextDocumentFragment::fromHtml(m_order.position_note).toPlainText();
    p->setPen(Theme::textOnDark);
    p->setFont(Theme::font(Theme::fontBody - 1, true));
    // Without a note the title is centred in the full height; with one it moves to the upper 24
    // units and the note goes below. The font has to be set first, as elidedText measures with the
    // painter's current one.
    p->drawText(note.isEmpty() ? QRectF(48, 0, 220, H) : QRectF(48, 4, 220, 24),
                Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(title, Qt::ElideRight, 220));
    if (!note.isEmpty()) {
        p->setPen(Theme::textMuted);
        p->setFont(Theme::font(Theme::fontSmall));
        p->drawText(QRectF(48, 26, 220, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(note, Qt::ElideRight, 220));
    }
    p->setPen(Theme::textMuted);
    p->setFont(Theme::font(Theme::fontSmall));
    p->drawText(QRectF(270, 0, 100, H), Qt::AlignLeft | Qt::AlignVCenter, timesText());
    p->setPen(Theme::textOnDark);
    p->setFont(Theme::font(Theme::fontBody, true));
    // The box is 480 - 370 - 12 = 98 wide, so totals line up at x = 468.
    p->drawText(QRectF(370, 0, W - 370 - 12, H), Qt::AlignRight | Qt::AlignVCenter, totalText());
}
