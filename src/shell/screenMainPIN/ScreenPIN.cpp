/*
 * Runs a PIN login from the first key to the next slide. Pad clicks and key events meet in
 * onKey(), which fills m_entry; the fourth digit starts lookup(), and a matching row passes
 * through succeed() and, with shifts on, a shift check to proceed(). A failure goes to shake(),
 * whose end calls restart(). enable() and disable() switch the flag, the buttons, the touch
 * blocker and the key listener together, so no digit arrives during a query. The pad is off until
 * the first _show().
 */
#include "shell/screenMainPIN/ScreenPIN.h"

#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/Clock.h"
#include "shell/CustomButton.h"
#include "shell/DbQuery.h"
#include "shell/GlobalStore.h"
#include "shell/ModalDialog.h"
#include "shell/OptionsMenuLayer.h"
#include "shell/PreventTouchOverlay.h"
#include "shell/ScreenMain.h"
#include "shell/ShiftDialog.h"
#include "shell/ShiftLookup.h"
#include "ui/Clip.h"
#include "ui/KeyCodes.h"
#include "ui/KeyEvents.h"
#include "ui/RectShape.h"
#include "ui/Stage.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QRegularExpression>

namespace {

constexpr qreal kKeyW = 124;
constexpr qreal kKeyH = 72;
constexpr qreal kKeyGap = 12;
constexpr qreal kPadX = 640; // centre of the pad column
constexpr qreal kInfoX = 70; // left edge of the clock column
constexpr qreal kBulletGap = 44;

// One bullet of the indicator: frame 1 empty, frame 2 filled.
class PinBullet : public Clip
{
public:
    explicit PinBullet(QGraphicsItem* parent) : Clip(2, parent) { setMouseEnabled(false); }
    // The empty circle reaches 12 from the centre, radius 11 plus half of the 2-wide pen, which
    // leaves one unit for the soft edge.
    QRectF boundingRect() const override { return QRectF(-13, -13, 26, 26); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        p->setRenderHint(QPainter::Antialiasing);
        if (currentFrame() == 2) {
            p->setPen(Qt::NoPen);
            p->setBrush(Theme::accent);
        } else {
            p->setPen(QPen(Theme::textMuted, 2));
            p->setBrush(Qt::NoBrush);
        }
        p->drawEllipse(QPointF(0, 0), 11, 11);
    }
};

TextField* label(QGraphicsItem* parent, qreal size, bool bold, const QColor& color)
{
    auto* t = new TextField(parent);
    t->setFontSize(size);
    t->setBold(bold);
    t->setColor(color);
    t->setMouseEnabled(false);
    return t;
}

} // namespace

