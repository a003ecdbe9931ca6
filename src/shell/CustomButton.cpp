/*
 * Draws a push button whose look follows the current frame of its Clip base, and guards its clicks
 * with a disabled flag. Press and release handlers pick a frame through showLook; paint takes the
 * fill from that frame, and writeLabel the text colour. m_selected decides which pair of frames a
 * press and a release use. Selecting and disabling are separate states, so _enable can bring back
 * the selected look.
 */
#include "shell/CustomButton.h"

#include "shell/GlobalStore.h"
#include "ui/Stage.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QPainter>

// A button made without a label has no text field, and the label methods then do nothing. The
// frame count goes to Clip before the body runs, because _touchEnable at the end depends on it.
CustomButton::CustomButton(const QString& name, const QSizeF& size, Look look, bool withLabel,
                           int frames, QGraphicsItem* parent)
    : Clip(frames, parent), m_size(size), m_look(look)
{
    setName(name);
    if (withLabel) {
        m_textField = new TextField(this);
        m_textField->setName(QStringLiteral("text_mc"));
        m_labelFontSize = Theme::fontButton;
        m_textField->setFontSize(m_labelFontSize);
        m_textField->setBold(true);
        m_textField->setAlignment(Qt::AlignCenter);
        m_textField->setWordWrap(true);
        m_textField->setBox(size.width() - 2 * Theme::spacing, size.height());
        m_textField->setPos(Theme::spacing, 0);
        m_textField->setMouseEnabled(false);
    }
    setHitArea(QRectF(QPointF(0, 0), size));
    setHitMargin(kTouchMargin);
    setTakesChildPresses(true);
    gotoAndStop(1);
    _touchEnable();
}

// The stage can outlive the button, and its release handler captures this.
CustomButton::~CustomButton()
{
    removeAllListeners(this);
    if (m_stage) {
        m_stage->removeAllListeners(this);
    }
}

void CustomButton::setLook(Look look)
{
    m_look = look;
    showLook(currentFrame());
}

void CustomButton::setSize(const QSizeF& size)
{
    // Qt must be told before m_size changes, because boundingRect depends on it and the scene
    // would otherwise keep a stale area.
    prepareGeometryChange();
    m_size = size;
    setHitArea(QRectF(QPointF(0, 0), size));
    if (m_textField) {
        m_textField->setBox(size.width() - 2 * Theme::spacing, size.height());
    }
    update();
}

// Sets the size a label starts from; writeLabel may still draw a long label smaller.
void CustomButton::setLabelFontSize(qreal px)
{
    if (m_textField) {
        m_labelFontSize = px;
        writeLabel();
    }
}

void CustomButton::_changeText(const QString& markup, const QString& unused)
{
    Q_UNUSED(unused);
    if (!m_textField) {
        return;
    }
    m_label = markup;
    writeLabel();
}

// Clears the disabled flag and registers the handlers that change the look. A button with one
// frame has no other look to show, so it stops after the flag. m_listening keeps a repeated call,
// such as _enable on an enabled button, from registering twice.
void CustomButton::_touchEnable()
{
    m_disabled = false;
    if (totalFrames() <= 1 || m_listening) {
        return;
    }
    m_listening = true;
    addEventListener(MOUSE_DOWN, this, [this](const CustomEvent&) {
        showLook(m_selected ? _selectedOverFrame : _overFrame);
    });
    // The pointer stays with the button after its press, so its release arrives here wherever
    // it happens; the stage's release also comes when the button lost the pointer meanwhile.
    addEventListener(MOUSE_UP, this, [this](const CustomEvent&) { restoreLook(); });
    m_stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE);
    if (m_stage) {
        m_stage->addEventListener(MOUSE_UP, this, [this](const CustomEvent&) { restoreLook(); });
    }
}

// One release can arrive from both the button and the stage; comparing frames first makes the
// second call do nothing.
void CustomButton::restoreLook()
{
    const int frame = m_selected ? _selectedFrame : _outFrame;
    if (currentFrame() != frame) {
        showLook(frame);
    }
}

// Sets the flag even when no handlers are registered, so buttons with one frame are blocked too.
// Removing the release handlers keeps a finger lifted after _disable from replacing the disabled
// look.
void CustomButton::_touchDisable()
{
    m_disabled = true;
    if (!m_listening) {
        return;
    }
    m_listening = false;
    removeEventListener(MOUSE_DOWN, this);
    removeEventListener(MOUSE_UP, this);
    if (m_stage) {
        m_stage->removeAllListeners(this);
        m_stage = nullptr;
    }
}

// Besides showing the selected frame, this changes which frames later presses and releases use.
void CustomButton::_select()
{
    m_selected = true;
    showLook(_selectedFrame);
}

void CustomButton::_unselect()
{
    m_selected = false;
    showLook(_outFrame);
}

// _touchEnable leaves the frame alone, so the disabled look has to be replaced here, with the
// selected one if the button was selected meanwhile.
void CustomButton::_enable()
{
    _touchEnable();
    showLook(m_selected ? _selectedFrame : _outFrame);
}

