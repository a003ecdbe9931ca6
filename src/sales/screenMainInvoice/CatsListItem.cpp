/*
 * Paints a category tab with its title turned sideways, tinted by the category's colour, and
 * reports taps with the list id and the cat_id. The text colour follows from that tint and the
 * selected state.
 */
#include "sales/screenMainInvoice/CatsListItem.h"

#include "core/LangPack.h"
#include "sales/screenMainInvoice/CatalogueLook.h"
#include "ui/Theme.h"

#include <QPainter>

CatsListItem::CatsListItem(int index, const QVariantMap& record)
    : ScrollListItem(index, record, W, H, 3)
{
    // The stored placeholder is swapped for the translated title once, in the item's own record,
    // so painting needs no special case.
    if (_itemData().value(QStringLiteral("title")).toString() == QLatin1String("<nocat_title>")) {
        _itemData().insert(QStringLiteral("title"), LangPack::tr(QStringLiteral("cats_notitle")));
    }
}

QVariantMap CatsListItem::tapEventParams() const
{
    return {{QStringLiteral("id"), _id()},
            {QStringLiteral("cat_id"), _itemData().value(QStringLiteral("cat_id"))}};
}

// A light tint gives black text when selected and grey otherwise; a dark tint gives white in both
// states. Without a valid colour the text is white on the accent and grey on the plain tab.
QColor CatsListItem::textColor() const
{
    const QColor c = CatalogueLook::tint(_itemData().value(QStringLiteral("color")).toString());
    const bool dark = c.isValid() && CatalogueLook::wantsDarkText(c);
    if (_selected()) {
        return dark ? QColor(Qt::black) : QColor(Qt::white);
    }
    return (!c.isValid() || dark) ? QColor(0x66, 0x66, 0x66) : QColor(Qt::white);
}

void CatsListItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(0, 0, W, H).adjusted(3, 3, -3, -3);
    const QColor c = CatalogueLook::tint(_itemData().value(QStringLiteral("color")).toString());
    p->setPen(Qt::NoPen);
    p->setBrush(_selected() ? Theme::accent : Theme::light);
    if (!c.isValid() && !_selected()) {
        p->setBrush(QColor(0xE4, 0xE8, 0xEC));
    }
    p->drawRoundedRect(r, Theme::radius, Theme::radius);
    if (c.isValid()) {
        QColor t = c;
        // Selected, the tint hides the accent beneath; otherwise it is a 30 percent wash over the
        // light base.
        t.setAlphaF(_selected() ? 1.0 : 0.3);
        p->setBrush(t);
        p->drawRoundedRect(r, Theme::radius, Theme::radius);
    }
    p->save();
    // The origin moves to the tab's centre (29, 80) before the quarter turn, so the text box is
    // laid out along the height: 144 long from -72, 58 across, read from bottom to top.
    p->translate(W / 2, H / 2);
    p->rotate(-90);
    p->setPen(textColor());
    p->setFont(Theme::font(Theme::fontSmall + 1, _selected()));
    const QString title = _itemData().value(QStringLiteral("title")).toString();
    p->drawText(QRectF(-H / 2 + 8, -W / 2, H - 16, W), Qt::AlignCenter | Qt::TextWordWrap, title);
    p->restore();
}
