/*
 * Shows and hides a panel over a veil, with one tween at a time driving the opacity. Opening and
 * closing both kill the running tween first, so either can interrupt the other halfway. Two flags
 * describe the state: the open flag, and a closing flag that is set only during a fade-out.
 * Subclasses open through openDialog() and can react to the end of a close in hidden().
 */
#include "shell/ModalDialog.h"

#include "shell/GlobalStore.h"
#include "ui/RectShape.h"
#include "ui/Stage.h"
#include "ui/Theme.h"

ModalDialog::ModalDialog(const QString& name, const QSizeF& panelSize, QGraphicsItem* parent)
    : DisplayObject(parent), m_panelSize(panelSize)
{
    setName(name);
    m_bg = new RectShape(Theme::designWidth, Theme::designHeight, Theme::dim, 0, this);
    m_bg->setName(QStringLiteral("bg_mc"));
    m_panel =
        new RectShape(panelSize.width(), panelSize.height(), Theme::panel, Theme::radius, this);
    m_panel->setName(QStringLiteral("panel_mc"));
    m_panel->setStroke(Theme::border);
    setVisible(false);
    m_stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE);
    if (m_stage) {
        m_stage->addEventListener(Stage::RESIZE_SCREEN, this,
                                  [this](const CustomEvent&) { layOut(); });
    }
}

// The resize listener and the fade's end callback both capture this object, so neither may outlive
// it.
ModalDialog::~ModalDialog()
{
    if (m_stage) {
        m_stage->removeAllListeners(this);
    }
    if (m_fade) {
        m_fade->kill();
    }
}

DisplayObject* ModalDialog::panel() const
{
    return m_panel;
}

void ModalDialog::layOut()
{
    const double w = GlobalStore::rescaleStageWidth();
    const double h = GlobalStore::rescaleStageHeight();
    setPos(0, 0);
    m_bg->setSize(w, h);
    // On a stage 1000 wide, a panel of 560 starts at x = 220. Rounding keeps the position on whole
    // units.
    m_panel->setPos(std::round((w - m_panelSize.width()) / 2),
                    std::round((h - m_panelSize.height()) / 2));
}

void ModalDialog::openDialog(bool fade)
{
    layOut();
    bringToFront();
    // A fade-out left running would hide the dialog again when it ended.
    if (m_fade) {
        m_fade->kill();
        m_fade.reset();
    }
    m_closing = false;
    if (!fade) {
        setAlpha(1);
        setVisible(true);
        m_opened = true;
        return;
    }
    // A dialog caught during its fade-out keeps its current opacity and brightens from there,
    // without a flash.
    if (!isVisible()) {
        setAlpha(0);
    }
    setVisible(true);
    m_opened = true;
    m_fade = Tween::fadeTo(this, kFadeSeconds, 1);
}

// Clears the open flag as the fade starts. A subclass that calls closeDialog() directly keeps it
// set until hidden().
void ModalDialog::_hide(bool immediate)
{
    m_opened = false;
    closeDialog(immediate);
}

void ModalDialog::closeDialog(bool immediate)
{
    if (m_fade) {
        m_fade->kill();
        m_fade.reset();
    }
    // hidden() is called here too, even if the dialog was already invisible.
    if (immediate || !isVisible()) {
        m_closing = false;
        setVisible(false);
        hidden();
        return;
    }
    m_closing = true;
    m_fade = Tween::fadeTo(this, kFadeSeconds, 0, QEasingCurve::OutQuint, [this] {
        m_closing = false;
        m_fade.reset();
        setVisible(false);
        hidden();
    });
}

void ModalDialog::hidden()
{
    m_opened = false;
}

void ModalDialog::dispatchAction(const QString& type, const QVariant& data)
{
    QVariantMap params{{QStringLiteral("type"), type}};
    // Without a valid value the "data" key is left out altogether.
    if (data.isValid()) {
        params.insert(QStringLiteral("data"), data);
    }
    dispatchEvent(DIALOG_ACTION, params);
}
