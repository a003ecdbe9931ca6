/*
 * Shows one receipt line and lets it be edited in place. The record is the single source: edits
 * write to it, recompute() derives the amounts and refreshes the texts, and an event tells the
 * list to sum again. The visible line is a box that slides left over two buttons, for the note and
 * for deletion. Presses on its paper are judged as a sideways slide, a list drag or a tap, and a
 * tap on price, quantity or discount opens the shared numeric keypad. Keypad and note dialog are
 * listened to only while this line uses them.
 */
#include "sales/screenMainInvoice/InvoiceListItem.h"

#include "core/FormatHelper.h"
#include "sales/screenMainInvoice/ArtData.h"
#include "sales/screenMainInvoice/KeypadPercentEntry.h"
#include "sales/screenMainInvoice/NoteDialog.h"
#include "shell/CustomButton.h"
#include "shell/GlobalStore.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/Keyboards/KeypadAmountEntry.h"
#include "ui/RectShape.h"
#include "ui/TextField.h"

#include <cmath>

namespace {

const QColor kText{0x1A, 0x1A, 0x1A};
const QColor kMuted{0x6B, 0x77, 0x83};
const QColor kEdited{0xFF, 0xFF, 0xFF};

// Each field is as high as the line and centred in it, and takes no mouse events, so a press on a
// text reaches the paper behind it.
TextField* makeField(DisplayObject* parent, const QString& name, qreal x, qreal w,
                     Qt::Alignment align, qreal size = 16, bool bold = false)
{
    auto* t = new TextField(parent);
    t->setName(name);
    t->setFontSize(size);
    t->setBold(bold);
    t->setColor(kText);
    t->setBox(w, InvoiceListItem::H);
    t->setAlignment(align | Qt::AlignVCenter);
    t->setPos(x, 0);
    t->setMouseEnabled(false);
    return t;
}

} // namespace

// Children are stacked in the order they are made: background, the two buttons, then the box that
// covers them. Each button is half of kTravel wide, so a box moved left by kTravel uncovers
// exactly both.
InvoiceListItem::InvoiceListItem(int id, int number, const QVariantMap& record, InvoiceHost* host)
    : ScrollListItem(id, record, W, H, 1), m_host(host)
{
    // The line judges its own presses: sideways slides the box, upwards drags the list.
    dropPressListeners();
    setTakesChildPresses(false);
    // Keeps the box from being painted beyond the line's left edge while it is slid aside.
    setFlag(ItemClipsChildrenToShape, true);

    auto* under = new RectShape(W, H, Theme::panelRaised, 0, this);
    under->setMouseEnabled(false);
    m_note = new CustomButton(QStringLiteral("note_button"), QSizeF(kTravel / 2, H),
                              CustomButton::Look::Accent, true, 4, this);
    m_note->setPos(W - kTravel, 0);
    m_note->_changeText(QStringLiteral("✎"));
    m_delete = new CustomButton(QStringLiteral("delete_button"), QSizeF(kTravel / 2, H),
                                CustomButton::Look::Danger, true, 4, this);
    m_delete->setPos(W - kTravel / 2, 0);
    m_delete->_changeText(QStringLiteral("✕"));
    m_delete->onClick(this, [this] {
        // The buttons act only on an open line.
        if (isOpen()) {
            dispatchEvent(QStringLiteral("deleteItem"), {{QStringLiteral("id"), _id()}});
        }
    });
    m_note->onClick(this, [this] {
        if (isOpen()) {
            openNote();
        }
    });

    m_box = new DisplayObject(this);
    m_box->setName(QStringLiteral("box"));
    auto* paper = new RectShape(W, H, Theme::light, 0, m_box);
    paper->setName(QStringLiteral("paper"));
    auto* rule = new RectShape(W, 1, QColor(0xD5, 0xDB, 0xE1), 0, m_box);
    rule->setPos(0, H - 1);
    rule->setMouseEnabled(false);
    m_editBg = new RectShape(10, H - 12, Theme::accent, Theme::radius, m_box);
    m_editBg->setVisible(false);
    m_editBg->setMouseEnabled(false);
    m_num = makeField(m_box, QStringLiteral("num"), 6, 30, Qt::AlignLeft, 14);
    m_num->setColor(kMuted);
    m_title = makeField(m_box, QStringLiteral("title"), 38, 170, Qt::AlignLeft, 15);
    m_title->setWordWrap(true);
    m_price = makeField(m_box, QStringLiteral("price"), 210, 72, Qt::AlignRight, 15);
    m_quantity = makeField(m_box, QStringLiteral("quantity"), 288, 62, Qt::AlignRight, 15);
    m_discount = makeField(m_box, QStringLiteral("discount"), 354, 46, Qt::AlignRight, 15);
    m_discount->setColor(kMuted);
    m_total = makeField(m_box, QStringLiteral("total"), 402, 72, Qt::AlignRight, 16, true);
    m_highlight = new RectShape(W, H, QColor(0xF2, 0xA9, 0x00, 0x55), 0, m_box);
    m_highlight->setVisible(false);
    m_highlight->setMouseEnabled(false);

    paper->addEventListener(MOUSE_DOWN, this, [this](const CustomEvent& e) { onPress(e); });
    paper->addEventListener(MOUSE_MOVE, this, [this](const CustomEvent& e) { onMove(e); });
    paper->addEventListener(MOUSE_UP, this, [this](const CustomEvent& e) { onRelease(e); });
    paper->addEventListener(CLICK, this, [this](const CustomEvent& e) { onClickBox(e); });
    // The paper takes the presses of the texts on it, so every press reaches one handler.
    for (DisplayObject* child : m_box->displayChildren()) {
        if (child != paper) {
            child->setMouseEnabled(false);
        }
    }

    QVariantMap& r = _itemData();
    r.insert(QStringLiteral("discount"),
             ArtData::clampDiscount(r.value(QStringLiteral("discount"))));
    // A master discount other than 0 replaces the record's own: with 5 stored and a master of 10
    // the line gets 10, with a master of 0 it keeps 5.
    if (m_host && m_host->masterDiscount() != 0) {
        r.insert(QStringLiteral("discount"), ArtData::clampDiscount(m_host->masterDiscount()));
    }
    if (!r.contains(QStringLiteral("short_desc")) ||
        r.value(QStringLiteral("short_desc")).isNull()) {
        r.insert(QStringLiteral("short_desc"), QString());
    }
    m_title->setHtmlText(r.value(QStringLiteral("title")).toString());
    _updateNum(number);
    // No event is sent here: the list attaches its listeners only after construction and sends the
    // totals itself once the line is added.
    recompute(false);
}

