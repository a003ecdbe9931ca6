/*
 * Draws the totals panel and shows figures that are worked out elsewhere; nothing is summed here.
 * The constructor builds the rows, action buttons and two sliding buttons once, and the setters
 * then change only their texts, visibility, selection and positions. Rows are found by name in two
 * hashes that addRow fills, so a name used in a lookup must be one the constructor added.
 * _restartTotals brings the panel to its empty state and ends in _partnerSet and _discountSet,
 * which keep text, selection and slide of their buttons in step.
 */
#include "sales/screenMainInvoice/InvoiceTotals.h"

#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "sales/screenMainInvoice/ArtData.h"
#include "shell/CustomButton.h"
#include "ui/CircleShape.h"
#include "ui/RectShape.h"
#include "ui/TextField.h"
#include "ui/Theme.h"
#include "ui/Tween.h"

namespace {
constexpr qreal kRowH = 26;
// The values' right edge is 250 + 214 = 464, which leaves 16 of the panel's 480 free.
constexpr qreal kValuesX = 250;
constexpr qreal kValuesW = 214;
// Counted before the three dots are added, so a shortened title has 23 characters.
constexpr int kPartnerTitleMax = 20;
constexpr qreal kActionW = 48;
// One button's width plus a gap of 5.
constexpr qreal kActionStep = 53;
} // namespace

InvoiceTotals::InvoiceTotals(QGraphicsItem* parent) : DisplayObject(parent)
{
    auto* bg = new RectShape(W, H, Theme::panel, 0, this);
    bg->setPos(0, -H);
    bg->setMouseEnabled(false);
    auto* rule = new RectShape(W, 1, Theme::border, 0, this);
    rule->setPos(0, -H);
    // Everything inside is placed downwards from here, as y runs from -H at the top edge to 0 at
    // the origin.
    const qreal top = -H + Theme::spacing;
    addRow(QStringLiteral("subtotal"), top, false);
    addRow(QStringLiteral("vat"), top + kRowH, false);
    addRow(QStringLiteral("discount"), top + 2 * kRowH, false);
    addRow(QStringLiteral("total"), top + 3 * kRowH, true);
    m_currency = new TextField(this);
    m_currency->setFontSize(Theme::fontSmall);
    m_currency->setColor(Theme::textMuted);
    // The four rows end at 4 * 26 = 104 below the top, and the currency follows 4 lower.
    m_currency->setPos(kValuesX + kValuesW - 40, top + 4 * kRowH + 4);

    // The action buttons' row: beside the document-discount button at its widest and clear of
    // the value labels.
    const qreal actionsLeft = Theme::padding + kDiscountOpenX + kIconW;
    // This is the x at which addRow puts the labels, 228; the two must change together.
    const qreal actionsRight = kValuesX - 22;
    auto* actions = new DisplayObject(this);
    // Centres the width of both buttons, 53 + 48 = 101, in the free space. The place stays the
    // same when one of them is hidden.
    actions->setPos(actionsLeft + (actionsRight - actionsLeft - (kActionStep + kActionW)) / 2,
                    top + Theme::touchTarget + Theme::spacing);
    actions->setMouseEnabled(false);
    const QSizeF small(kActionW, Theme::touchTarget);
    m_printOrder = new CustomButton(QStringLiteral("print_order_button"), small,
                                    CustomButton::Look::Neutral, true, 4, actions);
    // A printer drawn in code: the UI font has no printer sign.
    const qreal mid = kActionW / 2;
    auto* paperIn = new RectShape(14, 8, Theme::textOnDark, 1, m_printOrder);
    paperIn->setPos(mid - 7, 15);
    auto* body = new RectShape(26, 12, Theme::textOnDark, 3, m_printOrder);
    body->setPos(mid - 13, 22);
    auto* paperOut = new RectShape(14, 9, Theme::textOnDark, 1, m_printOrder);
    paperOut->setPos(mid - 7, 33);
    // Created after the body because siblings stack in order of creation: the dark line at 31 to
    // 33 has to lie over the body, which covers 22 to 34.
    auto* slot = new RectShape(18, 2, Theme::panel, 0, m_printOrder);
    slot->setPos(mid - 9, 31);
    for (RectShape* part : {paperIn, body, paperOut, slot}) {
        part->setMouseEnabled(false);
    }
    m_drawer = new CustomButton(QStringLiteral("drawer_button"), small, CustomButton::Look::Neutral,
                                true, 4, actions);
    m_drawer->_changeText(QStringLiteral("⇩"));
    // The call also fills the slide and icon pointers, so it has to come before the shapes that
    // take the icon as their parent.
    m_partner = addSlidingButton(QStringLiteral("partner_button"), kPartnerOpenX, top,
                                 &m_partnerSlide, &m_partnerIcon);
    m_discount = addSlidingButton(QStringLiteral("master_discount_button"), kDiscountOpenX,
                                  top + Theme::touchTarget + Theme::spacing, &m_discountSlide,
                                  &m_discountIcon);
    // A person for the partner, a per cent sign for the discount.
    auto* head = new CircleShape(7, Theme::textOnDark, m_partnerIcon);
    head->setPos(kIconW / 2, 19);
    auto* shoulders = new RectShape(26, 13, Theme::textOnDark, 6, m_partnerIcon);
    shoulders->setPos(kIconW / 2 - 13, 29);
    for (DisplayObject* part :
         {static_cast<DisplayObject*>(head), static_cast<DisplayObject*>(shoulders)}) {
        part->setMouseEnabled(false);
    }
    auto* percent = new TextField(m_discountIcon);
    percent->setFontSize(Theme::fontButton);
    percent->setBold(true);
    percent->setColor(Theme::textOnDark);
    percent->setAlignment(Qt::AlignCenter);
    percent->setBox(kIconW, Theme::touchTarget);
    percent->setText(QStringLiteral("%"));
    percent->setMouseEnabled(false);
    // Has to stay last: it uses the labels, values, currency field, buttons and slides created
    // above without checking them for null.
    _restartTotals();
}

