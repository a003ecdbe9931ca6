#pragma once

#include "shell/CustomButton.h"
#include "shell/ModalDialog.h"

#include <QColor>

class TextField;

// What the dialogs of the option screens share: slides on the panel, centred labels across the
// panel, one row of buttons along its bottom edge (left and right halves or the full inner
// width), the touch blocker and the opening that releases it.
class OptionDialog : public ModalDialog
{
    Q_OBJECT
public:
    OptionDialog(const QString& name, const QSizeF& panelSize, QGraphicsItem* parent = nullptr);

protected:
    // A hidden slide on the panel.
    DisplayObject* slide(const QString& name);
    // A centred, untouchable line of text across the panel at `y`.
    TextField* label(DisplayObject* parent, const QString& name, qreal size, bool bold, qreal y,
                     const QColor& colour) const;
    TextField* label(DisplayObject* parent, const QString& name, qreal size, bool bold,
                     qreal y) const;
    // A wrapping, untouchable text over the inner width, from `y` down to the buttons.
    TextField* message(DisplayObject* parent, const QString& name, qreal y) const;
    // A button of the bottom row starting at `x`.
    CustomButton* button(const QString& name, qreal x, qreal width, CustomButton::Look look,
                         DisplayObject* parent) const;

    qreal innerWidth() const;
    qreal halfWidth() const;
    qreal leftX() const;
    qreal rightX() const;
    qreal buttonsY() const;

    static void block(bool on);
    // Releases touches, then opens the dialog or, open already, raises it.
    void present();

    static QString langText(const char* key);
    // A language text as a button label (markup escaped).
    static QString buttonText(const char* key);
};
