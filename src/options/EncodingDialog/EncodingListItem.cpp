#include "options/EncodingDialog/EncodingListItem.h"

#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QPainter>

EncodingListItem::EncodingListItem(int index, const QVariantMap& record, qreal width)
    : ScrollListItem(index, record, width, kHeight, 2)
{
    setName(QStringLiteral("encoding_item_%1").arg(index));
    m_title = new TextField(this);
    m_title->setName(QStringLiteral("title_txt"));
    m_title->setFontSize(Theme::fontBody);
    m_title->setColor(Theme::textOnDark);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_title->setBox(width - 2 * Theme::padding, kHeight);
    m_title->setPos(Theme::padding, 0);
    m_title->setMouseEnabled(false);
    m_title->setText(EncodingOption::fromRecord(record).shownTitle());
}

void EncodingListItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    p->fillRect(QRectF(0, 0, _w(), _h()),
                currentFrame() == 2 ? Theme::panelPressed : Theme::panelRaised);
    p->fillRect(QRectF(0, _h() - Theme::borderWidth, _w(), Theme::borderWidth), Theme::border);
}