InvoiceTotals::~InvoiceTotals() = default;

// The rectangle starts at -H because the content lies above the origin; it must cover all that is
// drawn for Qt to repaint properly.
QRectF InvoiceTotals::boundingRect() const
{
    return QRectF(0, -H, W, H);
}

// The button is as wide as text and icon together and sits openX to the left inside the slide. For
// the partner it is 135 + 60 = 195 wide: with the slide at 0 the slot shows only its last 60, the
// icon, and with the slide at 135 it shows the whole button.
CustomButton* InvoiceTotals::addSlidingButton(const QString& name, qreal openX, qreal y,
                                              DisplayObject** slide, DisplayObject** icon)
{
    auto* slot = new DisplayObject(this);
    slot->setPos(Theme::padding, y);
    slot->setHitArea(QRectF(0, 0, openX + kIconW, Theme::touchTarget));
    // Without the clipping, the text part of a closed button would stick out to the left of the
    // slot.
    slot->setFlag(ItemClipsChildrenToShape, true);
    slot->setMouseEnabled(false);
    *slide = new DisplayObject(slot);
    (*slide)->setMouseEnabled(false);
    auto* button = new CustomButton(name, QSizeF(openX + kIconW, Theme::touchTarget),
                                    CustomButton::Look::Neutral, true, 4, *slide);
    button->setPos(-openX, 0);
    // The text fills the part left of the icon; the discount's narrow part takes a smaller
    // size so that "12,5%" stays on one line.
    const qreal inset = openX < 2 * kIconW ? 2 : Theme::spacing;
    // The limit is 2 * 60 = 120. The discount's 41 is below it and gets an inset of 2 and a box 39
    // wide; the partner's 135 takes the normal spacing.
    button->labelField()->setBox(openX - inset, Theme::touchTarget);
    button->labelField()->setPos(inset, 0);
    button->setLabelFontSize(openX < 2 * kIconW ? Theme::fontSmall - 2 : Theme::fontSmall);
    *icon = new DisplayObject(button);
    (*icon)->setPos(openX, 0);
    (*icon)->setHitArea(QRectF(0, 0, kIconW, Theme::touchTarget));
    (*icon)->setMouseEnabled(false);
    return button;
}

// Being at the target is not enough to skip the move: a tween that has just started may still
// stand at its old x while heading away. Only a target that is also at rest is left alone.
void InvoiceTotals::slide(DisplayObject* target, qreal x)
{
    if (target->x() == x && !Tween::isTweening(target)) {
        return;
    }
    Tween::to(target, 0.5, TweenVars{x, std::nullopt, std::nullopt, std::nullopt}, Ease::strongOut);
}

// Creates a label and a value under the same name; both stay without text until _restartTotals.
// Their boxes overlap, 228 to 338 and 250 to 464, and the left and right alignment keeps the texts
// at opposite ends.
TextField* InvoiceTotals::addRow(const QString& name, qreal y, bool bold)
{
    auto* label = new TextField(this);
    label->setFontSize(bold ? Theme::fontButton : Theme::fontBody - 2);
    label->setBold(bold);
    label->setColor(bold ? Theme::textOnDark : Theme::textMuted);
    label->setBox(110, kRowH);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setPos(kValuesX - 22, y);
    m_labels.insert(name, label);
    auto* v = new TextField(this);
    v->setName(name);
    v->setFontSize(bold ? Theme::fontButton : Theme::fontBody - 2);
    v->setBold(bold);
    v->setBox(kValuesW, kRowH);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->setPos(kValuesX, y);
    m_values.insert(name, v);
    return v;
}

