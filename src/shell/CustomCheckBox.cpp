/*
 * Shows a two-state box whose frame number mirrors its state: _check() and _uncheck() write
 * m_checked and move to frame 2 or 1 together, and paint() looks at the frame alone. Clicks arrive
 * at the listener that _touchEnable() adds, which flips the state and then reports it. Label text
 * and width meet in updateGeometry(), which places the label and sets the hit area, so it has to
 * run again after each change of text.
 */
#include "shell/CustomCheckBox.h"

#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

CustomCheckBox::CustomCheckBox(const QString& name, qreal width, bool withLabel,
                               QGraphicsItem* parent)
    : Clip(2, parent), m_width(width)
{
    setName(name);
    if (withLabel) {
        m_textField = new TextField(this);
        m_textField->setName(QStringLiteral("text_mc"));
        m_textField->setFontSize(Theme::fontBody);
        m_textField->setColor(Theme::textOnDark);
        m_textField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_textField->setMouseEnabled(false);
    }
    setHitMargin(kTouchMargin);
    setTakesChildPresses(true);
    updateGeometry();
    gotoAndStop(1);
    _touchEnable();
}

CustomCheckBox::~CustomCheckBox()
{
    removeAllListeners(this);
}

void CustomCheckBox::_changeText(const QString& markup, const QString& unused)
{
    Q_UNUSED(unused);
    if (!m_textField) {
        return;
    }
    m_label = markup;
    m_textField->setHtmlText(markup);
    updateGeometry();
}

void CustomCheckBox::_touchEnable()
{
    // Keeps a repeated call from adding the toggle again under the same key.
    if (m_listening) {
        return;
    }
    m_listening = true;
    addEventListener(CLICK, this, [this](const CustomEvent&) {
        if (m_checked) {
            _uncheck();
        } else {
            _check();
        }
        // Sent after the state has changed, so a handler that asks _checked() gets the new value.
        dispatchEvent(CHECKBOX_TAPPED);
    });
}

void CustomCheckBox::_touchDisable()
{
    m_listening = false;
    removeEventListener(CLICK, this);
}

void CustomCheckBox::_check()
{
    m_checked = true;
    gotoAndStop(2);
}

void CustomCheckBox::_uncheck()
{
    m_checked = false;
    gotoAndStop(1);
}

void CustomCheckBox::updateGeometry()
{
    // Qt needs this call before the bounding rectangle changes; otherwise the scene's index and
    // repaints can go by the old one.
    prepareGeometryChange();
    const qreal h = Theme::touchTarget;
    qreal w = kBoxSize;
    if (m_textField) {
        const qreal labelX = kBoxSize + Theme::spacing + 4;
        m_textField->setPos(labelX, 0);
        if (m_width > 0) {
            // With a fixed width the label gets what is left of it to the right of labelX, held at
            // 0 when the width is smaller than labelX.
            m_textField->setBox(std::max<qreal>(0, m_width - labelX), h);
            w = m_width;
        } else {
            m_textField->setBox(0, h);
            w = labelX + m_textField->textWidth();
        }
    }
    setHitArea(QRectF(0, 0, w, h));
}

QRectF CustomCheckBox::boundingRect() const
{
    // The box is joined in so that its full 32 units stay covered, even when a fixed width makes
    // the hit area narrower.
    return QRectF(0, 0, kBoxSize, Theme::touchTarget) | Clip::boundingRect();
}

void CustomCheckBox::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, (Theme::touchTarget - kBoxSize) / 2, kBoxSize, kBoxSize);
    if (currentFrame() == 2) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Theme::primary);
        painter->drawRoundedRect(box, Theme::radius, Theme::radius);
        QPainterPath tick;
        // In the 32-unit box, which starts at x 0, the tick runs through x 8, 14 and 25: down to 9
        // above the bottom edge, then up to 9 below the top.
        tick.moveTo(box.left() + 8, box.center().y() + 1);
        tick.lineTo(box.left() + 14, box.bottom() - 9);
        tick.lineTo(box.right() - 7, box.top() + 9);
        painter->setPen(QPen(Theme::textOnDark, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    } else {
        painter->setPen(QPen(Theme::textMuted, 2));
        painter->setBrush(Theme::panel);
        // The pen is 2 wide and centred on its path, so an inset of 1 keeps the outline inside the
        // box.
        painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), Theme::radius, Theme::radius);
    }
}
