#include "sales/screenMainInvoice/LotNumberDialog.h"

#include "core/LangPack.h"
#include "shell/CustomButton.h"
#include "shell/CustomLoginInput.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {
constexpr qreal kPanelW = 520;
constexpr qreal kPanelH = 300;
constexpr qreal kButtonW = 200;

// The whole number the leading digits of a text give, or -1 when they give none.
int leadingNumber(const QString& text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isDigit()) {
        ++i;
    }
    return i == 0 ? -1 : text.left(i).toInt();
}
} // namespace

LotNumberDialog::LotNumberDialog(QGraphicsItem* parent)
    : ModalDialog(QStringLiteral("lot_number_dialog_mc"), QSizeF(kPanelW, kPanelH), parent)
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
    m_input = new CustomLoginInput(QStringLiteral("lot_input_mc"), kPanelW - 4 * Theme::padding,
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
        const QString text = m_input->_getInputValue();
        if (!valid(text)) {
            m_input->_showError();
            return;
        }
        dispatchEvent(LOT_NUMBER_CHANGED, {{QStringLiteral("lot_number"), text}});
        _hide();
    });
    m_cancel->onClick(this, [this] { _hide(); });
    setVisible(false);
}

LotNumberDialog::~LotNumberDialog() = default;

bool LotNumberDialog::valid(const QString& text)
{
    if (text.size() != 6) {
        return false;
    }
    bool isNumber = false;
    text.toDouble(&isNumber);
    if (!isNumber) {
        return false;
    }
    const int day = leadingNumber(text.mid(0, 2));
    const int month = leadingNumber(text.mid(2, 2));
    return day >= 1 && day <= 31 && month >= 1 && month <= 12;
}

void LotNumberDialog::_show(const QString& title, const QString& lotNumber)
{
    m_title->setText(LangPack::tr(QStringLiteral("lot_number_dialog_title")));
    m_article->setHtmlText(title);
    m_input->_changeOverlayText(LangPack::tr(QStringLiteral("lot_number_dialog_number")));
    m_input->_setInputValue(lotNumber);
    m_ok->_changeText(LangPack::tr(QStringLiteral("lot_number_dialog_button_ok")));
    m_cancel->_changeText(LangPack::tr(QStringLiteral("lot_number_dialog_button_cancel")));
    openDialog();
    dispatchEvent(DIALOG_OPENED);
}

void LotNumberDialog::_hide(bool immediate)
{
    const bool wasOpen = _dialogOpened();
    ModalDialog::_hide(immediate);
    if (wasOpen) {
        dispatchEvent(DIALOG_CLOSED);
    }
}
