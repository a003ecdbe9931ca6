/*
 * Shows a keypad next to a target item and reports its keys as events; it changes no text itself,
 * so whoever listens must apply them. The keys are built once, and listen connects them on opening
 * and disconnects them on closing. Hardware keys arrive through the stage and are turned into the
 * same key texts as the on-screen ones. In _show the strip of quick amounts has to be settled
 * before the panel is placed, because it changes the height that decides between below and above
 * the target.
 */
#include "shell/Keyboards/KeyboardNumeric.h"

#include "core/LangPack.h"
#include "core/NumberText.h"
#include "core/Settings.h"
#include "shell/CustomButton.h"
#include "shell/GlobalStore.h"
#include "ui/KeyCodes.h"
#include "ui/KeyEvents.h"
#include "ui/RectShape.h"
#include "ui/Stage.h"
#include "ui/Theme.h"

namespace {

constexpr qreal kKeyW = 80; // digit keys
constexpr qreal kFnW = 112; // the column of Delete, Clear and the sign
constexpr qreal kKeyH = 60;
constexpr qreal kGap = 8;
constexpr qreal kPad = 12;
constexpr qreal kArrow = 16;
constexpr int kColumns = 4;
constexpr int kRows = 4;
// The strip of quick amounts sits above the keys, one row high.
constexpr qreal kStripH = kKeyH + kGap;

} // namespace

KeyboardNumeric::KeyboardNumeric(QGraphicsItem* parent) : DisplayObject(parent)
{
    setName(QStringLiteral("keyboard_numeric_mc"));
    // Nearly clear: the screen stays readable, yet a tap beside the keys reaches nothing.
    m_bg = new RectShape(Theme::designWidth, Theme::designHeight, QColor(0, 0, 0, 40), 0, this);
    m_bg->setName(QStringLiteral("bg_mc"));
    m_panel = new DisplayObject(this);
    m_panel->setName(QStringLiteral("keyboard_mc"));
    // With these constants the width is 24 + 240 + 112 + 24 = 400 and the height 24 + 240 + 24 =
    // 288. The strip is left out here; panelHeight adds it.
    m_panelSize = QSizeF(2 * kPad + (kColumns - 1) * kKeyW + kFnW + (kColumns - 1) * kGap,
                         2 * kPad + kRows * kKeyH + (kRows - 1) * kGap);
    m_panelBg = new RectShape(m_panelSize.width(), m_panelSize.height(), Theme::panel,
                              Theme::radius, m_panel);
    m_panelBg->setStroke(Theme::border);
    m_panelBg->setPos(-m_panelSize.width() / 2, 0);
    // Each arrow is a small square turned by 45 degrees about its centre. It has the panel's
    // colour and lies half over its edge, so only a triangle sticks out.
    for (RectShape** arrow : {&m_arrowUp, &m_arrowDown}) {
        *arrow = new RectShape(kArrow, kArrow, Theme::panel, 2, m_panel);
        (*arrow)->setTransformOriginPoint(kArrow / 2, kArrow / 2);
        (*arrow)->setRotation(45);
        (*arrow)->setMouseEnabled(false);
        (*arrow)->setVisible(false);
    }
    m_arrowUp->setName(QStringLiteral("arrow_up_mc"));
    m_arrowDown->setName(QStringLiteral("arrow_down_mc"));
    m_amounts = new DisplayObject(m_panel);
    m_amounts->setName(QStringLiteral("keyboard_amounts_mc"));
    buildKeys();
    // Must follow buildKeys, since it moves the keys; it also gives the panel and the arrows their
    // first positions.
    setAmountsShown(false);
    setVisible(false);
}

// listen(false) leaves the resize listener in place, so that one is removed through m_resizeStage.
// The fade is killed because its end callback uses this object.
KeyboardNumeric::~KeyboardNumeric()
{
    listen(false);
    if (m_resizeStage) {
        m_resizeStage->removeAllListeners(this);
    }
    if (m_fade) {
        m_fade->kill();
    }
}

