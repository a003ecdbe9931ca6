/*
 * Lays an editable field and a placeholder over each other and shows their common state by frame,
 * which paint() turns into an edge colour and width. Events of the editable field drive the state:
 * focus changes switch frame, text colour and placeholder, and an edit hides the placeholder.
 * _showError() sets the error look and shakes the whole item around m_origin, so m_origin has to
 * match the item's place by then.
 */
#include "shell/CustomLoginInput.h"

#include "shell/GlobalStore.h"
#include "shell/Keyboards/TextKeyboard.h"
#include "ui/TextField.h"
#include "ui/Theme.h"
#include "ui/TweenSequence.h"

#include <QPainter>

CustomLoginInput::CustomLoginInput(const QString& name, qreal width, const QPointF& pos,
                                   QGraphicsItem* parent)
    : Clip(3, parent), m_width(width)
{
    setName(name);
    const qreal h = Theme::touchTarget;
    m_input = new TextField(this);
    m_input->setName(QStringLiteral("input_mc"));
    m_input->setEditable(true);
    m_input->setFontSize(Theme::fontBody + 2);
    m_input->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_input->setBox(width - 2 * Theme::padding, h);
    m_input->setPos(Theme::padding, 0);
    m_input->setText(QString());
    m_placeholder = new TextField(this);
    m_placeholder->setName(QStringLiteral("overlay_text_mc"));
    m_placeholder->setFontSize(Theme::fontBody + 2);
    m_placeholder->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_placeholder->setBox(width - 2 * Theme::padding, h);
    m_placeholder->setPos(Theme::padding, 0);
    m_placeholder->setMouseEnabled(false);
    setColors(kNormalColor);
    setHitArea(QRectF(0, 0, width, h));

    m_input->addEventListener(TextField::FOCUS_IN, this, [this](const CustomEvent&) { focusIn(); });
    m_input->addEventListener(TextField::FOCUS_OUT, this,
                              [this](const CustomEvent&) { focusOut(); });
    // Hides the placeholder even when the edit leaves the field empty; focusOut() brings it back
    // in that case.
    m_input->addEventListener(TextField::CHANGE, this,
                              [this](const CustomEvent&) { m_placeholder->setVisible(false); });
    // A tap anywhere on the box puts the caret into the field.
    addEventListener(CLICK, this, [this](const CustomEvent& e) {
        // focusIn() dispatches a click with this same target, so the hasFocus() test keeps a field
        // that already has the focus from being asked to take it again.
        if (e.params().value(QStringLiteral("target")).value<QObject*>() == this &&
            !m_input->hasFocus()) {
            m_input->setFocus();
        }
    });
    gotoAndStop(1);
    setPos(pos);
    m_origin = pos;
}

CustomLoginInput::~CustomLoginInput()
{
    if (m_shake) {
        // The sequence moves this item, so it is stopped before the item goes.
        m_shake->kill();
    }
    // The field is a child item and is destroyed after this body has run; its events must not
    // reach callbacks that use this object.
    m_input->removeAllListeners(this);
}

void CustomLoginInput::setOriginalPos(const QPointF& pos)
{
    // Moves nothing, and a shake already under way keeps the targets it was started with.
    m_origin = pos;
}

void CustomLoginInput::_changeOverlayText(const QString& text)
{
    m_placeholder->setText(text);
}

void CustomLoginInput::_setInputValue(const QString& text)
{
    m_input->setText(text);
    // Set after the text, so this decides the visibility even if writing the text raises CHANGE.
    m_placeholder->setVisible(text.isEmpty());
}

QString CustomLoginInput::_getInputValue() const
{
    return m_input->text();
}

void CustomLoginInput::setColors(const QColor& c)
{
    m_input->setColor(c);
    m_placeholder->setColor(c);
}

void CustomLoginInput::focusIn()
{
    m_placeholder->setVisible(false);
    setColors(kFocusColor);
    gotoAndStop(2);
    // Dispatched once the focus look is in place. The target entry has the form that the
    // constructor's click listener compares with this item.
    dispatchEvent(CLICK, {{QStringLiteral("target"), QVariant::fromValue<QObject*>(this)},
                          {QStringLiteral("targetName"), name()}});
    // The cast gives null when the key is empty or holds some other kind of object, and no
    // keyboard is opened then.
    if (auto* keyboard =
            dynamic_cast<TextKeyboard*>(GlobalStore::object(GlobalStore::VKEYBOARD_NORMAL))) {
        keyboard->_show(m_input);
    }
}

void CustomLoginInput::focusOut()
{
    m_placeholder->setVisible(m_input->text().isEmpty());
    setColors(kNormalColor);
    gotoAndStop(1);
}

void CustomLoginInput::_showError(const QVariant& unused)
{
    Q_UNUSED(unused);
    setColors(kErrorColor);
    gotoAndStop(3);
    shake();
}

void CustomLoginInput::shake()
{
    if (m_shake) {
        m_shake->kill();
    }
    // Taken from m_origin and not from the current x: a shake killed midway can leave the item off
    // its place, and starting from there would let it drift with each error.
    const qreal x0 = m_origin.x();
    auto move = [](qreal x) {
        TweenVars v;
        v.x = x;
        return v;
    };
    // Six moves, each from where the previous one ended: 0.5 s in all, back at x0.
    m_shake = TweenSequence::create();
    // With x0 at 100 the stops are 88, 112, 88, 112, 88 and 100. The first and last moves cover 12
    // units in half the time that the others take for 24, so the average speed stays even.
    m_shake->to(this, 0.05, move(x0 - 12))
        .to(this, 0.1, move(x0 + 12))
        .to(this, 0.1, move(x0 - 12))
        .to(this, 0.1, move(x0 + 12))
        .to(this, 0.1, move(x0 - 12))
        .to(this, 0.05, move(x0));
    m_shake->start();
}

QRectF CustomLoginInput::boundingRect() const
{
    return QRectF(0, 0, m_width, Theme::touchTarget);
}

void CustomLoginInput::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF r = boundingRect();
    QColor edge = Theme::border;
    qreal width = Theme::borderWidth;
    if (currentFrame() == 2) {
        edge = Theme::borderFocus;
        width = Theme::focusWidth;
    } else if (currentFrame() == 3) {
        edge = Theme::danger;
        width = Theme::focusWidth;
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(Theme::light);
    painter->drawRoundedRect(r, Theme::radius, Theme::radius);
    painter->setPen(QPen(edge, width));
    painter->setBrush(Qt::NoBrush);
    // The pen is centred on its path, so an inset of half its width keeps the edge inside
    // boundingRect(); a width of 3 would give 1.5.
    const qreal h = width / 2;
    painter->drawRoundedRect(r.adjusted(h, h, -h, -h), Theme::radius, Theme::radius);
}
