/*
 * Shows a title, a text and either one closing button, a retry and ignore pair, or no button. The
 * controls are built once, and _show() refills them, picks the buttons and opens the dialog, or
 * swaps the content in place if it is already up. Opening and closing are announced as events at
 * the start of the fade, not at its end. Choosing retry only sends an event and leaves the dialog
 * open, so the owner has to close it or show it again.
 */
#include "shell/MsgDialog.h"

#include "shell/CustomButton.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {
constexpr qreal kPanelW = 560;
constexpr qreal kPanelH = 320;
constexpr qreal kButtonW = 200;
} // namespace

MsgDialog::MsgDialog(QGraphicsItem* parent)
    : ModalDialog(QStringLiteral("msg_dialog_mc"), QSizeF(kPanelW, kPanelH), parent)
{
    DisplayObject* p = panel();
    m_title = new TextField(p);
    m_title->setName(QStringLiteral("title_mc"));
    m_title->setFontSize(Theme::fontTitle);
    m_title->setBold(true);
    m_title->setWordWrap(true);
    // The margin is twice the padding on each side, so the width loses four paddings.
    m_title->setBox(kPanelW - 2 * Theme::padding * 2, 0);
    m_title->setPos(Theme::padding * 2, Theme::padding * 2);
    m_text = new TextField(p);
    m_text->setName(QStringLiteral("text_mc"));
    m_text->setFontSize(Theme::fontBody);
    m_text->setColor(Theme::textMuted);
    m_text->setWordWrap(true);
    m_text->setBox(kPanelW - 2 * Theme::padding * 2, 150);
    m_text->setPos(Theme::padding * 2, Theme::padding * 2 + 44);

    const QSizeF size(kButtonW, Theme::touchTarget);
    m_close = new CustomButton(QStringLiteral("close_button_mc"), size, CustomButton::Look::Primary,
                               true, 4, p);
    m_retry = new CustomButton(QStringLiteral("retry_button_mc"), size, CustomButton::Look::Primary,
                               true, 4, p);
    m_ignore = new CustomButton(QStringLiteral("ignore_button_mc"), size,
                                CustomButton::Look::Neutral, true, 4, p);
    // Keeps the buttons hidden until _show() names a layout.
    placeButtons(LAYOUT_NONE);
}

MsgDialog::~MsgDialog() = default;

// The close button sits in the middle at x = 180, and the pair lies on either side of the centre
// line at 280, so retry starts at 80 less the spacing. The positions overlap, which is harmless
// because the two groups belong to different layouts. A layout that matches neither shows no
// button.
void MsgDialog::placeButtons(const QString& layout)
{
    const qreal y = kPanelH - Theme::padding * 2 - Theme::touchTarget;
    const qreal mid = kPanelW / 2;
    m_close->setPos(mid - kButtonW / 2, y);
    m_retry->setPos(mid - Theme::spacing - kButtonW, y);
    m_ignore->setPos(mid + Theme::spacing, y);
    m_close->setVisible(layout == LAYOUT_CLOSE);
    m_retry->setVisible(layout == LAYOUT_RETRY_IGNORE);
    m_ignore->setVisible(layout == LAYOUT_RETRY_IGNORE);
}

void MsgDialog::_show(const QString& title, const QString& text, const QString& layout)
{
    m_title->setHtmlText(title);
    m_text->setHtmlText(text);
    // A title that wraps pushes the text down rather than running into it.
    m_text->setY(m_title->y() + std::max<qreal>(44, m_title->textHeight() + Theme::spacing));
    // The dialog's own captions, the same in every language.
    m_close->_changeText(QStringLiteral("Zapri"));
    m_retry->_changeText(QStringLiteral("Ponovno"));
    m_ignore->_changeText(QStringLiteral("Prezri"));
    placeButtons(layout);

    // The buttons live as long as the dialog, so the handlers of an earlier _show() are dropped
    // first; otherwise one click could be reported several times.
    m_close->removeAllListeners(this);
    m_retry->removeAllListeners(this);
    m_ignore->removeAllListeners(this);
    m_close->onClick(this, [this] { _hide(); });
    m_retry->onClick(this, [this] { dispatchEvent(DIALOG_RETRY); });
    // Listeners hear of the choice before DIALOG_CLOSED, which _hide() sends.
    m_ignore->onClick(this, [this] {
        dispatchEvent(DIALOG_IGNORE);
        _hide();
    });

    if (_dialogOpened()) {
        // Shown again while open, or while fading out after a close: the new content at once.
        const bool wasClosing = isClosing();
        // Stops a running fade-out and clears the closing flag, which is why that flag is read
        // beforehand.
        openDialog(false);
        if (wasClosing) {
            // Its close was announced, so its opening is too.
            dispatchEvent(DIALOG_OPENED);
        }
        return;
    }
    openDialog(true);
    dispatchEvent(DIALOG_OPENED);
}

// Announces a close just once. A second call during the fade-out is ignored unless it is
// immediate; an immediate one cuts the fade short without sending DIALOG_CLOSED again.
void MsgDialog::_hide(bool immediate)
{
    if (!_dialogOpened() || (isClosing() && !immediate)) {
        return;
    }
    if (!isClosing()) {
        dispatchEvent(DIALOG_CLOSED);
    }
    // The base class's _hide() would clear the open flag now. Here it must stay set until the fade
    // ends, because _show() uses it to recognise a dialog that is still fading out.
    closeDialog(immediate);
}
