#include "sales/screenMainInvoice/NoteDialog.h"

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

NoteDialog::NoteDialog(QGraphicsItem* parent)
    : ModalDialog(QStringLiteral("note_dialog_mc"), QSizeF(kPanelW, kPanelH), parent)
{
    DisplayObject* p = panel();
    const qreal inner = kPanelW - 4 * Theme::padding;
    m_title = new TextField(p);
    m_title->setFontSize(Theme::fontTitle);
    m_title->setBold(true);
    m_title->setPos(2 * Theme::padding, 2 * Theme::padding);
    m_article = new TextField(p);
    m_article->setName(QStringLiteral("article_mc"));
    m_article->setFontSize(Theme::fontBody);
    m_article->setColor(Theme::textMuted);
    m_article->setWordWrap(true);
    m_article->setBox(inner, 0);
    m_article->setPos(2 * Theme::padding, 2 * Theme::padding + 40);
    m_input = new CustomLoginInput(QStringLiteral("note_input_mc"), inner,
                                   QPointF(2 * Theme::padding, 130), p);
    const QSizeF size(kButtonW, Theme::touchTarget);
    const qreal y = kPanelH - 2 * Theme::padding - Theme::touchTarget;
    m_cancel = new CustomButton(QStringLiteral("cancel_button_mc"), size,
                                CustomButton::Look::Neutral, true, 4, p);
    m_cancel->setPos(kPanelW / 2 - Theme::spacing - kButtonW, y);
    m_ok = new CustomButton(QStringLiteral("ok_button_mc"), size, CustomButton::Look::Primary, true,
                            4, p);
    m_ok->setPos(kPanelW / 2 + Theme::spacing, y);
    m_ok->onClick(this, [this] {
        dispatchEvent(NOTE_CHANGED, {{QStringLiteral("note"), m_input->_getInputValue()}});
        _hide();
    });
    m_cancel->onClick(this, [this] { _hide(); });
    setVisible(false);
}

NoteDialog::~NoteDialog() = default;

void NoteDialog::_show(const QString& title, const QString& note)
{
    m_title->setText(LangPack::tr(QStringLiteral("note_dialog_title")));
    m_article->setHtmlText(title);
    m_input->_changeOverlayText(LangPack::tr(QStringLiteral("note_dialog_note")));
    m_input->_setInputValue(note);
    m_ok->_changeText(LangPack::tr(QStringLiteral("note_dialog_button_ok")));
    m_cancel->_changeText(LangPack::tr(QStringLiteral("note_dialog_button_cancel")));
    openDialog();
    dispatchEvent(DIALOG_OPENED);
}

void NoteDialog::_hide(bool immediate)
{
    const bool wasOpen = _dialogOpened();
    ModalDialog::_hide(immediate);
    if (wasOpen) {
        dispatchEvent(DIALOG_CLOSED);
    }
}
