/*
 * Opens over a text field, edits a preview of its text and passes each edit back to the field. The
 * keys of both layouts are built once, and setUpLayout connects just those of the layout in use. A
 * tap goes to act, which reads the caret, edits through typeChars or backspace or moves the caret,
 * and then gives focus back to the preview. m_target doubles as the open flag: act, refocus and
 * writeThrough do nothing while it is null. m_selBegin and m_selEnd keep the caret across focus
 * changes, and m_syncing marks text the keyboard sets itself.
 */
#include "shell/Keyboards/KeyboardNormal.h"

#include "core/LangPack.h"
#include "platform/Clock.h"
#include "shell/CustomButton.h"
#include "shell/GlobalStore.h"
#include "ui/KeyCodes.h"
#include "ui/KeyEvents.h"
#include "ui/RectShape.h"
#include "ui/Stage.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {

constexpr qreal kPanelW = 940;
constexpr qreal kPad = 10;
constexpr qreal kGap = 6;
constexpr qreal kKeyH = Theme::touchTarget;
constexpr int kRows = 4;
constexpr qreal kPreviewH = Theme::touchTarget;
// From the top: the preview box, then four key rows with three gaps between them. buildLayout
// starts its first row from the same sum, so the two must change together.
constexpr qreal kPanelH = kPad + kPreviewH + kPad + kRows * kKeyH + (kRows - 1) * kGap + kPad;

// Both strings are read by position: build cuts the 36 letters into three rows of 12, and the 18
// symbols into a row of 12 and half of the next. Adding a character means changing the loops there
// too.
const QString kLetters1 = QStringLiteral("qwertzuiopšđasdfghjklčćžyxcvbnm,.?!-");
const QString kSymbols2 = QStringLiteral("!@#$%&()-_=+\\;:\"*/");

// Pads to two digits, so 1 gives "01" and the first key is named "key_01".
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QVariantMap plainKey(int keyCode)
{
    return {{QStringLiteral("keyCode"), keyCode}, {QStringLiteral("charCode"), 0},
            {QStringLiteral("shiftKey"), false},  {QStringLiteral("ctrlKey"), false},
            {QStringLiteral("altKey"), false},    {QStringLiteral("numpad"), false}};
}

} // namespace

KeyboardNormal::KeyboardNormal(QGraphicsItem* parent) : DisplayObject(parent)
{
    setName(QStringLiteral("keyboard_normal_mc"));
    build();
    setVisible(false);
    // The item's origin is the bottom middle of the stage, so the panel rests at -kPanelH and
    // waits hidden at y = 10, just under the edge.
    m_panel->setAlpha(0);
    m_panel->setY(m_restY + kPanelH + 10);
}

// The repeat timer, the tween's end callback and the stage listeners all use this object, so they
// are stopped here. A field still being edited gets its focus events back, since _hide may not
// have run.
KeyboardNormal::~KeyboardNormal()
{
    stopRepeat();
    if (m_slide) {
        m_slide->kill();
    }
    if (m_stage) {
        m_stage->removeAllListeners(this);
    }
    if (m_target) {
        m_target->setFocusEventsBlocked(false);
    }
}

DisplayObject* KeyboardNormal::background() const
{
    return m_bg;
}

