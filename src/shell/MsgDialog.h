#pragma once

#include "shell/ModalDialog.h"

class CustomButton;
class TextField;

// A generic message dialog: a title, a text (both simple markup) and the buttons of a layout:
// "close" (one button that closes it), "retry_ignore" (retry, which reports "dialogRetry" and
// stays open; ignore, which reports "dialogIgnore" and closes) or "none". A _show while it is
// open replaces its content at full opacity, without a second "dialogOpened".
class MsgDialog : public ModalDialog
{
    Q_OBJECT
public:
    static inline const QString DIALOG_RETRY = QStringLiteral("dialogRetry");
    static inline const QString DIALOG_IGNORE = QStringLiteral("dialogIgnore");
    static inline const QString LAYOUT_CLOSE = QStringLiteral("close");
    static inline const QString LAYOUT_RETRY_IGNORE = QStringLiteral("retry_ignore");
    static inline const QString LAYOUT_NONE = QStringLiteral("none");

    explicit MsgDialog(QGraphicsItem* parent = nullptr);
    ~MsgDialog() override;

    void _show(const QString& title, const QString& text, const QString& layout = LAYOUT_NONE);
    // Reports "dialogClosed" at once, then fades out; the open flag stays set until hidden.
    void _hide(bool immediate = false) override;

    CustomButton* closeButton() const { return m_close; }
    CustomButton* retryButton() const { return m_retry; }
    CustomButton* ignoreButton() const { return m_ignore; }
    TextField* titleField() const { return m_title; }
    TextField* textField() const { return m_text; }

private:
    void placeButtons(const QString& layout);

    TextField* m_title = nullptr;
    TextField* m_text = nullptr;
    CustomButton* m_close = nullptr;
    CustomButton* m_retry = nullptr;
    CustomButton* m_ignore = nullptr;
};
