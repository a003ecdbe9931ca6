/*
 * Draws a picker row as a filled band with a line along its bottom edge, under a title that is set
 * once at construction.
 */
#include "options/Setup/PickerListItem.h"

#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QPainter>

PickerListItem::PickerListItem(const QString& name, int index, const QVariantMap& record,
                               qreal width, const QString& title)
    : ScrollListItem(index, record, width, kHeight, 2)
{
    setName(name);
    m_title = new TextField(this);
    m_title->setName(QStringLiteral("title_txt"));
    m_title->setFontSize(Theme::fontBody);
    m_title->setColor(Theme::textOnDark);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_title->setBox(width - 2 * Theme::padding, kHeight);
    m_title->setPos(Theme::padding, 0);
    // Leaves a tap on the text to the row.
    m_title->setMouseEnabled(false);
    m_title->setText(title);
}

void PickerListItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    // Frame 2 is the pressed look; any other frame gets the raised colour.
    p->fillRect(QRectF(0, 0, _w(), _h()),
                currentFrame() == 2 ? Theme::panelPressed : Theme::panelRaised);
    // Painted second and inside the row's height, so the background does not cover it and rows
    // need no gap.
    p->fillRect(QRectF(0, _h() - Theme::borderWidth, _w(), Theme::borderWidth), Theme::border);
}