void KeyboardNormal::build()
{
    m_bg = new RectShape(Theme::designWidth, Theme::designHeight, QColor(0, 0, 0, 0x40), 0, this);
    m_bg->setName(QStringLiteral("bg_mc"));
    // A tap on the backdrop closes the keyboard only once the slide-in has finished, when slide
    // sets m_bgCloses.
    m_bg->addEventListener(CLICK, this, [this](const CustomEvent&) {
        if (m_bgCloses) {
            _hide();
        }
    });
    m_panel = new DisplayObject(this);
    m_panel->setName(QStringLiteral("keyboard_mc"));
    m_panelBg = new RectShape(kPanelW, kPanelH, Theme::panel, Theme::radius, m_panel);
    m_panelBg->setStroke(Theme::border);
    m_panelBg->setPos(-kPanelW / 2, 0);
    m_restY = -kPanelH;

    m_preview = new TextField(m_panel);
    m_preview->setName(QStringLiteral("preview_text_mc"));
    m_preview->setEditable(true);
    m_preview->setFontSize(Theme::fontTitle);
    m_preview->setColor(Theme::textOnLight);
    m_preview->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* previewBox =
        new RectShape(kPanelW - 2 * kPad, kPreviewH, Theme::light, Theme::radius, m_panel);
    previewBox->setPos(-kPanelW / 2 + kPad, kPad);
    previewBox->setMouseEnabled(false);
    // The box is created after the preview text and would otherwise be painted over it.
    previewBox->stackBefore(m_preview);
    m_preview->setBox(kPanelW - 2 * kPad - 2 * Theme::padding, kPreviewH);
    m_preview->setPos(-kPanelW / 2 + kPad + Theme::padding, kPad);

    QList<QList<KeyDef>> rows1(3);
    // i / 12 picks the row: i = 12 gives "key_13" with the letter a, the first key of the second
    // row.
    for (int i = 0; i < 36; ++i) {
        rows1[i / 12] << KeyDef{QStringLiteral("key_") + two(i + 1), kLetters1.mid(i, 1), 1};
    }
    rows1 << QList<KeyDef>{{QStringLiteral("key_lshift"), {}, 1.5},
                           {QStringLiteral("key_layoutchange"), {}, 1.5},
                           {QStringLiteral("key_space"), QStringLiteral(" "), 4},
                           {QStringLiteral("key_left"), {}, 1},
                           {QStringLiteral("key_right"), {}, 1},
                           {QStringLiteral("key_backspace"), {}, 1.5},
                           {QStringLiteral("key_enter"), {}, 1.5},
                           {QStringLiteral("key_rshift"), {}, 1.5},
                           {QStringLiteral("key_hide"), {}, 1}};
    buildLayout(1, rows1);

    QList<QList<KeyDef>> rows2(3);
    for (int i = 0; i < 12; ++i) {
        rows2[0] << KeyDef{QStringLiteral("key_") + two(i + 1), kSymbols2.mid(i, 1), 1};
    }
    for (int i = 12; i < 18; ++i) {
        rows2[1] << KeyDef{QStringLiteral("key_") + two(i + 1), kSymbols2.mid(i, 1), 1};
    }
    // Digits 1 to 6 follow the six symbols and bring the second row to twelve keys; 7 to 9 go to
    // the third row, which ends with 0 and the comma.
    for (int d = 1; d <= 9; ++d) {
        rows2[d <= 6 ? 1 : 2] << KeyDef{QStringLiteral("key_num_%1").arg(d), QString::number(d), 1};
    }
    rows2[2] << KeyDef{QStringLiteral("key_num_0"), QStringLiteral("0"), 1}
             << KeyDef{QStringLiteral("key_num_decimal"), QStringLiteral(","), 1};
    rows2 << QList<KeyDef>{{QStringLiteral("key_layoutchange"), {}, 1.5},
                           {QStringLiteral("key_space"), QStringLiteral(" "), 5.5},
                           {QStringLiteral("key_left"), {}, 1},
                           {QStringLiteral("key_right"), {}, 1},
                           {QStringLiteral("key_backspace"), {}, 1.5},
                           {QStringLiteral("key_enter"), {}, 1.5},
                           {QStringLiteral("key_hide"), {}, 1}};
    buildLayout(2, rows2);

    // Handles edits made directly in the preview. Changes under m_syncing are skipped, because
    // typeChars and backspace call writeThrough themselves and _show has nothing to write back.
    m_preview->addEventListener(TextField::CHANGE, this, [this](const CustomEvent&) {
        if (!m_target || m_syncing) {
            return;
        }
        m_selBegin = m_preview->selectionBeginIndex();
        m_selEnd = m_preview->selectionEndIndex();
        writeThrough();
    });
    m_preview->addEventListener(KeyEvents::KEY_DOWN, this, [this](const CustomEvent& e) {
        if (m_target && e.params().value(QStringLiteral("keyCode")).toInt() == KeyCode::Enter) {
            act(QStringLiteral("key_enter"));
        }
    });
    // Takes focus back while the keyboard is open. _hide clears m_target before it clears the
    // focus, so closing does not end up here again.
    m_preview->addEventListener(TextField::FOCUS_OUT, this, [this](const CustomEvent&) {
        if (!m_target) {
            return;
        }
        m_selBegin = m_preview->selectionBeginIndex();
        m_selEnd = m_preview->selectionEndIndex();
        // Posted so that the focus change in progress can finish first; refocus checks m_target
        // again, as the keyboard may have closed by then.
        Clock::post([this] { refocus(); }, this);
    });
}

