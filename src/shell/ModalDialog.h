#pragma once

#include "ui/DisplayObject.h"
#include "ui/Tween.h"

#include <QPointer>
#include <QSizeF>

class RectShape;
class Stage;

// The convention every modal dialog follows: a veil over the whole stage (`bg_mc`) that takes
// every tap outside the panel and does nothing with it, and a panel (`panel_mc`) centred on
// the stage at the size noted at construction. `_show` (arguments by dialog) lays out, raises
// the dialog above its host's other children and fades it in over 0.5 s with a strong ease-out;
// `_hide` fades it out (or hides it at once). Results go out as "dialogAction" {type, data} or
// as the dialog's own events.
class ModalDialog : public DisplayObject
{
    Q_OBJECT
public:
    static inline const QString DIALOG_ACTION = QStringLiteral("dialogAction");
    static inline const QString DIALOG_OPENED = QStringLiteral("dialogOpened");
    static inline const QString DIALOG_CLOSED = QStringLiteral("dialogClosed");
    static constexpr qreal kFadeSeconds = 0.5;

    ModalDialog(const QString& name, const QSizeF& panelSize, QGraphicsItem* parent = nullptr);
    ~ModalDialog() override;

    bool _dialogOpened() const { return m_opened; }
    virtual void _hide(bool immediate = false);

    DisplayObject* panel() const;
    QSizeF panelSize() const { return m_panelSize; }

protected:
    // Lays out, raises, makes visible and fades in from 0 (from where a fade-out left it);
    // sets the open flag. With `fade` false it shows at full opacity at once.
    void openDialog(bool fade = true);
    // Fades out (or hides at once), then becomes invisible and calls hidden().
    void closeDialog(bool immediate);
    virtual void layOut();
    // Called once the dialog is invisible after a close; clears the open flag by default.
    virtual void hidden();
    void setOpenFlag(bool opened) { m_opened = opened; }
    bool isClosing() const { return m_closing; }
    void dispatchAction(const QString& type, const QVariant& data = {});

private:
    RectShape* m_bg = nullptr;
    RectShape* m_panel = nullptr;
    QSizeF m_panelSize;
    QPointer<Stage> m_stage;
    Tween::Ptr m_fade;
    bool m_opened = false;
    bool m_closing = false;
};
