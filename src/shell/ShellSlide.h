#pragma once

#include "ui/DisplayObject.h"

#include <QVariantMap>

// A slide of the main screen (the PIN login, the sales screen, the open-orders screen, the
// options-menu layer): `_show(params)` makes it visible and starts it afresh from `params`,
// `_hide()` makes it invisible and keeps its state. The base class is also the empty slide
// that stands in for one whose screen is not part of the build.
class ShellSlide : public DisplayObject
{
    Q_OBJECT
public:
    explicit ShellSlide(QGraphicsItem* parent = nullptr) : DisplayObject(parent)
    {
        setVisible(false);
    }

    virtual void _show(const QVariantMap& params = {})
    {
        Q_UNUSED(params);
        setVisible(true);
    }
    virtual void _hide() { setVisible(false); }
    // Called by the main screen's release.
    virtual void _clearMemory() {}
    // True while a dialog of the slide is open; a transfer never replaces a slide under one.
    virtual bool hasOpenDialog() const { return false; }
    // Whether a transferred document may replace what the slide holds; the sales slide checks
    // the document's form.
    virtual bool acceptsTransfer(const QVariantMap& document) const
    {
        Q_UNUSED(document);
        return true;
    }
};
