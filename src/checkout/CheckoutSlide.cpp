/*
 * Builds a panel out of child items and paints only its background. The constructor creates the
 * title and the word-wrapped text; further texts and buttons are added as children, so they move
 * and go with the slide. Its size is fixed at construction and is the basis for all placing.
 */
#include "checkout/CheckoutSlide.h"

#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QPainter>

CheckoutSlide::CheckoutSlide(const QString& name, const QSizeF& size, QGraphicsItem* parent)
    : DisplayObject(parent), m_size(size)
{
    setName(name);
    m_title = addText(QStringLiteral("title_txt"), QPointF(Theme::padding, Theme::padding),
                      size.width() - 2 * Theme::padding, Theme::fontTitle, true);
    m_text = addText(QStringLiteral("text_txt"), QPointF(Theme::padding, 64),
                     size.width() - 2 * Theme::padding, Theme::fontBody);
    m_text->setWordWrap(true);
}

TextField* CheckoutSlide::addText(const QString& name, const QPointF& pos, qreal width, qreal size,
                                  bool bold)
{
    auto* t = new TextField(this);
    t->setName(name);
    t->setFontSize(size);
    t->setBold(bold);
    t->setBoxWidth(width);
    t->setColor(Theme::textOnDark);
    t->setPos(pos);
    return t;
}

// Places count leftwards from the right padding: place 1 sits 190 plus one spacing left of place
// 0. Use each role once, since a repeated role replaces the entry that button() finds.
CustomButton* CheckoutSlide::addButton(const QString& role, int place, CustomButton::Look look)
{
    auto* b = new CustomButton(QStringLiteral("btn_") + role, QSizeF(kButtonWidth, kButtonHeight),
                               look, true, 4, this);
    b->setPos(m_size.width() - Theme::padding - (place + 1) * kButtonWidth - place * Theme::spacing,
              m_size.height() - Theme::padding - kButtonHeight);
    m_buttons.insert(role, b);
    return b;
}

QRectF CheckoutSlide::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_size);
}

void CheckoutSlide::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(Theme::border, Theme::borderWidth));
    p->setBrush(Theme::panel);
    // The half-unit inset keeps the outer half of a border one unit wide inside boundingRect; a
    // wider border would need more.
    p->drawRoundedRect(boundingRect().adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
}