void CustomButton::_disable()
{
    _touchDisable();
    showLook(_disabledFrame);
}

// The flag is tested at each click, so handlers stay registered while the button is disabled and
// work again after _enable. The key is what removeAllListeners later matches to drop the handler.
void CustomButton::onClick(const void* key, std::function<void()> fn)
{
    addEventListener(CLICK, key, [this, fn = std::move(fn)](const CustomEvent&) {
        if (!m_disabled) {
            fn();
        }
    });
}

void CustomButton::showLook(int frame)
{
    gotoAndStop(frame);
}

void CustomButton::frameChanged(int frame)
{
    Q_UNUSED(frame);
    // Each frame may carry its own label field, so the label is written again.
    writeLabel();
}

// Rewrites the colour, size and text for the current frame. It starts from m_labelFontSize each
// time, so a shorter label gets its full size back after a long one was shrunk.
void CustomButton::writeLabel()
{
    if (!m_textField) {
        return;
    }
    m_textField->setColor(textFor(currentFrame()));
    if (m_label.isEmpty()) {
        m_textField->setFontSize(m_labelFontSize);
        if (!m_textField->text().isEmpty()) {
            m_textField->setHtmlText(QString());
        }
        return;
    }
    // A one-line label too long for the button (a longer translation) is drawn smaller, down
    // to the small text size, rather than wrapped into a cramped second line.
    const bool oneLine = !m_label.contains(QLatin1String("<br"), Qt::CaseInsensitive) &&
                         !m_label.contains(QLatin1Char('\n'));
    qreal px = m_labelFontSize;
    m_textField->setFontSize(px);
    m_textField->setHtmlText(m_label);
    // A text taller than 1.9 times the font size has wrapped. At 20 px the limit is 38; a taller
    // label is tried at 19 px with a limit of 36.1, and so on. The clamp to fontSmall also ends
    // the loop, and the label may then stay wrapped.
    while (oneLine && px > Theme::fontSmall && m_textField->textHeight() > px * 1.9) {
        px = std::max<qreal>(Theme::fontSmall, px - 1);
        m_textField->setFontSize(px);
    }
}

// Picks the fill by frame: 4 is disabled whatever the look, 2 pressed, 3 selected, and the rest
// get the resting colour.
QColor CustomButton::fillFor(int frame) const
{
    if (frame == 4) {
        return Theme::disabledFill;
    }
    QColor rest;
    QColor pressed;
    QColor selectedPressed;
    switch (m_look) {
    case Look::Primary:
        rest = Theme::primary;
        pressed = Theme::primaryPressed;
        break;
    case Look::Danger:
        rest = Theme::danger;
        pressed = Theme::dangerPressed;
        break;
    case Look::Accent:
        rest = Theme::accent;
        pressed = Theme::accentPressed;
        break;
    case Look::Light:
        rest = Theme::light;
        pressed = Theme::light.darker(112);
        break;
    case Look::Key:
    case Look::Neutral:
        rest = Theme::panelRaised;
        pressed = Theme::panelPressed;
        selectedPressed = Theme::panelSelectedPressed;
        break;
    }
    if (frame == 2) {
        return pressed;
    }
    if (frame == 3) {
        // Only the neutral looks set selectedPressed; for the others it is still an invalid
        // QColor, and the pressed colour is darkened instead. A factor of 115 divides the
        // brightness by 1.15, for example 230 to 200.
        return selectedPressed.isValid() ? selectedPressed : pressed.darker(115);
    }
    return rest;
}

// The disabled colour is tested before the look, so it also applies to the light surfaces, which
// otherwise need dark text.
QColor CustomButton::textFor(int frame) const
{
    if (frame == 4) {
        return Theme::disabledText;
    }
    if (m_look == Look::Accent || m_look == Look::Light) {
        return Theme::textOnLight;
    }
    return Theme::textOnDark;
}

// Must cover all that paint draws, so it joins the button's own rectangle with the area of the
// base class.
QRectF CustomButton::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_size) | Clip::boundingRect();
}

void CustomButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const int frame = currentFrame();
    const QRectF r(QPointF(0, 0), m_size);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fillFor(frame));
    painter->drawRoundedRect(r, Theme::radius, Theme::radius);
    // Neutral surfaces show the selected and pressed states with an amber edge; coloured
    // ones by their darker fill alone.
    const bool neutral = m_look == Look::Neutral || m_look == Look::Key;
    if (neutral && (frame == 2 || frame == 3)) {
        painter->setPen(QPen(Theme::accent, Theme::focusWidth));
        painter->setBrush(Qt::NoBrush);
        // A pen is centred on its path, so half its width would fall outside the button. Moving
        // the path inwards by that half keeps the edge within m_size: a width of 4 gives an inset
        // of 2.
        const qreal h = Theme::focusWidth / 2;
        painter->drawRoundedRect(r.adjusted(h, h, -h, -h), Theme::radius, Theme::radius);
    } else if (frame == 1 && neutral) {
        // At rest a neutral button gets a thin border; the disabled frame gets no edge at all.
        painter->setPen(QPen(Theme::border, Theme::borderWidth));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
    }
}
