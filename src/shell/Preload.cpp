/*
 * Draws the loading overlay and runs its cycle of showing, following the synchroniser and fading
 * away. The constructor builds the children around a centre origin and leaves the overlay hidden;
 * _screenShow() lays it out, picks the type through the clip's frame, subscribes to the stage and
 * the synchroniser and fades in. _screenHide() drops the synchroniser at once but keeps the stage
 * listener until the fade ends. m_fade and m_wait hold the running tweens, which a new show kills
 * first, so it can overtake a hide.
 */
#include "shell/Preload.h"

#include "core/EventDispatcher.h"
#include "core/LangPack.h"
#include "platform/AppServices.h"
#include "platform/OsInfo.h"
#include "shell/CustomButton.h"
#include "shell/CustomClip.h"
#include "shell/GlobalStore.h"
#include "ui/RectShape.h"
#include "ui/Stage.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr qreal kButtonW = 140;
constexpr qreal kButtonRowY = 80;
// The gap between the two buttons of the row; the Update button keeps it below the row.
constexpr qreal kRowGap = 2 * Preload::kButtonOffset - kButtonW;
constexpr qreal kTextW = 720;
constexpr QSizeF kCard(620, 420);
// The product's download page and store package id (left open by the design; to be set
// when the product's addresses are fixed).
const QString kDownloadPage = QStringLiteral("https://zelvik-pos.example/download");
const QString kStorePackage = QStringLiteral("com.zelvik.pos");
const QString kAppStorePage = QStringLiteral("https://apps.apple.com/app/zelvik-pos/id0000000000");

// Draws 12 dots on a circle of radius 26, clockwise from the top. On frame 1 dot 0 has age 0 and
// is opaque and larger; dot 11 has age (0 - 11 + 12) % 12 = 1 and alpha 0.89. From age 8 on the
// alpha stays at 0.12. Adding n keeps the remainder from going negative.
void paintSpinner(QPainter* p, int frame)
{
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    const int n = 12;
    for (int i = 0; i < n; ++i) {
        // The dot of the current frame is the brightest; the ones behind it fade away.
        const int age = ((frame - 1) - i + n) % n;
        QColor c = Theme::accent;
        c.setAlphaF(std::max(0.12, 1.0 - age * 0.11));
        const double a = 2 * M_PI * i / n - M_PI / 2;
        const double r = age == 0 ? 5.5 : 4.5;
        p->setBrush(c);
        p->drawEllipse(QPointF(26 * std::cos(a), 26 * std::sin(a)), r, r);
    }
}

} // namespace

Preload::Preload(EventDispatcher* syncEvents, QGraphicsItem* parent)
    : Clip(2, parent), m_syncEvents(syncEvents)
{
    setName(QStringLiteral("preload_mc"));
    m_bg = new RectShape(Theme::designWidth, Theme::designHeight, Theme::background, 0, this);
    m_bg->setName(QStringLiteral("bg_mc"));
    m_card = new RectShape(kCard.width(), kCard.height(), Theme::panel, Theme::radius, this);
    m_card->setStroke(Theme::border);
    m_card->setPos(-kCard.width() / 2, -190);
    m_card->setMouseEnabled(false);

    m_spinner = new CustomClip(12, this);
    m_spinner->setName(QStringLiteral("spinner_mc"));
    m_spinner->setFramePainter(QRectF(-32, -32, 64, 64), paintSpinner);
    m_spinner->setPos(0, -90);

    m_text1 = new TextField(this);
    m_text1->setName(QStringLiteral("text_mc"));
    m_text1->setFontSize(Theme::fontTitle);
    m_text1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_text1->setWordWrap(true);
    m_text1->setBox(kTextW, 0);
    m_text1->setPos(-kTextW / 2, -20);
    m_text2 = new TextField(this);
    m_text2->setName(QStringLiteral("text2_mc"));
    m_text2->setFontSize(Theme::fontBody);
    m_text2->setColor(Theme::textMuted);
    m_text2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_text2->setWordWrap(true);
    m_text2->setBox(kTextW, 0);
    m_text2->setPos(-kTextW / 2, 26);

    const QSizeF size(kButtonW, Theme::touchTarget);
    m_retry = new CustomButton(QStringLiteral("retry_button_mc"), size, CustomButton::Look::Primary,
                               true, 4, this);
    m_cancel = new CustomButton(QStringLiteral("cancel_button_mc"), size,
                                CustomButton::Look::Neutral, true, 4, this);
    // The Update button spans the row of two above it.
    m_update = new CustomButton(QStringLiteral("update_button_mc"),
                                QSizeF(2 * kButtonOffset + kButtonW, Theme::touchTarget),
                                CustomButton::Look::Accent, true, 4, this);
    // With an offset of 80 and a width of 140 the button is 300 wide, from x = -150 to 150, and
    // kRowGap is 20.
    m_update->setPos(-kButtonOffset - kButtonW / 2, kButtonRowY + Theme::touchTarget + kRowGap);
    m_retry->onClick(this, [this] { dispatchEvent(BUTTON_PRESS, {{"type", "ok"}}); });
    m_cancel->onClick(this, [this] { dispatchEvent(BUTTON_PRESS, {{"type", "cancel"}}); });
    // The link is worked out at the press, from the OS text then in the global store, and no
    // BUTTON_PRESS is sent.
    m_update->onClick(this, [] {
        AppServices::openUrl(updateLink(GlobalStore::text(GlobalStore::OS), OsInfo::isMobile()));
    });

    gotoAndStop(1);
    _buttonsHide();
    setVisible(false);
}