void KeyboardNumeric::buildKeys()
{
    struct Key
    {
        const char* name;
        int row;
        int col;
        int span;
        CustomButton::Look look;
    };
    const QList<Key> keys{
        {"key_button_7", 0, 0, 1, CustomButton::Look::Key},
        {"key_button_8", 0, 1, 1, CustomButton::Look::Key},
        {"key_button_9", 0, 2, 1, CustomButton::Look::Key},
        {"key_button_del", 0, 3, 1, CustomButton::Look::Neutral},
        {"key_button_4", 1, 0, 1, CustomButton::Look::Key},
        {"key_button_5", 1, 1, 1, CustomButton::Look::Key},
        {"key_button_6", 1, 2, 1, CustomButton::Look::Key},
        {"key_button_clear", 1, 3, 1, CustomButton::Look::Neutral},
        {"key_button_1", 2, 0, 1, CustomButton::Look::Key},
        {"key_button_2", 2, 1, 1, CustomButton::Look::Key},
        {"key_button_3", 2, 2, 1, CustomButton::Look::Key},
        {"key_button_minus", 2, 3, 1, CustomButton::Look::Neutral},
        {"key_button_0", 3, 0, 1, CustomButton::Look::Key},
        {"key_button_00", 3, 1, 1, CustomButton::Look::Key},
        {"key_button_ok", 3, 2, 2, CustomButton::Look::Primary},
    };
    const qreal left = -m_panelSize.width() / 2 + kPad;
    for (const Key& k : keys) {
        // A key that reaches the last column takes that column's greater width. OK starts at
        // column 2 and spans 2, so it gets 80 + 8 + 112 = 200; a digit key gets 80.
        const qreal w = k.col + k.span == kColumns ? (k.span - 1) * (kKeyW + kGap) + kFnW
                                                   : k.span * kKeyW + (k.span - 1) * kGap;
        auto* b = new CustomButton(QString::fromLatin1(k.name), QSizeF(w, kKeyH), k.look, true, 4,
                                   m_panel);
        b->setPos(left + k.col * (kKeyW + kGap), kPad + k.row * (kKeyH + kGap));
        m_keys.insert(b->name(), b);
        // Remembers the position without the strip, from which setAmountsShown works out the
        // shifted one.
        m_keyY.insert(b, b->y());
    }
    for (int d = 0; d <= 9; ++d) {
        const QString digit = QString(QChar(u'0' + d));
        m_keys.value(QStringLiteral("key_button_") + digit)->_changeText(digit);
        m_keys.value(QStringLiteral("key_button_") + digit)->setLabelFontSize(Theme::fontLarge - 4);
    }
    m_keys.value(QStringLiteral("key_button_00"))->_changeText(QStringLiteral("00"));
    m_keys.value(QStringLiteral("key_button_00"))->setLabelFontSize(Theme::fontLarge - 4);
    m_keys.value(QStringLiteral("key_button_minus"))->_changeText(QStringLiteral("-/+"));

    // Four equal buttons share the inner width with three gaps: (400 - 24 - 24) / 4 = 88.
    const qreal amtW = (m_panelSize.width() - 2 * kPad - 3 * kGap) / 4;
    for (int i = 1; i <= 4; ++i) {
        auto* b = new CustomButton(QStringLiteral("amt_button_%1").arg(i), QSizeF(amtW, kKeyH),
                                   CustomButton::Look::Accent, true, 4, m_amounts);
        b->setPos(left + (i - 1) * (amtW + kGap), kPad);
        b->setLabelFontSize(Theme::fontBody - 2);
        // Entered in m_keys so that listen connects them, but not in m_keyY, so they stay in place
        // when the other keys move down.
        m_keys.insert(b->name(), b);
    }
}

// A known code must return exactly four values, as _show reads indexes 0 to 3 for the four
// buttons. Other codes return an empty list, which keeps the strip hidden.
QList<double> KeyboardNumeric::quickAmounts(int currency)
{
    switch (currency) {
    case 978:
        return {5, 10, 20, 50};
    case 985:
        return {10, 20, 50, 100};
    default:
        return {};
    }
}

DisplayObject* KeyboardNumeric::arrowUp() const
{
    return m_arrowUp;
}

DisplayObject* KeyboardNumeric::arrowDown() const
{
    return m_arrowDown;
}

// 288 without the strip, 356 with it.
qreal KeyboardNumeric::panelHeight() const
{
    return m_panelSize.height() + (m_amountsShown ? kStripH : 0);
}