void KeyboardNormal::buildLayout(int layout, const QList<QList<KeyDef>>& rows)
{
    auto* set = new DisplayObject(m_panel);
    set->setName(QStringLiteral("layout%1").arg(layout));
    m_layouts[layout - 1] = set;
    const qreal inner = kPanelW - 2 * kPad;
    qreal y = kPad + kPreviewH + kPad;
    for (const QList<KeyDef>& row : rows) {
        qreal units = 0;
        for (const KeyDef& k : row) {
            units += k.units;
        }
        // Character rows use the width of twelve keys, so their keys line up.
        const qreal unitW = (inner - 11 * kGap) / 12;
        // A row of twelve or more units is stretched to fill the panel: the last row of layout 2
        // has 13 units in 7 keys, so a unit is (920 - 36) / 13 = 68. A shorter row keeps the
        // common width of about 71.2 and ends early.
        const qreal rowUnitW = units >= 12 ? (inner - (row.size() - 1) * kGap) / units : unitW;
        qreal x = -kPanelW / 2 + kPad;
        for (const KeyDef& k : row) {
            // In a short row a wide key also takes in the gaps it spans, so its edge meets the
            // keys above; in a full row the gaps are already subtracted.
            const qreal w = rowUnitW * k.units + (k.units - 1) * kGap * (units >= 12 ? 0 : 1);
            const QString full = set->name() + QLatin1Char('_') + k.name;
            const bool function = k.chars.isEmpty();
            auto* b = new CustomButton(
                full, QSizeF(w, kKeyH),
                function ? CustomButton::Look::Neutral : CustomButton::Look::Key, true, 4, set);
            b->setPos(x, y);
            b->setLabelFontSize(Theme::fontButton);
            m_keys.insert(full, b);
            // Only character keys enter m_chars, and act tells typing from a function key by
            // looking there.
            if (!function) {
                m_chars.insert(full, k.chars);
            }
            x += w + kGap;
        }
        y += kKeyH + kGap;
    }
}

// Puts the origin at the bottom middle of the stage. The backdrop is moved left by half its width
// and up by its full height from there, and the item's scale applies to it as well.
void KeyboardNormal::layOut()
{
    const double w = GlobalStore::rescaleStageWidth();
    const double h = GlobalStore::rescaleStageHeight();
    setPos(GlobalStore::stageWidth() / 2, GlobalStore::stageHeight());
    setScale(GlobalStore::rescaleRatio());
    m_bg->setSize(w, h);
    m_bg->setPos(-w / 2, -h);
}

// Loads the field into the preview and starts the slide-in; a null target is ignored. It may be
// called while open, and the panel then slides in again for the new field.
void KeyboardNormal::_show(TextField* target)
{
    if (!target) {
        return;
    }
    // Going straight from one field to another does not pass through _hide, so the old field's
    // focus events are released here.
    if (m_target && m_target != target) {
        m_target->setFocusEventsBlocked(false);
    }
    layOut();
    setVisible(true);
    bringToFront();
    if (parentItem()) {
        // Above the screens and their dialogs.
        setZValue(1);
    }
    m_target = target;
    target->setFocusEventsBlocked(true);
    m_syncing = true;
    m_preview->setPassword(target->isPassword());
    m_preview->setText(target->text());
    m_syncing = false;
    m_selBegin = m_selEnd = int(m_preview->text().size());
    // The resize listener is added when the stage is first found and stays while the keyboard is
    // closed; the MOUSE_UP listener below is removed by _hide.
    if (!m_stage) {
        m_stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE);
        if (m_stage) {
            m_stage->addEventListener(Stage::RESIZE_SCREEN, this,
                                      [this](const CustomEvent&) { layOut(); });
        }
    }
    if (m_stage) {
        // Listens on the stage and not on the key, so the repeat also stops when the finger slides
        // off backspace before lifting.
        m_stage->addEventListener(MOUSE_UP, this, [this](const CustomEvent&) { stopRepeat(); });
    }
    setUpLayout(1);
    m_bgCloses = false;
    slide(true);
    dispatchEvent(KEYBOARD_OPENED);
}

