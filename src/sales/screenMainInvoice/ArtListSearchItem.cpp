/*
 * Draws a search hit as a full-width row with codes above the title and the price at the right
 * edge. The text methods prepare the strings from the record, and paint() only places them, so
 * what is shown can be read without painting. A tap hands on the whole record.
 */
#include "sales/screenMainInvoice/ArtListSearchItem.h"

#include "core/FormatHelper.h"
#include "sales/screenMainInvoice/ArtData.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QTextDocumentFragment>

// The width goes to the base class as well as into m_width, so the item's size and its drawing
// agree.
ArtListSearchItem::ArtListSearchItem(int index, const QVariantMap& record, qreal width)
    : ScrollListItem(index, record, width, H, 2), m_width(width)
{
}

QVariantMap ArtListSearchItem::tapEventParams() const
{
    return {{QStringLiteral("art_data"), _itemData()}};
}

QString ArtListSearchItem::barCodeText() const
{
    const QString s = _itemData().value(QStringLiteral("bar_code")).toString();
    // A slash stands in for a missing bar code, so the line of codes keeps both its places.
    return s.isEmpty() ? QStringLiteral("/") : s;
}

QString ArtListSearchItem::codeText() const
{
    const QString s = _itemData().value(QStringLiteral("code")).toString();
    return s.isEmpty() ? QStringLiteral("/") : s;
}

QString ArtListSearchItem::titleText() const
{
    return QTextDocumentFragment::fromHtml(_itemData().value(QStringLiteral("title")).toString())
        .toPlainText();
}

QString ArtListSearchItem::priceText() const
{
    return FormatHelper::_formatPrice(_itemData().value(QStringLiteral("price")),
                                      ArtData::precision());
}

void ArtListSearchItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF r(0, 0, m_width, H);
    p->fillRect(r, currentFrame() == 2 ? Theme::panelPressed : Theme::panel);
    p->fillRect(QRectF(0, H - 1, m_width, 1), Theme::border);
    const qreal pad = Theme::padding;
    p->setPen(Theme::textMuted);
    p->setFont(Theme::font(Theme::fontSmall - 1));
    p->drawText(QRectF(pad, 6, m_width * 0.6, 20), Qt::AlignLeft | Qt::AlignVCenter,
                codeText() + QStringLiteral("  ·  ") + barCodeText());
    p->setPen(Theme::textOnDark);
    p->setFont(Theme::font(Theme::fontBody - 1));
    // The title stops at m_width - pad - 110, just where the price column starts. It is cut with
    // an ellipsis to that same width, measured in the font set above, so setFont() has to come
    // first.
    p->drawText(QRectF(pad, 26, m_width - 2 * pad - 110, 36), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(titleText(), Qt::ElideRight,
                                            static_cast<int>(m_width - 2 * pad - 110)));
    p->setFont(Theme::font(Theme::fontBody, true));
    // Spans the full row height, which centres the price beside both text lines.
    p->drawText(QRectF(m_width - pad - 110, 0, 110, H), Qt::AlignRight | Qt::AlignVCenter,
                priceText());
}