// Positions are worked out from the stored ones and not from the current ones, so calling it twice
// with the same value moves nothing further.
void KeyboardNumeric::setAmountsShown(bool shown)
{
    m_amountsShown = shown;
    m_amounts->setVisible(shown);
    const qreal shift = shown ? kStripH : 0;
    // The keys move down under the strip; the panel grows to hold both.
    for (auto it = m_keyY.cbegin(); it != m_keyY.cend(); ++it) {
        it.key()->setY(it.value() + shift);
    }
    m_panelBg->setSize(m_panelSize.width(), panelHeight());
    // The centre of the upper arrow ends up 1 below the top edge, that of the lower one 3 above
    // the bottom edge.
    m_arrowUp->setPos(-kArrow / 2, -kArrow / 2 + 1);
    m_arrowDown->setPos(-kArrow / 2, panelHeight() - 3 - kArrow / 2);
}

void KeyboardNumeric::layOutBackground()
{
    m_bg->setSize(GlobalStore::rescaleStageWidth(), GlobalStore::rescaleStageHeight());
}

// Can be called again while open, to move to another target. Without a target the point stays at
// 0, 0 and the panel goes 10 below it, if it fits.
void KeyboardNumeric::_show(DisplayObject* target, bool showAmounts)
{
    // A fade-out still running would hide the keypad when it ends, so it is killed first.
    if (m_fade) {
        m_fade->kill();
        m_fade.reset();
    }
    m_keys.value(QStringLiteral("key_button_del"))
        ->_changeText(LangPack::tr(QStringLiteral("keyboard_button_delete")));
    m_keys.value(QStringLiteral("key_button_clear"))
        ->_changeText(LangPack::tr(QStringLiteral("keyboard_button_clear")));
    m_keys.value(QStringLiteral("key_button_ok"))
        ->_changeText(LangPack::tr(QStringLiteral("keyboard_button_close")));
    layOutBackground();
    // Only a hidden keypad starts from clear; one caught while fading out brightens from its
    // current alpha.
    if (!isVisible()) {
        setAlpha(0);
    }
    setVisible(true);
    bringToFront();

    // The quick amounts first: they decide the panel's height.
    bool amounts = false;
    // Read on each opening, so changed settings show the next time. m_currency is kept for the
    // amount buttons, which look up their value when tapped.
    if (showAmounts) {
        m_currency = int(Settings::integer(QStringLiteral("currency")));
        m_currencyTitle = Settings::text(QStringLiteral("currency_title"));
        const QList<double> values = quickAmounts(m_currency);
        if (!values.isEmpty()) {
            amounts = true;
            for (int i = 0; i < 4; ++i) {
                m_keys.value(QStringLiteral("amt_button_%1").arg(i + 1))
                    ->_changeText(NumberText::fromDouble(values[i]) + QLatin1Char(' ') +
                                  m_currencyTitle);
            }
        }
    }
    setAmountsShown(amounts);

    QPointF p;
    qreal tw = 0;
    qreal th = 0;
    if (target) {
        // The keypad lies at its host's origin, so its coordinates are the host's.
        p = target->parentItem() ? mapFromItem(target->parentItem(), target->pos())
                                 : mapFromScene(target->pos());
        // The children count too, since a container's own rectangle need not cover them.
        const QRectF r = target->boundingRect() | target->childrenBoundingRect();
        tw = r.width() * target->scale();
        th = r.height() * target->scale();
    }
    // Example: a target at y = 300 with a height of 50 gives 360. The panel of 288 then needs a
    // stage height of at least 648; otherwise it goes above, at 300 - 288 - 5 = 7.
    const qreal below = p.y() + th + 10;
    const bool fitsBelow = below + panelHeight() <= GlobalStore::rescaleStageHeight();
    // The panel's content is centred on its x = 0, so this lines it up with the middle of the
    // target.
    m_panel->setPos(p.x() + tw / 2, fitsBelow ? below : p.y() - panelHeight() - 5);
    m_arrowUp->setVisible(fitsBelow);
    m_arrowDown->setVisible(!fitsBelow);

    listen(true);
    m_open = true;
    m_fade = Tween::fadeTo(this, kFadeSeconds, 1);
    dispatchEvent(KEYBOARD_OPENED);
}