// Keypad and dialog are not owned by the line and can outlive it, while their listeners hold a
// plain this pointer. The tweens are stopped because they work on children that go with the line.
InvoiceListItem::~InvoiceListItem()
{
    if (m_keypad) {
        m_keypad->removeAllListeners(this);
    }
    if (m_noteDialog) {
        m_noteDialog->removeAllListeners(this);
    }
    if (m_box) {
        Tween::killTweensOf(m_box);
    }
    if (m_highlight) {
        Tween::killTweensOf(m_highlight);
    }
}

TextField* InvoiceListItem::field(const QString& name) const
{
    return qobject_cast<TextField*>(m_box->childByName(name));
}

qreal InvoiceListItem::boxX() const
{
    return m_box->x();
}

bool InvoiceListItem::highlightShown() const
{
    return m_highlight->isVisible() && m_highlight->alpha() > 0;
}

// ArtData::compute() writes the derived amounts into the record itself, where
// InvoiceList::totals() reads them, so it has to run before the texts are set and before the event
// goes out. Any change to price, quantity or discount must be followed by this call.
void InvoiceListItem::recompute(bool notify)
{
    QVariantMap& r = _itemData();
    ArtData::compute(r);
    const int p = ArtData::precision();
    m_price->setText(FormatHelper::_formatPrice(r.value(QStringLiteral("price")), p));
    m_quantity->setText(FormatHelper::_formatNumber(r.value(QStringLiteral("quantity")), p) +
                        QStringLiteral("x"));
    m_discount->setText(FormatHelper::_formatNumber(r.value(QStringLiteral("discount"))) +
                        QStringLiteral("%"));
    m_total->setText(FormatHelper::_formatPrice(r.value(QStringLiteral("total_price")), p));
    if (notify) {
        dispatchEvent(QStringLiteral("recalculateTotals"));
    }
}

void InvoiceListItem::_addQuantity(double q)
{
    QVariantMap& r = _itemData();
    const double current = ArtData::number(r.value(QStringLiteral("quantity")));
    // A negative line grows away from zero: -2 plus 1 becomes -3, just as 2 plus 1 becomes 3.
    r.insert(QStringLiteral("quantity"), current < 0 ? current - q : current + q);
    recompute();
}

void InvoiceListItem::_setDiscount(double d)
{
    _itemData().insert(QStringLiteral("discount"), ArtData::clampDiscount(d));
    recompute();
}

void InvoiceListItem::_updateNum(int n)
{
    m_num->setText(QString::number(n) + QStringLiteral("."));
}

