/*
 * Builds a modal panel with a title, an article, an input and two buttons once, hidden, and
 * refills it at each opening. A subclass calls open() with its text keys and implements
 * accepted(), which the OK button runs. OK does not close the dialog by itself, so accepted() has
 * to call _hide() where that is wanted; Cancel calls it directly.
 */
#include "sales/screenMainInvoice/TextLineDialog.h"

#include "core/LangPack.h"
#include "shell/CustomButton.h"
#include "shell/CustomLoginInput.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {
constexpr qreal kPanelW = 520;
constexpr qreal kPanelH = 300;
constexpr qreal kButtonW = 200;
} // namespace

TextLineDialog::TextLineDialog(const QString& name, const QString& inputName, QGraphicsItem* parent)
    : ModalDialog(name, QSizeF(kPanelW, kPanelH), parent)
{
    DisplayObject* p = panel();
    m_title = new TextField(p);
    m_title->setFontSize(Theme::fontTitle);
    m_title->setBold(true);
    m_title->setPos(2 * Theme::padding, 2 * Theme::padding);
    m_article = new TextField(p);
    m_article->setFontSize(Theme::fontBody);
    m_article->setColor(Theme::textMuted);
    m_article->setPos(2 * Theme::padding, 2 * Theme::padding + 40);
    m_input = new CustomLoginInput(inputName, kPanelW - 4 * Theme::padding,
                                   QPointF(2 * Theme::padding, 130), p);
    const QSizeF size(kButtonW, Theme::touchTarget);
    const qreal y = kPanelH - 2 * Theme::padding - Theme::touchTarget;
    m_cancel = new CustomButton(QStringLiteral("cancel_button_mc"), size,
                                CustomButton::Look::Neutral, true, 4, p);
    // The buttons sit either side of the panel's middle, 260: Cancel ends one spacing before it
    // and OK starts one spacing after it, which leaves two spacings between them.
    m_cancel->setPos(kPanelW / 2 - Theme::spacing - kButtonW, y);
    m_ok = new CustomButton(QStringLiteral("ok_button_mc"), size, CustomButton::Look::Primary, true,
                            4, p);
    m_ok->setPos(kPanelW / 2 + Theme::spacing, y);
    m_ok->onClick(this, [this] { accepted(); });
    m_cancel->onClick(this, [this] { _hide(); });
    setVisible(false);
}

TextLineDialog::~TextLineDialog() = default;

// The texts are looked up at each call, so one dialog can be opened with different `keys`.
// `article` is set as HTML, so markup in it is interpreted.
void TextLineDialog::open(const QString& keys, const QString& inputKey, const QString& article,
                          const QString& value)
{
    m_title->setText(LangPack::tr(keys + QStringLiteral("_title")));
    m_article->setHtmlText(article);
    m_input->_changeOverlayText(LangPack::tr(keys + QLatin1Char('_') + inputKey));
    m_input->_setInputValue(value);
    m_ok->_changeText(LangPack::tr(keys + QStringLiteral("_button_ok")));
    m_cancel->_changeText(LangPack::tr(keys + QStringLiteral("_button_cancel")));
    openDialog();
    dispatchEvent(DIALOG_OPENED);
}

void TextLineDialog::_hide(bool immediate)
{
    // Read before the base class hides the dialog, as the state may have changed afterwards.
    // Hiding a dialog that is not open sends no event.
    const bool wasOpen = _dialogOpened();
    ModalDialog::_hide(immediate);
    if (wasOpen) {
        dispatchEvent(DIALOG_CLOSED);
    }
}