// Does nothing if already closed, so KEYBOARD_CLOSED is sent once per closing. It goes out before
// the fade, when the keys are already disconnected.
void KeyboardNumeric::_hide()
{
    if (!m_open) {
        return;
    }
    m_open = false;
    listen(false);
    dispatchEvent(KEYBOARD_CLOSED);
    if (m_fade) {
        m_fade->kill();
    }
    m_fade = Tween::fadeTo(this, kFadeSeconds, 0, QEasingCurve::OutQuint, [this] {
        m_fade.reset();
        setVisible(false);
    });
}

// Starts by removing the old listeners in both cases, so calling it with true twice does not make
// a key report twice.
void KeyboardNumeric::listen(bool on)
{
    // Keys whose reported text is not simply taken from their name; the rest fall back to the end
    // of the name.
    const QHash<QString, QString> reports{
        {QStringLiteral("key_button_00"), QStringLiteral("00")},
        {QStringLiteral("key_button_minus"), QStringLiteral("-")},
        {QStringLiteral("key_button_del"), QStringLiteral("Del")},
        {QStringLiteral("key_button_clear"), QStringLiteral("Clear")},
    };
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it) {
        CustomButton* b = it.value();
        b->removeAllListeners(this);
        if (!on) {
            continue;
        }
        const QString& name = it.key();
        if (name == QLatin1String("key_button_ok")) {
            b->onClick(this, [this] { _hide(); });
        } else if (name.startsWith(QLatin1String("amt_button_"))) {
            // The prefix has 11 characters, so "amt_button_3" gives 3 and index 2.
            const int index = name.mid(11).toInt() - 1;
            b->onClick(this, [this, index] {
                const QList<double> values = quickAmounts(m_currency);
                const QString amount = index < values.size() ? NumberText::fromDouble(values[index])
                                                             : QStringLiteral("0");
                dispatchEvent(KEY_PRESS_AMOUNT, {{QStringLiteral("key"), amount}});
            });
        } else {
            // This prefix is also 11 characters long: "key_button_7" reports "7", while
            // "key_button_minus" is found in the table and reports "-".
            const QString key = reports.value(name, name.mid(11));
            b->onClick(this, [this, key] {
                dispatchEvent(KEY_PRESS, {{QStringLiteral("key"), key}});
            });
        }
    }
    m_bg->removeAllListeners(this);
    if (m_stage) {
        // Removes the key listener alone; the backdrop keeps following the stage size after
        // closing.
        m_stage->removeEventListener(KeyEvents::KEY_DOWN, this);
        m_stage = nullptr;
    }
    if (!on) {
        return;
    }
    m_bg->addEventListener(CLICK, this, [this](const CustomEvent&) { _hide(); });
    m_stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE);
    if (m_stage) {
        m_stage->addEventListener(KeyEvents::KEY_DOWN, this, [this](const CustomEvent& e) {
            onHardwareKey(e.params().value(QStringLiteral("keyCode")).toInt());
        });
        m_stage->addEventListener(Stage::RESIZE_SCREEN, this,
                                  [this](const CustomEvent&) { layOutBackground(); });
        // m_stage is null while the keypad is closed, so the destructor needs this second pointer
        // to find the stage.
        m_resizeStage = m_stage;
    }
}

// Enter closes like the OK key, and both Delete and Backspace report "Del". Keys without a meaning
// here are dropped without an event.
void KeyboardNumeric::onHardwareKey(int keyCode)
{
    QString key;
    // The digit is the distance from the first code of its range, so Numpad0 + 7 reports "7" just
    // as Number0 + 7 does.
    if (keyCode >= KeyCode::Number0 && keyCode <= KeyCode::Number9) {
        key = QString(QChar(u'0' + (keyCode - KeyCode::Number0)));
    } else if (keyCode >= KeyCode::Numpad0 && keyCode <= KeyCode::Numpad9) {
        key = QString(QChar(u'0' + (keyCode - KeyCode::Numpad0)));
    } else if (keyCode == KeyCode::Enter) {
        _hide();
        return;
    } else if (keyCode == KeyCode::Delete || keyCode == KeyCode::Backspace) {
        key = QStringLiteral("Del");
    } else if (keyCode == KeyCode::Minus || keyCode == KeyCode::NumpadSubtract) {
        key = QStringLiteral("-");
    } else if (keyCode == KeyCode::C) {
        key = QStringLiteral("Clear");
    } else {
        return;
    }
    dispatchEvent(KEY_PRESS, {{QStringLiteral("key"), key}});
}