ScreenPIN::ScreenPIN(ScreenMain* screen)
    : ShellSlide(screen), m_screen(screen), m_db(SQLite::create())
{
    setName(QStringLiteral("screen_pin_mc"));
    m_bg = new RectShape(Theme::designWidth, Theme::designHeight, Theme::background, 0, this);
    m_bg->setName(QStringLiteral("bg_mc"));
    // The keys take 3 * 124 + 2 * 12 = 396 across and 4 * 72 + 3 * 12 = 324 down. The card is 460
    // high from y -246 to 214, so 16 remain below the last key row, which ends at 198.
    m_card = new RectShape(3 * kKeyW + 2 * kKeyGap + 2 * Theme::padding + 16,
                           4 * kKeyH + 3 * kKeyGap + 136, Theme::panel, Theme::radius, this);
    m_card->setStroke(Theme::border);
    m_card->setPos(kPadX - m_card->size().width() / 2, -246);
    m_card->setMouseEnabled(false);

    m_time = label(this, 60, true, Theme::textOnDark);
    m_time->setName(QStringLiteral("time_mc"));
    m_time->setPos(kInfoX, -180);
    m_date = label(this, Theme::fontTitle, false, Theme::textMuted);
    m_date->setName(QStringLiteral("date_mc"));
    m_date->setPos(kInfoX + 4, -96);
    m_message = label(this, Theme::fontBody, false, Theme::textOnDark);
    m_message->setName(QStringLiteral("device_msg_mc"));
    m_message->setWordWrap(true);
    m_message->setBox(360, 0);
    m_message->setPos(kInfoX + 4, -30);
    m_hint = label(this, Theme::fontBody, false, Theme::accent);
    m_hint->setName(QStringLiteral("pin_default_text_mc"));
    m_hint->setWordWrap(true);
    m_hint->setBox(360, 0);
    m_hint->setPos(kInfoX + 4, 180);

    m_greeting = label(this, Theme::fontTitle, true, Theme::textOnDark);
    m_greeting->setName(QStringLiteral("pin_text_mc"));
    m_greeting->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_greeting->setBox(m_card->size().width() - 2 * Theme::padding, 0);
    m_greeting->setPos(kPadX - m_greeting->boxWidth() / 2, -230);

    m_indicator = new DisplayObject(this);
    m_indicator->setName(QStringLiteral("pin_indicator_mc"));
    m_indicator->setMouseEnabled(false);
    for (int i = 1; i <= kPinLength; ++i) {
        auto* b = new PinBullet(m_indicator);
        b->setName(QStringLiteral("bullet_%1").arg(i));
        // Centres the row on the indicator's origin: bullets 1 to 4 sit at x -66, -22, 22 and 66.
        b->setPos((i - 2.5) * kBulletGap, 0);
        m_bullets << b;
    }
    m_indicatorX = kPadX;
    m_indicator->setPos(kPadX, -164);

    const QStringList order = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "clear", "0", "delete"};
    for (int i = 0; i < order.size(); ++i) {
        const QString key = order[i];
        // The digits are the one-character entries of the list; "clear" and "delete" take the
        // neutral look and the smaller label.
        const bool digit = key.size() == 1;
        auto* b = new CustomButton(QStringLiteral("pin_button_") + key, QSizeF(kKeyW, kKeyH),
                                   digit ? CustomButton::Look::Key : CustomButton::Look::Neutral,
                                   true, 4, this);
        b->setLabelFontSize(digit ? Theme::fontLarge : Theme::fontButton);
        const int row = i / 3;
        const int col = i % 3;
        // The columns start at x 442, 578 and 714, and the last one ends at 838, so the pad is
        // centred on 640. The rows start at y -126, -42, 42 and 126.
        b->setPos(kPadX - 1.5 * kKeyW - kKeyGap + col * (kKeyW + kKeyGap),
                  -126 + row * (kKeyH + kKeyGap));
        b->onClick(this, [this, key] {
            if (m_enabled) {
                onKey(key);
            }
        });
        m_buttons.insert(b->name(), b);
    }
    // These lookups use the result without a null check, so the names must match those built in
    // the loop above.
    m_buttons.value("pin_button_clear")->_changeText(LangPack::tr(QStringLiteral("pin_clear")));
    m_buttons.value("pin_button_delete")->_changeText(LangPack::tr(QStringLiteral("pin_delete")));
    for (int d = 0; d <= 9; ++d) {
        m_buttons.value(QStringLiteral("pin_button_%1").arg(d))->_changeText(QString::number(d));
    }

    layOut();
    m_stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE);
    if (m_stage) {
        m_stage->addEventListener(Stage::RESIZE_SCREEN, this,
                                  [this](const CustomEvent&) { layOut(); });
    }
    // Off until the first _show; the touch blocker is not the slide's to raise yet.
    for (CustomButton* button : std::as_const(m_buttons)) {
        button->_touchDisable();
    }
}

ScreenPIN::~ScreenPIN()
{
    // Does nothing when the slide was already released; otherwise it stops the clock and removes
    // the listeners now.
    _clearMemory();
    // The end callback of the shake uses this object, so it must not outlive it.
    if (m_shake) {
        m_shake->kill();
    }
}

Clip* ScreenPIN::bullet(int i) const
{
    // Counts from 1 like the bullet names; an index outside 1 to 4 gives null.
    return m_bullets.value(i - 1);
}

void ScreenPIN::layOut()
{
    const double w = GlobalStore::rescaleStageWidth();
    const double h = GlobalStore::rescaleStageHeight();
    // Local y 0 is the middle of the stage, and x 0 is the left edge of the centred design width.
    // The background is shifted back by the same amounts to start at the stage's corner.
    setPos((w - Theme::designWidth) / 2, h / 2);
    m_bg->setSize(w, h);
    m_bg->setPos(-(w - Theme::designWidth) / 2, -h / 2);
}

QString ScreenPIN::hintText()
{
    const QString key = QStringLiteral("pin_default");
    QString pin = QStringLiteral("1234");
    // An absent setting keeps "1234", while one that is present but empty means that no hint is
    // shown.
    if (Settings::_local_data().contains(key)) {
        pin = Settings::_local_data().value(key).toString();
        if (pin.isEmpty()) {
            return {};
        }
    }
    // The language texts name the register's default in quotes; the setting's value takes
    // the place of the quoted digits.
    static const QRegularExpression quotedDigits(QStringLiteral("(?<=['\"])\\d+(?=['\"])"));
    QString text = LangPack::tr(QStringLiteral("pin_default_text"));
    const QRegularExpressionMatch m = quotedDigits.match(text);
    if (m.hasMatch()) {
        // The quotes are not part of the match and stay: with a setting of 77, '1234' becomes
        // '77'. Only the first quoted number is replaced. The value is escaped because the hint is
        // set as HTML.
        text.replace(m.capturedStart(), m.capturedLength(), LangPack::escapeMarkup(pin));
    }
    return text;
}