// The listeners and tween callbacks capture this, so they have to go before the object does. If
// the overlay is still open, the synchroniser's dispatcher must still exist here.
Preload::~Preload()
{
    followStatus(false);
    killTweens();
    if (m_stage) {
        m_stage->removeAllListeners(this);
    }
}

QUrl Preload::updateLink(const QString& osClass, bool mobile)
{
    if (osClass == OsInfo::Linux && mobile) {
        return QUrl(QStringLiteral("market://details?id=") + kStorePackage);
    }
    if (osClass == OsInfo::IOS) {
        return QUrl(kAppStorePage);
    }
    return QUrl(kDownloadPage);
}

void Preload::frameChanged(int frame)
{
    // Type 1 covers the stage; type 2 is a card over the dimmed screen.
    m_bg->setFill(frame == 2 ? QBrush(Theme::dim) : QBrush(Theme::background));
    m_card->setVisible(frame == 2);
}

// The origin is the stage centre, hence the children's negative offsets. For a design of 1000 by
// 600 and a rescaled stage of 1200 by 700, the background height is max(700, 720) = 720.
void Preload::layOut()
{
    const double w = GlobalStore::rescaleStageWidth();
    const double h = GlobalStore::rescaleStageHeight();
    setPos(GlobalStore::stageWidth() / 2, GlobalStore::stageHeight() / 2);
    setScale(GlobalStore::rescaleRatio());
    // The background keeps the design's proportions across the stage width, and never leaves
    // a strip of the stage uncovered.
    const double bgH = std::max(h, std::round(Theme::designHeight * w / Theme::designWidth));
    m_bg->setSize(w, bgH);
    m_bg->setPos(-w / 2, -bgH / 2);
}

// A call on an open or closing overlay starts over with the new type and text and no buttons. It
// cancels a pending hide, whose PRELOAD_CLOSED is then not sent.
void Preload::_screenShow(int type, bool noAnimation)
{
    if (type != 1 && type != 2) {
        type = 1;
    }
    killTweens();
    m_opened = true;
    m_closing = false;
    layOut();
    // m_stage is still set when the overlay was not fully hidden, so the resize listener is not
    // added twice.
    if (!m_stage) {
        m_stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE);
        if (m_stage) {
            m_stage->addEventListener(Stage::RESIZE_SCREEN, this,
                                      [this](const CustomEvent&) { layOut(); });
        }
    }
    gotoAndStop(type);
    bringToFront();
    m_spinner->_play(QStringLiteral("first"));
    _changeLoadText(LangPack::tr(type == 2 ? QStringLiteral("loading_prepare_data")
                                           : QStringLiteral("loading")));
    _buttonsHide();
    followStatus(true);

    // Without animation PRELOAD_OPENED goes out before this method returns, so its listeners must
    // be registered beforehand.
    if (noAnimation) {
        setAlpha(1);
        setVisible(true);
        dispatchEvent(PRELOAD_OPENED);
        return;
    }
    // An overlay caught halfway through a fade goes on from its current alpha instead of flashing.
    if (!isVisible()) {
        setAlpha(0);
    }
    setVisible(true);
    m_fade = Tween::fadeTo(this, kFadeSeconds, 1, QEasingCurve::OutQuint, [this] {
        m_fade.reset();
        dispatchEvent(PRELOAD_OPENED);
    });
}

