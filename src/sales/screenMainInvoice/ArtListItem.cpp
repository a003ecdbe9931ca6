/*
 * Draws an article as a tile with a tinted face, a title, a price and optionally a picture. The
 * constructor decides once whether there is a picture, and imageRect() and titleRect() lay the
 * tile out from that. The colours are worked out from the record's colour and the current frame at
 * each paint, so a press needs no state of its own here. A tap hands on the whole record.
 */
#include "sales/screenMainInvoice/ArtListItem.h"

#include "core/FormatHelper.h"
#include "sales/screenMainInvoice/ArtData.h"
#include "sales/screenMainInvoice/ArticlePicture.h"
#include "sales/screenMainInvoice/CatalogueLook.h"
#include "ui/TextMarkup.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTextDocumentFragment>

namespace {

// The tile's face inside its 3-unit margin.
const QRectF kFace = QRectF(0, 0, ArtListItem::W, ArtListItem::H).adjusted(3, 3, -3, -3);
constexpr qreal kImageInset = 4;

} // namespace

ArtListItem::ArtListItem(int index, const QVariantMap& record)
    : ScrollListItem(index, record, W, H, 2)
{
    if (!record.value(QStringLiteral("image")).toString().isEmpty()) {
        // The upper bound is exclusive, hence the + 1. Picking here rather than in paint() keeps
        // the picture the same across repaints.
        m_picture = QRandomGenerator::global()->bounded(1, ArticlePicture::kCount + 1);
    }
}

QRectF ArtListItem::imageRect() const
{
    if (!hasImage()) {
        return {};
    }
    // The face is 204 x 62, so the picture is a square of 62 - 2 * 4 = 54 at (7, 7).
    const qreal side = kFace.height() - 2 * kImageInset;
    return QRectF(kFace.left() + kImageInset, kFace.top() + kImageInset, side, side);
}

QRectF ArtListItem::titleRect() const
{
    // With a picture the title starts at 61 + 8 = 69 and is 128 wide; without one it starts at 13
    // and is 184 wide. The 22 units taken off the height keep the bottom strip free for the price.
    const qreal left = hasImage() ? imageRect().right() + 8 : kFace.left() + 10;
    return QRectF(left, kFace.top() + 4, kFace.right() - 10 - left, kFace.height() - 4 - 22);
}

QString ArtListItem::titleText() const
{
    // Titles may hold markup or entities: "A &amp; B" is shown as "A & B".
    return QTextDocumentFragment::fromHtml(_itemData().value(QStringLiteral("title")).toString())
        .toPlainText();
}

QVariantMap ArtListItem::tapEventParams() const
{
    return {{QStringLiteral("art_data"), _itemData()}};
}

QColor ArtListItem::textColor() const
{
    const QColor c = CatalogueLook::tint(_itemData().value(QStringLiteral("color")).toString());
    // No usable colour means a light face, as in backgroundColor(); the two tests must agree or
    // the text could lose its contrast.
    if (!c.isValid()) {
        return Theme::textOnLight;
    }
    return CatalogueLook::wantsDarkText(c) ? QColor(0x66, 0x66, 0x66) : QColor(Qt::white);
}

QColor ArtListItem::backgroundColor() const
{
    const bool pressed = currentFrame() == 2;
    QColor c = CatalogueLook::tint(_itemData().value(QStringLiteral("color")).toString());
    if (!c.isValid()) {
        return pressed ? QColor(0xD3, 0xEB, 0xF6) : QColor(Qt::white);
    }
    c.setAlphaF(pressed ? 0.7 : 0.8);
    return c;
}

void ArtListItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF r = kFace;
    p->setPen(Qt::NoPen);
    // Laid under the tint, which is translucent, so that it blends with this colour and not with
    // whatever lies behind the tile.
    p->setBrush(Theme::background);
    p->drawRoundedRect(r, Theme::radius, Theme::radius);
    p->setBrush(backgroundColor());
    p->drawRoundedRect(r, Theme::radius, Theme::radius);
    if (hasImage()) {
        ArticlePicture::draw(p, imageRect(), m_picture);
    }
    p->setPen(textColor());
    p->setFont(Theme::font(Theme::fontSmall + 1, true));
    p->drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, titleText());
    p->setFont(Theme::font(Theme::fontSmall - 1));
    QColor muted = textColor();
    muted.setAlphaF(0.75);
    p->setPen(muted);
    p->drawText(r.adjusted(10, 0, -10, -5), Qt::AlignRight | Qt::AlignBottom,
                FormatHelper::_formatPrice(_itemData().value(QStringLiteral("price")),
                                           ArtData::precision()));
}