void ScreenPIN::_show(const QVariantMap&)
{
    setVisible(true);
    // One line above the dots in every language: a longer greeting takes a smaller size
    // rather than a second line over them.
    m_greeting->setFontSize(Theme::fontTitle);
    m_greeting->setHtmlText(LangPack::tr(QStringLiteral("pin_text")));
    // Stops at the first size that fits, or at the last step not below fontBody, even if the
    // greeting is still too wide there. The full size is set again above because an earlier _show
    // may have reduced it.
    for (qreal size = Theme::fontTitle - 1;
         size >= Theme::fontBody && m_greeting->textWidth() > m_greeting->boxWidth(); --size) {
        m_greeting->setFontSize(size);
    }
    m_hint->setHtmlText(hintText());
    m_hint->setVisible(Settings::text(SettingsKeys::first_login).isEmpty());
    m_message->setText(Settings::text(SettingsKeys::device_msg));
    // An invalid date differs from today, so the tick() below writes the date as well as the time.
    m_lastDate = QDate();
    tick();
    // A second _show without a _hide in between keeps the running timer instead of adding another.
    if (!m_clock) {
        m_clock = Clock::setInterval(
            1000, [this] { tick(); }, this);
    }
    // Has to follow setVisible(true), since enable() adds the key listener only on a visible
    // slide.
    restart();
}

void ScreenPIN::_hide()
{
    setVisible(false);
    if (m_clock) {
        Clock::clearTimer(m_clock);
        m_clock = 0;
    }
    // The listener is taken off here so that a hidden slide doesn't collect digits typed on
    // another one.
    if (m_keys) {
        KeyEvents::removeAllListeners(this);
        m_keys = false;
    }
}

void ScreenPIN::_clearMemory()
{
    if (m_released) {
        return;
    }
    m_released = true;
    _hide();
    if (m_db) {
        m_db->removeAllListeners(this);
    }
    if (m_stage) {
        m_stage->removeAllListeners(this);
        m_stage = nullptr;
    }
    if (m_screen && m_screen->_shiftDialog) {
        m_screen->_shiftDialog->removeAllListeners(this);
    }
}

void ScreenPIN::tick()
{
    const QDateTime now = Clock::now();
    m_time->setText(FormatHelper::_formatTime(now, true));
    // The time is written at each tick, the date only when the day has changed.
    if (now.date() != m_lastDate) {
        m_lastDate = now.date();
        m_date->setText(FormatHelper::_formatDate(now, true));
    }
}

void ScreenPIN::restart()
{
    m_entry.clear();
    for (Clip* b : m_bullets) {
        b->gotoAndStop(1);
    }
    enable();
}

void ScreenPIN::enable()
{
    PreventTouchOverlay::block(false);
    m_enabled = true;
    for (CustomButton* b : m_buttons) {
        b->_touchEnable();
    }
    // m_keys prevents a second listener, which would enter each digit twice. The visibility check
    // covers a shake that ends after _hide(): its restart() must not start listening again.
    if (!m_keys && isVisible()) {
        m_keys = true;
        KeyEvents::addEventListener(KeyEvents::KEY_DOWN, this, [this](const CustomEvent& e) {
            if (!m_enabled) {
                return;
            }
            const int code = e.params().value(QStringLiteral("keyCode")).toInt();
            const int ch = e.params().value(QStringLiteral("charCode")).toInt();
            if (code == KeyCode::Backspace) {
                onKey(QStringLiteral("delete"));
            } else if (ch >= '0' && ch <= '9') {
                onKey(QString(QChar(ch)));
            } else {
                // An empty key matches no branch of onKey(), so the entry stays as it is and the
                // bullets are merely redrawn.
                onKey(QString());
            }
        });
    }
}

void ScreenPIN::disable()
{
    // The blocker goes up with the pad switched off; whoever ends the wait has to lower it, either
    // through enable() or directly as succeed() does.
    PreventTouchOverlay::block(true);
    m_enabled = false;
    for (CustomButton* b : m_buttons) {
        b->_touchDisable();
    }
    if (m_keys) {
        KeyEvents::removeAllListeners(this);
        m_keys = false;
    }
}

void ScreenPIN::onKey(const QString& key)
{
    if (key == QLatin1String("delete")) {
        if (m_entry.isEmpty()) {
            return;
        }
        m_entry.chop(1);
    } else if (key == QLatin1String("clear")) {
        // restart() empties both the entry and the bullets, so no redraw is needed.
        restart();
        return;
    } else if (key.size() == 1 && key.at(0).isDigit()) {
        m_entry += key;
    }
    redraw();
    // Checked after the redraw, so the fourth bullet is filled before the query starts.
    if (m_entry.size() >= kPinLength) {
        lookup();
    }
}

