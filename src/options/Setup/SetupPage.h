#pragma once

#include "ui/DisplayObject.h"

#include <QHash>
#include <QList>
#include <QPair>

#include <initializer_list>

class SetupOptions;
class TextField;

// One tab's page of the setup screen. It holds its values while it is shown, fills them from
// the store at every showing and writes them only on Save. The Save, Cancel and Test buttons
// belong to the screen, which places them under the page and applies the Save and Test rule;
// the page reports its changes to the screen.
class SetupPage : public DisplayObject
{
    Q_OBJECT
public:
    SetupPage(const QString& name, SetupOptions* screen);

    // Sets the texts, loads the held values and shows the page; Save is disabled after it.
    virtual void fill() = 0;
    // Places the page's controls from `y` down and leaves `y` under the last one.
    virtual void layOutPage(qreal& y) = 0;
    // Stores the held values when Save is enabled and they pass the page's conditions.
    virtual void save() = 0;
    // Whether Test belongs on the page while it shows the stored values.
    virtual bool testOffered() const { return false; }
    virtual void test() {}

    SetupOptions* screen() const { return m_screen; }
    static TextField* label(QGraphicsItem* parent, const QString& name, bool bold = false);
    // Where the controls beside `labels` start: the widest label's text and a gap, at least
    // kLabelWidth, so that a longer language's label never runs into its control.
    static qreal labelColumn(std::initializer_list<const TextField*> labels);

    static constexpr qreal kInputWidth = 200;
    static constexpr qreal kButtonWidth = 180;
    static constexpr qreal kLabelWidth = 160;
    static constexpr qreal kLeft = 24;

protected:
    using Defaults = QList<QPair<QString, QString>>;

    static QString lang(const char* key);
    static QString esc(const QString& text);
    static QString flag(bool on);
    // The stored values of `defaults`' keys, a missing or empty one as its default.
    static QHash<QString, QString> heldFromStore(const Defaults& defaults);
    // Writes the held values of `defaults`' keys in their order.
    static void storeHeld(const Defaults& defaults, const QHash<QString, QString>& held);

private:
    SetupOptions* m_screen;
};