void InvoiceListItem::_addEffectExec()
{
    // A repeated add starts the effect over; an earlier delay or fade left running would hide the
    // new highlight too soon. The highlight stays full for 2 seconds, then fades for 2 more. The
    // callbacks check a guarded pointer, as the line may be deleted meanwhile.
    if (m_fadeDelay) {
        m_fadeDelay->kill();
    }
    if (m_fade) {
        m_fade->kill();
    }
    m_highlight->setVisible(true);
    m_highlight->setAlpha(1);
    QPointer<InvoiceListItem> self(this);
    m_fadeDelay = Tween::delayedCall(
        2.0,
        [self] {
            if (!self) {
                return;
            }
            self->m_fade = Tween::fadeTo(self->m_highlight, 2.0, 0, Ease::strongOut, [self] {
                if (self) {
                    self->m_highlight->setVisible(false);
                    self->dispatchEvent(RERENDER_LIST);
                }
            });
        },
        this);
}

// Swipe and taps.

void InvoiceListItem::onPress(const CustomEvent& e)
{
    // Stage coordinates are divided by the screen's scale to get the line's own units: at a ratio
    // of 2, a move of 20 on the stage is 10 here. onMove and onRelease convert the same way, so
    // the differences are comparable.
    const double ratio = GlobalStore::rescaleRatio();
    m_pressAt = QPointF(e.params().value(QStringLiteral("stageX")).toDouble() / ratio,
                        e.params().value(QStringLiteral("stageY")).toDouble() / ratio);
    m_pressBoxX = m_box->x();
    // Taps stay off until the press has been judged, so a slide does not end in opening the
    // keypad.
    m_tapsOn = false;
    m_press = Press::Undecided;
}

void InvoiceListItem::onMove(const CustomEvent& e)
{
    if (m_press == Press::None) {
        return;
    }
    const double ratio = GlobalStore::rescaleRatio();
    const QPointF at(e.params().value(QStringLiteral("stageX")).toDouble() / ratio,
                     e.params().value(QStringLiteral("stageY")).toDouble() / ratio);
    const double dx = std::abs(at.x() - m_pressAt.x());
    const double dy = std::abs(at.y() - m_pressAt.y());
    // The press stays undecided until one axis reaches kTolerance. The larger distance then
    // decides, a tie counting as vertical, and the choice holds until the next press.
    if (m_press == Press::Undecided) {
        if (dx < kTolerance && dy < kTolerance) {
            return;
        }
        if (dx > dy) {
            // A slide still running from an earlier release would pull the box against the finger.
            if (m_slide) {
                m_slide->kill();
            }
            m_press = Press::Sliding;
            dispatchEvent(QStringLiteral("moveLeftRight"), {{QStringLiteral("id"), _id()}});
        } else {
            // The line lets go of an up or down movement and leaves it to the list through
            // MOVE_UP_DOWN; later moves of this press return at the top.
            m_press = Press::None;
            m_tapsOn = m_box->x() >= 0;
            dispatchEvent(MOVE_UP_DOWN, {{QStringLiteral("id"), _id()}});
            return;
        }
    }
    // The offset counts from where the box stood at the press, so an open line can be dragged
    // shut. The box stays between -kTravel (open) and 0 (closed).
    m_box->setX(std::clamp(m_pressBoxX + (at.x() - m_pressAt.x()), -kTravel, 0.0));
}

void InvoiceListItem::onRelease(const CustomEvent& e)
{
    // The finger barely moved: this is a tap, which may edit a field only if the box is fully
    // closed.
    if (m_press == Press::Undecided) {
        m_press = Press::None;
        m_tapsOn = m_box->x() >= 0;
        return;
    }
    if (m_press != Press::Sliding) {
        return;
    }
    m_press = Press::None;
    const double ratio = GlobalStore::rescaleRatio();
    const double x = m_pressBoxX + (e.params().value(QStringLiteral("stageX")).toDouble() / ratio -
                                    m_pressAt.x());
    // The box settles at the nearer end, the exact middle counting as open. An open line pulled
    // right by 0.4 of kTravel stands at -0.6 and opens again; pulled by 0.6 it stands at -0.4 and
    // closes.
    slideTo(x <= -kTravel / 2 ? -kTravel : 0);
}

// Only x is animated. Taps are settled on arrival: on when the box has come to rest closed, off
// when open.
void InvoiceListItem::slideTo(qreal x)
{
    QPointer<InvoiceListItem> self(this);
    m_slide = Tween::to(m_box, 0.5, TweenVars{x, std::nullopt, std::nullopt, std::nullopt},
                        Ease::strongOut, [self] {
                            if (!self) {
                                return;
                            }
                            self->dispatchEvent(RERENDER_LIST);
                            self->m_tapsOn = self->m_box->x() >= 0;
                        });
}

