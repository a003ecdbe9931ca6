/*
 * Paints a list row and turns a tap on it into a button event by geometry. A press stores its
 * position in the row, and the tap that follows looks that position up among the button
 * rectangles.
 */
#include "options/OptionListItem.h"

#include "ui/Theme.h"

#include <QPainter>

namespace {
constexpr qreal kIcon = 26;
} // namespace

OptionListItem::OptionListItem(int index, const QVariantMap& record, qreal width, qreal height,
                               QGraphicsItem* parent)
    : ScrollListItem(index, record, width, height, 1, parent)
{
    // Keyed apart from the base's own press listener, which has the row as its key.
    addEventListener(MOUSE_DOWN, &m_pressAt, [this](const CustomEvent& e) {
        m_pressAt = QPointF(e.params().value(QStringLiteral("localX")).toDouble(),
                            e.params().value(QStringLiteral("localY")).toDouble());
    });
    // The tap is judged by where the press began, so the press listener must have run first.
    addEventListener(tapEventType(), &m_pressAt, [this](const CustomEvent&) {
        const qreal m = CustomButton::kTouchMargin;
        for (const auto& [b, button] : m_buttons) {
            // Positions are relative to the row, the buttons' parent. With a margin of 8, say, a
            // button at x 500 answers from 492 to 572. Where widened rectangles overlap, the
            // button added first wins.
            if (QRectF(b->pos(), b->size()).adjusted(-m, -m, m, m).contains(m_pressAt)) {
                if (!b->_disabled()) {
                    dispatchEvent(BUTTON_TAPPED, {{QStringLiteral("button"), button},
                                                  {QStringLiteral("data"), tapRecord()}});
                }
                // This also ends the search on a disabled button, which swallows the tap instead
                // of leaving it to a neighbour.
                return;
            }
        }
    });
}

CustomButton* OptionListItem::addButton(const QString& button, const QString& name, qreal x,
                                        CustomButton::Look look, TopBarIcon::Kind kind,
                                        const QColor& colour)
{
    auto* b = new CustomButton(name, QSizeF(kButtonWidth, kButtonHeight), look, false, 4, this);
    auto* icon = new TopBarIcon(kind, kIcon, colour, b);
    icon->setPos((kButtonWidth - kIcon) / 2, (kButtonHeight - kIcon) / 2);
    b->setMouseEnabled(false);
    b->setPos(x, (_h() - kButtonHeight) / 2);
    m_buttons.append({b, button});
    return b;
}

void OptionListItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->fillRect(QRectF(0, 0, _w(), _h()), Theme::panel);
    // The rule lies inside the row's height, so the next row does not cover it.
    painter->fillRect(QRectF(0, _h() - Theme::borderWidth, _w(), Theme::borderWidth),
                      Theme::border);
}
