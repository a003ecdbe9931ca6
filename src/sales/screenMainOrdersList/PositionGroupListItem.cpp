/*
 * Paints a narrow tab with its title turned to read upwards, and supplies the tap parameters that
 * PositionGroupList passes on. The record's colour, if valid, tints the tab and helps choose the
 * text colour.
 */
#include "sales/screenMainOrdersList/PositionGroupListItem.h"

#include "sales/screenMainInvoice/CatalogueLook.h"
#include "ui/Theme.h"

#include <QPainter>

PositionGroupListItem::PositionGroupListItem(int index, const QVariantMap& record)
    : ScrollListItem(index, record, W, H, 3)
{
}

QVariantMap PositionGroupListItem::tapEventParams() const
{
    return {{QStringLiteral("id"), _id()},
            {QStringLiteral("group_id"), _itemData().value(QStringLiteral("group_id"))},
            {QStringLiteral("title"), _itemData().value(QStringLiteral("title"))}};
}

void PositionGroupListItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(0, 0, W, H).adjusted(3, 3, -3, -3);
    const QColor c = CatalogueLook::tint(_itemData().value(QStringLiteral("color")).toString());
    const bool dark = c.isValid() && CatalogueLook::wantsDarkText(c);
    p->setPen(Qt::NoPen);
    p->setBrush(_selected() ? Theme::accent : QColor(0xE4, 0xE8, 0xEC));
    p->drawRoundedRect(r, Theme::radius, Theme::radius);
    // Drawn over the base shape: at full opacity a selected tab's tint hides the accent, while 0.3
    // lets the grey of an unselected one show through.
    if (c.isValid()) {
        QColor t = c;
        t.setAlphaF(_selected() ? 1.0 : 0.3);
        p->setBrush(t);
        p->drawRoundedRect(r, Theme::radius, Theme::radius);
    }
    // Selected text is black on a tint that wants dark text, otherwise white, also without a tint.
    // Unselected text is grey on such a tint or without one, and white on the others.
    QColor text = _selected()
                      ? (dark ? QColor(Qt::black) : QColor(Qt::white))
                      : ((!c.isValid() || dark) ? QColor(0x66, 0x66, 0x66) : QColor(Qt::white));
    p->save();
    // After the move to the centre and the quarter turn, x runs up the tab, so width and height
    // swap: the text box is 144 long, from -72 to 72, and 58 across.
    p->translate(W / 2, H / 2);
    p->rotate(-90);
    p->setPen(text);
    p->setFont(Theme::font(Theme::fontSmall + 1, _selected()));
    p->drawText(QRectF(-H / 2 + 8, -W / 2, H - 16, W), Qt::AlignCenter | Qt::TextWordWrap,
                _itemData().value(QStringLiteral("title")).toString());
    p->restore();
}
