/*
 * Supplies the parts an option dialog is assembled from and places them by one set of measures
 * taken from the panel size and the theme padding. The inner area starts one and a half paddings
 * from each side, and its two halves leave one padding between them. Text fields and buttons take
 * their sizes from these measures when they are made.
 */
#include "options/OptionDialog.h"

#include "core/LangPack.h"
#include "shell/PreventTouchOverlay.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

OptionDialog::OptionDialog(const QString& name, const QSizeF& panelSize, QGraphicsItem* parent)
    : ModalDialog(name, panelSize, parent)
{
}

DisplayObject* OptionDialog::slide(const QString& name)
{
    auto* s = new DisplayObject(panel());
    s->setName(name);
    s->setVisible(false);
    return s;
}

TextField* OptionDialog::label(DisplayObject* parent, const QString& name, qreal size, bool bold,
                               qreal y, const QColor& colour) const
{
    auto* t = new TextField(parent);
    t->setName(name);
    t->setFontSize(size);
    t->setBold(bold);
    t->setColor(colour);
    t->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The box leaves one padding at each side, so it is wider than innerWidth(); centred text
    // still has the same middle.
    t->setBox(panelSize().width() - 2 * Theme::padding, size + 12);
    t->setPos(Theme::padding, y);
    t->setMouseEnabled(false);
    return t;
}

TextField* OptionDialog::label(DisplayObject* parent, const QString& name, qreal size, bool bold,
                               qreal y) const
{
    return label(parent, name, size, bold, y, Theme::textOnDark);
}

TextField* OptionDialog::message(DisplayObject* parent, const QString& name, qreal y) const
{
    auto* t = new TextField(parent);
    t->setName(name);
    t->setFontSize(Theme::fontBody);
    t->setWordWrap(true);
    // The height does not follow `y`: the box ends exactly at the top of the button row when `y`
    // is 90.
    t->setBox(innerWidth(), buttonsY() - 90);
    t->setPos(leftX(), y);
    t->setMouseEnabled(false);
    return t;
}

CustomButton* OptionDialog::button(const QString& name, qreal x, qreal width,
                                   CustomButton::Look look, DisplayObject* parent) const
{
    auto* b = new CustomButton(name, QSizeF(width, Theme::touchTarget), look, true, 4, parent);
    b->setPos(x, buttonsY());
    return b;
}

qreal OptionDialog::innerWidth() const
{
    return panelSize().width() - 3 * Theme::padding;
}

qreal OptionDialog::halfWidth() const
{
    // With a panel 600 wide and a padding of 16, for example, the inner width is 552 and a half is
    // 268. The left half then runs from 24 to 292 and the right one from 308 to 576, which is 24
    // short of the edge.
    return (innerWidth() - Theme::padding) / 2;
}

qreal OptionDialog::leftX() const
{
    return Theme::padding * 1.5;
}

qreal OptionDialog::rightX() const
{
    return Theme::padding * 2.5 + halfWidth();
}

qreal OptionDialog::buttonsY() const
{
    return panelSize().height() - Theme::padding * 1.5 - Theme::touchTarget;
}

void OptionDialog::block(bool on)
{
    PreventTouchOverlay::block(on);
}

void OptionDialog::present()
{
    // Done on both paths, so a dialog that is merely raised does not stay behind the touch
    // blocker.
    block(false);
    if (_dialogOpened()) {
        bringToFront();
    } else {
        openDialog(true);
    }
}

QString OptionDialog::langText(const char* key)
{
    return LangPack::tr(QString::fromLatin1(key));
}

QString OptionDialog::buttonText(const char* key)
{
    return LangPack::escapeMarkup(langText(key));
}
