/*
 * Gives a menu screen its background, its title and its open and closed states with a fade between
 * them. Opening runs build(), then layOut(), then the fade; closing clears the open flag first and
 * hides the item when the fade has ended. One tween handle serves both directions, so a new fade
 * has to stop the one before.
 */
#include "options/OptionSubScreen.h"

#include "core/LangPack.h"
#include "ui/RectShape.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

OptionSubScreen::OptionSubScreen(const QString& name, const QString& titleKey,
                                 QGraphicsItem* parent)
    : DisplayObject(parent), m_titleKey(titleKey)
{
    setName(name);
    m_bg = new RectShape(100, 100, Theme::background, 0, this);
    m_bg->setName(QStringLiteral("bg_mc"));
    // The background takes taps so that nothing under the screen reacts to them.
    m_bg->setMouseEnabled(true);
    m_title = new TextField(this);
    m_title->setName(QStringLiteral("title_txt"));
    m_title->setFontSize(Theme::fontTitle);
    m_title->setBold(true);
    m_title->setColor(Theme::textOnDark);
    m_title->setMouseEnabled(false);
    m_title->setPos(Theme::padding * 1.5, Theme::padding);
    setVisible(false);
}

OptionSubScreen::~OptionSubScreen()
{
    // The fade refers to this object, so it must not outlive it.
    if (m_fade) {
        m_fade->kill();
    }
}

void OptionSubScreen::setArea(const QRectF& area)
{
    m_area = area;
    setPos(area.topLeft());
    m_bg->setSize(area.width(), area.height());
    m_title->setBox(area.width() - 3 * Theme::padding, 32);
    if (m_open) {
        layOut();
    }
}

void OptionSubScreen::_show()
{
    m_title->setText(LangPack::tr(m_titleKey));
    build();
    layOut();
    const bool wasOpen = m_open;
    m_open = true;
    if (m_fade) {
        // A closing fade still running would otherwise hide the reopened screen when it ends.
        m_fade->kill();
    }
    bringToFront();
    setVisible(true);
    // A screen shown again while open gets fresh content but does not blink through transparent.
    if (!wasOpen) {
        setAlpha(0);
    }
    m_fade = Tween::fadeTo(this, kFadeSeconds, 1, Ease::strongOut);
    dispatchEvent(SCREEN_OPENED);
}

void OptionSubScreen::_hide(bool immediate)
{
    if (!m_open) {
        return;
    }
    // Cleared before any callback or event, so a nested _hide() returns at once.
    m_open = false;
    if (m_fade) {
        m_fade->kill();
    }
    auto done = [this] {
        setVisible(false);
        closed();
    };
    if (immediate) {
        setAlpha(0);
        done();
    } else {
        m_fade = Tween::fadeTo(this, kFadeSeconds, 0, Ease::strongOut, done);
    }
    // With a fade this goes out as the fade starts, before closed(); with an immediate close it
    // follows closed().
    dispatchEvent(SCREEN_CLOSED);
}