// The open flag and the status texts end even on the early return. A second call during a hide
// does not restart it.
void Preload::_screenHide()
{
    m_opened = false;
    followStatus(false);
    if (!isVisible() || m_closing) {
        return;
    }
    m_closing = true;
    killTweens();
    // Type 1 waits 0.5 s before its fade of 0.5 s, so PRELOAD_CLOSED comes about a second after
    // the call; type 2 takes half of that.
    if (type() == 1) {
        m_wait = Tween::delayedCall(
            kFadeSeconds,
            [this] {
                m_wait.reset();
                fadeOut();
            },
            this);
    } else {
        fadeOut();
    }
}

// The state is settled before PRELOAD_CLOSED goes out, so a listener may show the overlay again.
// The stage listener lasts until here because a resize during the fade must still be followed.
void Preload::fadeOut()
{
    m_fade = Tween::fadeTo(this, kFadeSeconds, 0, QEasingCurve::OutQuint, [this] {
        m_fade.reset();
        m_closing = false;
        setVisible(false);
        m_spinner->_stop();
        if (m_stage) {
            m_stage->removeAllListeners(this);
            m_stage = nullptr;
        }
        dispatchEvent(PRELOAD_CLOSED);
    });
}

void Preload::killTweens()
{
    if (m_fade) {
        m_fade->kill();
        m_fade.reset();
    }
    if (m_wait) {
        m_wait->kill();
        m_wait.reset();
    }
}

// m_following keeps a repeated show from adding the listener twice. Without a dispatcher nothing
// happens.
void Preload::followStatus(bool on)
{
    if (!m_syncEvents || on == m_following) {
        return;
    }
    m_following = on;
    if (on) {
        m_syncEvents->addEventListener(SYNC_STATUS, this, [this](const CustomEvent& e) {
            _changeLoadText(e.params().value(QStringLiteral("text")).toString(),
                            e.params().value(QStringLiteral("text2")).toString());
        });
    } else {
        m_syncEvents->removeEventListener(SYNC_STATUS, this);
    }
}

// Both lines change together: leaving out text2 empties the second.
void Preload::_changeLoadText(const QString& text, const QString& text2)
{
    m_text1->setHtmlText(text);
    m_text2->setHtmlText(text2);
}

// Both are hidden first, so a button not asked for does not linger. As a pair, Cancel is centred
// at -80 and Retry at 80, with left edges at -150 and 10; one alone is centred at 0. The Update
// button stays as it is.
void Preload::_buttonsShow(bool retry, bool cancel)
{
    m_retry->setVisible(false);
    m_cancel->setVisible(false);
    const auto place = [](CustomButton* b, qreal centreX) {
        b->setPos(centreX - kButtonW / 2, kButtonRowY);
        b->setVisible(true);
    };
    if (retry) {
        m_retry->_changeText(LangPack::tr(QStringLiteral("loading_button_retry")));
        place(m_retry, cancel ? kButtonOffset : 0);
    }
    if (cancel) {
        m_cancel->_changeText(LangPack::tr(QStringLiteral("loading_button_cancel")));
        place(m_cancel, retry ? -kButtonOffset : 0);
    }
}

void Preload::_buttonUpdateShow()
{
    m_update->_changeText(LangPack::tr(QStringLiteral("loading_button_update")));
    m_update->setVisible(true);
}

void Preload::_buttonsHide()
{
    m_retry->setVisible(false);
    m_cancel->setVisible(false);
    m_update->setVisible(false);
}