// Serves both to switch layouts and to refresh the labels after shift. Listeners are removed
// before new ones are added, or a tap would count twice after the second call; keys of the other
// layout are left without any.
void KeyboardNormal::setUpLayout(int layout)
{
    m_layout = layout;
    const QString prefix = QStringLiteral("layout%1_").arg(layout);
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it) {
        CustomButton* b = it.value();
        if (!it.key().startsWith(prefix)) {
            b->removeAllListeners(this);
            continue;
        }
        const QString keyName = it.key().mid(prefix.size());
        b->removeAllListeners(this);
        if (keyName == QLatin1String("key_backspace")) {
            b->_changeText(QStringLiteral("⌫"));
            // Backspace acts on press, not on click. Held for one second it deletes at once, again
            // after 500 ms and then every 50 ms, about 12 times in all. m_repeatTimer holds first
            // the timeout and then the interval, so stopRepeat can end either phase.
            b->addEventListener(MOUSE_DOWN, this, [this, keyName](const CustomEvent&) {
                act(keyName);
                stopRepeat();
                m_repeatTimer = Clock::setTimeout(
                    kRepeatDelayMs,
                    [this] {
                        act(m_lastKey);
                        m_repeatTimer = Clock::setInterval(
                            kRepeatIntervalMs, [this] { act(m_lastKey); }, this);
                    },
                    this);
            });
            continue;
        }
        b->onClick(this, [this, keyName] { act(keyName); });
        if (keyName == QLatin1String("key_lshift") || keyName == QLatin1String("key_rshift")) {
            b->_changeText(QStringLiteral("⇧"));
            b->_selectedFrame = 3;
            b->_selectedOverFrame = 2;
            if (m_shift) {
                b->_select();
            } else {
                b->_unselect();
            }
        } else if (keyName == QLatin1String("key_layoutchange")) {
            // Labels are read as markup, so the ampersand is written as an entity.
            b->_changeText(QStringLiteral("&amp;123"));
            if (layout == 2) {
                b->_selectedFrame = 3;
                b->_selectedOverFrame = 2;
                b->_select();
            }
        } else if (keyName == QLatin1String("key_enter")) {
            b->_changeText(QStringLiteral("↵"));
        } else if (keyName == QLatin1String("key_left")) {
            b->_changeText(QStringLiteral("◀"));
        } else if (keyName == QLatin1String("key_right")) {
            b->_changeText(QStringLiteral("▶"));
        } else if (keyName == QLatin1String("key_hide")) {
            b->_changeText(QStringLiteral("▼"));
        } else if (m_chars.contains(it.key())) {
            QString c = m_chars.value(it.key());
            if (layout == 1 && m_shift) {
                c = c.toUpper();
            }
            // Characters such as & would be taken for markup in the label; m_chars keeps the plain
            // character for typing.
            b->_changeText(c == QLatin1String(" ") ? c : LangPack::escapeMarkup(c));
        }
    }
    m_layouts[0]->setVisible(layout == 1);
    m_layouts[1]->setVisible(layout == 2);
}

// Runs one key, whether from a tap, the repeat timer or an Enter typed in the preview.
void KeyboardNormal::act(const QString& keyName)
{
    if (!m_target || keyName.isEmpty()) {
        return;
    }
    m_lastKey = keyName;
    // A focused preview knows the current caret. Without focus the stored one is used, such as
    // that saved by the FOCUS_OUT handler.
    if (m_preview->hasFocus()) {
        m_selBegin = m_preview->selectionBeginIndex();
        m_selEnd = m_preview->selectionEndIndex();
    }
    const QString full = QStringLiteral("layout%1_").arg(m_layout) + keyName;
    if (m_chars.contains(full)) {
        QString c = m_chars.value(full);
        if (m_layout == 1 && m_shift) {
            c = c.toUpper();
        }
        typeChars(c);
    } else if (keyName == QLatin1String("key_backspace")) {
        backspace();
    } else if (keyName == QLatin1String("key_left")) {
        moveCaret(-1);
    } else if (keyName == QLatin1String("key_right")) {
        moveCaret(1);
    } else if (keyName == QLatin1String("key_lshift") || keyName == QLatin1String("key_rshift")) {
        // Shift stays on until it is tapped again or the keyboard closes. The layout is set up
        // again so that the labels change case.
        m_shift = !m_shift;
        setUpLayout(1);
    } else if (keyName == QLatin1String("key_layoutchange")) {
        setUpLayout(m_layout == 1 ? 2 : 1);
    } else if (keyName == QLatin1String("key_enter")) {
        // The field must get Enter before _hide runs, because _hide clears m_target and sends the
        // focus-out.
        TextField* target = m_target;
        target->dispatchBubbling(KeyEvents::KEY_DOWN, plainKey(KeyCode::Enter));
        _hide();
        return;
    } else if (keyName == QLatin1String("key_hide")) {
        _hide();
        return;
    }
    refocus();
}