// Gives nullptr for a name that has no row.
TextField* InvoiceTotals::value(const QString& name) const
{
    return m_values.value(name);
}

// Labels, currency and settings are read again on each call, so this is also the way to bring
// changed settings onto the panel.
void InvoiceTotals::_restartTotals()
{
    const int p = ArtData::precision();
    m_labels.value(QStringLiteral("subtotal"))
        ->setText(LangPack::tr(QStringLiteral("invoice_subtotal")));
    m_labels.value(QStringLiteral("vat"))->setText(LangPack::tr(QStringLiteral("invoice_vat")));
    m_labels.value(QStringLiteral("discount"))
        ->setText(LangPack::tr(QStringLiteral("invoice_discount")));
    m_labels.value(QStringLiteral("total"))->setText(LangPack::tr(QStringLiteral("invoice_total")));
    m_values.value(QStringLiteral("subtotal"))->setText(FormatHelper::_formatPrice(0, p));
    m_values.value(QStringLiteral("vat"))->setText(FormatHelper::_formatPrice(0, p));
    m_values.value(QStringLiteral("total"))->setText(FormatHelper::_formatPrice(0, p));
    m_values.value(QStringLiteral("discount"))->setText(QStringLiteral("/"));
    const QString currency = Settings::text(QStringLiteral("currency_title"));
    // With no currency set, the field keeps the text it had.
    if (!currency.isEmpty()) {
        m_currency->setText(currency);
    }
    // The action buttons from the row's left edge rightwards; a hidden one takes no place.
    qreal x = 0;
    // With orders on, the drawer button stands at 53; with orders off, it moves up to 0.
    const bool orders = Settings::isNonZero(SettingsKeys::orders);
    m_printOrder->setVisible(orders);
    if (orders) {
        m_printOrder->setX(x);
        x += kActionStep;
    }
    const QString printing = Settings::text(QStringLiteral("printing_type"));
    // The drawer needs a printing type that is neither empty nor "noprinter", and its own setting
    // switched on as well.
    const bool drawer = !printing.isEmpty() && printing != QLatin1String("noprinter") &&
                        Settings::isNonZero(SettingsKeys::printing_open_drawer);
    m_drawer->setVisible(drawer);
    if (drawer) {
        m_drawer->setX(x);
    }
    _partnerSet(QVariant());
    _discountSet(0);
}

void InvoiceTotals::_updateTotals(const QVariantMap& totals)
{
    const int p = ArtData::precision();
    m_values.value(QStringLiteral("subtotal"))
        ->setText(FormatHelper::_formatPrice(totals.value(QStringLiteral("subtotal")), p));
    m_values.value(QStringLiteral("vat"))
        ->setText(FormatHelper::_formatPrice(totals.value(QStringLiteral("vat")), p));
    m_values.value(QStringLiteral("total"))
        ->setText(FormatHelper::_formatPrice(totals.value(QStringLiteral("total")), p));
    // Rounded before the comparison with 0, so that an amount too small to show gives "/" and not
    // a signed zero. A discount of 5 becomes -5 and brings its own minus; a discount of -5, a
    // surcharge, becomes 5 and gets the plus added.
    const double d =
        FormatHelper::_roundNum(-ArtData::number(totals.value(QStringLiteral("discount"))), p);
    QString text = QStringLiteral("/");
    if (d != 0) {
        text = (d > 0 ? QStringLiteral("+") : QString()) + FormatHelper::_formatPrice(d, p);
    }
    m_values.value(QStringLiteral("discount"))->setText(text);
}

void InvoiceTotals::_partnerSet(const QVariant& partner)
{
    if (partner.isValid() && partner.canConvert<QVariantMap>()) {
        QString title = partner.toMap().value(QStringLiteral("title")).toString();
        // A title of exactly 20 characters stays whole; one of 25 keeps its first 20 and gets the
        // dots.
        if (title.size() > kPartnerTitleMax) {
            title = title.left(kPartnerTitleMax) + QStringLiteral("...");
        }
        // Escaped only after the cut: the limit then counts real characters, and the cut cannot
        // split an entity such as "&amp;".
        m_partner->_changeText(title.toHtmlEscaped());
        m_partner->_select();
        slide(m_partnerSlide, kPartnerOpenX);
    } else {
        m_partner->_changeText(QString());
        m_partner->_unselect();
        slide(m_partnerSlide, 0);
    }
}

// Any value but 0 opens the button, negative ones included; 0 empties the text, drops the
// selection and closes it.
void InvoiceTotals::_discountSet(double percent)
{
    if (percent != 0) {
        m_discount->_changeText(FormatHelper::_formatNumber(percent) + QStringLiteral("%"));
        m_discount->_select();
        slide(m_discountSlide, kDiscountOpenX);
    } else {
        m_discount->_changeText(QString());
        m_discount->_unselect();
        slide(m_discountSlide, 0);
    }
}