void InvoiceListItem::onClickBox(const CustomEvent& e)
{
    // A tap is ignored while the box is aside or another field of this line is being edited.
    if (!m_tapsOn || m_box->x() < 0 || !m_edit.isEmpty()) {
        return;
    }
    const double lx = e.params().value(QStringLiteral("localX")).toDouble();
    // Each column reaches from its field's left edge to the next one's, gaps included: price 210
    // to 288, quantity 288 to 354, discount 354 to 402. A tap at 300 edits the quantity; number,
    // title and total do nothing.
    if (lx >= m_price->x() && lx < m_quantity->x()) {
        startEdit(QStringLiteral("price"));
    } else if (lx >= m_quantity->x() && lx < m_discount->x()) {
        startEdit(QStringLiteral("quantity"));
    } else if (lx >= m_discount->x() && lx < m_total->x()) {
        startEdit(QStringLiteral("discount"));
    }
}

KeyboardNumeric* InvoiceListItem::keypad() const
{
    return GlobalStore::objectAs<KeyboardNumeric>(GlobalStore::VKEYBOARD_NUMERIC);
}

void InvoiceListItem::startEdit(const QString& which)
{
    KeyboardNumeric* kb = keypad();
    if (!kb) {
        return;
    }
    // The name serves both as the text field's name and as the record's key. It is set before the
    // keypad is shown, because placeEditBackground() and onKey() look the field up by it.
    m_edit = which;
    m_reset = true;
    m_keypad = kb;
    kb->addEventListener(KeyboardNumeric::KEYBOARD_OPENED, this,
                         [this](const CustomEvent&) { placeEditBackground(); });
    kb->addEventListener(KeyboardNumeric::KEY_PRESS, this, [this](const CustomEvent& e) {
        onKey(e.params().value(QStringLiteral("key")).toString());
    });
    kb->addEventListener(KeyboardNumeric::KEYBOARD_CLOSED, this,
                         [this](const CustomEvent&) { endEdit(); });
    kb->_show(field(which));
    placeEditBackground();
}

void InvoiceListItem::placeEditBackground()
{
    TextField* f = field(m_edit);
    if (!f) {
        return;
    }
    // The texts are right-aligned, so the background keeps its right edge and grows to the left.
    // For the quantity (x 288, width 62) the edge is 353; a text 30 wide gives a background of 36
    // starting at 317. It is placed again after each key, as the text width changes.
    const qreal w = f->textWidth() + 6;
    const qreal right = f->x() + f->boxWidth() + 3;
    m_editBg->setSize(w, H - 12);
    m_editBg->setPos(right - w, 6);
    m_editBg->setVisible(true);
    f->setColor(kEdited);
}

void InvoiceListItem::onKey(const QString& key)
{
    QVariantMap& r = _itemData();
    if (m_edit == QLatin1String("discount")) {
        double v = ArtData::number(r.value(QStringLiteral("discount")));
        KeypadPercentEntry::_apply(v, m_reset, key);
        r.insert(QStringLiteral("discount"), v);
        // Sent before recompute(), so the list announces masterDiscountRestart ahead of the totals
        // with the new discount.
        dispatchEvent(QStringLiteral("discountChanged"));
    } else {
        double v = ArtData::number(r.value(m_edit));
        KeypadAmountEntry::_apply(v, m_reset, key);
        r.insert(m_edit, v);
    }
    recompute();
    placeEditBackground();
}

// Nothing is left to store, as each key has already written its value to the record. The field's
// colour is restored before m_edit is cleared, since the lookup needs the name; the empty m_edit
// then lets the next tap start an edit.
void InvoiceListItem::endEdit()
{
    if (TextField* f = field(m_edit)) {
        f->setColor(m_edit == QLatin1String("discount") ? kMuted : kText);
    }
    m_editBg->setVisible(false);
    m_edit.clear();
    if (m_keypad) {
        m_keypad->removeAllListeners(this);
    }
    m_keypad.clear();
    dispatchEvent(RERENDER_LIST);
}

void InvoiceListItem::openNote()
{
    NoteDialog* dialog = m_host ? m_host->noteDialog() : nullptr;
    if (!dialog) {
        return;
    }
    m_noteDialog = dialog;
    // The note button is selected exactly when the changed note has text. The line then slides
    // shut and lights up to show which one was changed.
    dialog->addEventListener(NoteDialog::NOTE_CHANGED, this, [this](const CustomEvent& e) {
        const QString note = e.params().value(QStringLiteral("note")).toString();
        _itemData().insert(QStringLiteral("short_desc"), note);
        if (note.isEmpty()) {
            m_note->_unselect();
        } else {
            m_note->_select();
        }
        slideTo(0);
        _addEffectExec();
    });
    // The dialog comes from the host, so the listeners leave when it closes; if they stayed, a
    // note written later for another line would be stored here as well.
    dialog->addEventListener(NoteDialog::DIALOG_CLOSED, this, [this](const CustomEvent&) {
        if (m_noteDialog) {
            m_noteDialog->removeAllListeners(this);
        }
        m_noteDialog.clear();
    });
    dialog->_show(_itemData().value(QStringLiteral("title")).toString(),
                  _itemData().value(QStringLiteral("short_desc")).toString());
}