// Replaces the selection, or inserts at the caret if it is empty: in "abcd" with 1 to 3 selected,
// x gives "axd" and the caret goes to 2. The two ends may be in either order, hence min and max.
void KeyboardNormal::typeChars(const QString& chars)
{
    const QString text = m_preview->text();
    const int begin = std::min(m_selBegin, m_selEnd);
    const int end = std::max(m_selBegin, m_selEnd);
    m_syncing = true;
    m_preview->setText(text.left(begin) + chars + text.mid(end));
    m_syncing = false;
    m_selBegin = m_selEnd = begin + int(chars.size());
    writeThrough();
}

void KeyboardNormal::backspace()
{
    const QString text = m_preview->text();
    int begin = std::min(m_selBegin, m_selEnd);
    const int end = std::max(m_selBegin, m_selEnd);
    // With nothing selected, the character before the caret goes: "abcd" with the caret at 3
    // becomes "abd" with the caret at 2. At the start of the text it returns early, so the field
    // gets no events.
    if (begin == end) {
        if (begin == 0) {
            return;
        }
        --begin;
    }
    m_syncing = true;
    m_preview->setText(text.left(begin) + text.mid(end));
    m_syncing = false;
    m_selBegin = m_selEnd = begin;
    writeThrough();
}

// A selection collapses and the step counts from its lower end: 2 to 5 with delta 1 gives 3. Only
// the stored caret changes; act then calls refocus to show it.
void KeyboardNormal::moveCaret(int delta)
{
    const int from = std::min(m_selBegin, m_selEnd);
    const int to = std::clamp(from + delta, 0, int(m_preview->text().size()));
    m_selBegin = m_selEnd = to;
}

void KeyboardNormal::writeThrough()
{
    if (!m_target) {
        return;
    }
    // The text is set before the events go out, so that listeners read the new value.
    m_target->setText(m_preview->text());
    m_target->dispatchBubbling(KeyEvents::KEY_DOWN, plainKey(KeyCode::None));
    m_target->dispatchBubbling(KeyEvents::KEY_UP, plainKey(KeyCode::None));
}

void KeyboardNormal::refocus()
{
    if (!m_target) {
        return;
    }
    if (!m_preview->hasFocus()) {
        m_preview->setFocus();
    }
    // Set after the focus, so the stored caret is the one that remains.
    m_preview->setSelection(m_selBegin, m_selEnd);
}

void KeyboardNormal::stopRepeat()
{
    if (m_repeatTimer) {
        Clock::clearTimer(m_repeatTimer);
        m_repeatTimer = 0;
    }
}

void KeyboardNormal::slide(bool in)
{
    if (m_slide) {
        m_slide->kill();
        m_slide.reset();
    }
    TweenVars v;
    v.y = in ? m_restY : m_restY + kPanelH + 10;
    v.alpha = in ? 1 : 0;
    // Opening starts from below the edge even if the panel is already up. Closing starts from
    // where the panel is, so it can interrupt a slide-in.
    if (in) {
        m_panel->setAlpha(0);
        m_panel->setY(m_restY + kPanelH + 10);
    }
    m_slide = Tween::to(m_panel, kSlideSeconds, v, Ease::strongOut, [this, in] {
        m_slide.reset();
        if (in) {
            m_bgCloses = true;
            refocus();
        } else {
            setVisible(false);
        }
    });
}

// A second call returns at once, since a null m_target means closed.
void KeyboardNormal::_hide()
{
    if (!m_target) {
        return;
    }
    stopRepeat();
    if (m_shift) {
        m_shift = false;
        for (const char* k : {"layout1_key_lshift", "layout1_key_rshift"}) {
            m_keys.value(QString::fromLatin1(k))->_unselect();
        }
    }
    // Taps during the slide-out must not type, so the keys are disconnected before it starts.
    for (CustomButton* b : std::as_const(m_keys)) {
        b->removeAllListeners(this);
    }
    if (m_stage) {
        m_stage->removeEventListener(MOUSE_UP, this);
    }
    TextField* target = m_target;
    target->setFocusEventsBlocked(false);
    // Cleared before the focus-out is sent, so a handler that calls _hide again finds the keyboard
    // already closed.
    m_target = nullptr;
    target->dispatchBubbling(TextField::FOCUS_OUT);
    m_preview->clearFocus();
    m_bgCloses = false;
    // Sent as the slide-out begins; the item stays visible until the tween ends.
    dispatchEvent(KEYBOARD_CLOSED);
    slide(false);
}