void ScreenPIN::redraw()
{
    for (int i = 0; i < m_bullets.size(); ++i) {
        // With two digits entered, indexes 0 and 1 show frame 2 and the others frame 1.
        m_bullets[i]->gotoAndStop(i + 1 <= m_entry.size() ? 2 : 1);
    }
}

void ScreenPIN::lookup()
{
    // Comes before the query so that m_entry can't grow or be cleared while the answer is pending.
    disable();
    // The first row by id, so that two employees with one PIN always log in the same one.
    DbQuery::query(m_db, this,
                   QStringLiteral("SELECT * FROM employees WHERE pin_num = :pin ORDER BY id"),
                   {{QStringLiteral("pin"), m_entry}}, [this](bool ok, const QVariantList& rows) {
                       // With no rows, value(0) gives an invalid variant and so an empty map,
                       // whose id is null. An unknown PIN and a failed query therefore take the
                       // same path.
                       const QVariantMap row = rows.value(0).toMap();
                       if (!ok || row.value(QStringLiteral("id")).isNull()) {
                           shake();
                           return;
                       }
                       succeed(row);
                   });
}

void ScreenPIN::succeed(const QVariantMap& found)
{
    QVariantMap row = found;
    row.remove(QStringLiteral("pin_num")); // no reader needs it
    // Stored without the PIN, and before the options menu is told to set its permissions.
    GlobalStore::set(GlobalStore::LOCAL_USER_DATA, row);
    // Runs at the first successful login only: the stored "1" also keeps the hint hidden at every
    // later _show.
    if (Settings::text(SettingsKeys::first_login).isEmpty()) {
        m_hint->setVisible(false);
        Settings::_writeLocalSettings(SettingsKeys::first_login, QStringLiteral("1"));
    }
    if (auto* menu = GlobalStore::objectAs<OptionsMenuLayer>(GlobalStore::OPTIONS_MENU)) {
        menu->_setPermissions();
    }
    if (!Settings::isOn(SettingsKeys::shifts)) {
        // Only the blocker is lowered; the pad stays off from lookup() until the next _show
        // restarts it.
        PreventTouchOverlay::block(false);
        proceed();
        return;
    }
    // The blocker stays up through the shift check; a failed check shakes like a wrong PIN.
    ShiftLookup::openShift(
        m_db, this, row.value(QStringLiteral("id")).toLongLong(), [this](bool ok, qint64 shift) {
            if (!ok) {
                shake();
                return;
            }
            ShiftDialog* dialog = m_screen->_shiftDialog;
            // Set even when it is 0, because the dialog reads this id to choose between opening
            // and closing a shift.
            dialog->_setShiftId(shift);
            // Lowered before the dialog appears, since enable() isn't called on this path and the
            // dialog needs touches.
            PreventTouchOverlay::block(false);
            if (shift > 0) {
                proceed();
                return;
            }
            // The pad and keys stay off while the dialog is open; "cancel" restarts the entry.
            dialog->addEventListener(
                ModalDialog::DIALOG_ACTION, this, [this, dialog](const CustomEvent& e) {
                    // Each login without an open shift adds this listener, so it is removed at the
                    // first action; otherwise a later one would be handled twice.
                    dialog->removeEventListener(ModalDialog::DIALOG_ACTION, this);
                    if (e.params().value("type") == QLatin1String("confirm")) {
                        proceed();
                    } else {
                        restart();
                    }
                });
            dialog->_show();
        });
}

void ScreenPIN::proceed()
{
    if (Settings::text(SettingsKeys::orders) == QLatin1String("1")) {
        m_screen->_switchSlide(QStringLiteral("orders"));
    } else {
        m_screen->_switchSlide(QStringLiteral("invoice"), {{QStringLiteral("restart"), true}});
    }
}

void ScreenPIN::shake()
{
    // A shake still running is stopped and the indicator put back, so the new one swings around
    // the resting place and not around a point in mid-swing.
    if (m_shake) {
        m_shake->kill();
    }
    m_indicator->setX(m_indicatorX);
    const qreal x0 = m_indicatorX;
    auto at = [](qreal x) {
        TweenVars v;
        v.x = x;
        return v;
    };
    m_shake = TweenSequence::create();
    // The steps last 0.05 + 4 * 0.1 + 0.05 = 0.5 in total, 12 units to either side, and end
    // exactly at the resting x.
    m_shake->to(m_indicator, 0.05, at(x0 - 12))
        .to(m_indicator, 0.1, at(x0 + 12))
        .to(m_indicator, 0.1, at(x0 - 12))
        .to(m_indicator, 0.1, at(x0 + 12))
        .to(m_indicator, 0.1, at(x0 - 12))
        .to(m_indicator, 0.05, at(x0));
    // Input stays off until the shake is over; only then does restart() clear the wrong entry and
    // enable the pad.
    m_shake->start([this] {
        m_shake.reset();
        restart();
    });
}
