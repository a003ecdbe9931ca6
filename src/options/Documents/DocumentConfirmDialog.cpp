#include "options/Documents/DocumentConfirmDialog.h"

#include "backoffice/Sync/Sync.h"
#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/InvoiceData.h"
#include "documents/InvoiceHandler.h"
#include "shell/CustomButton.h"
#include "shell/GlobalStore.h"
#include "shell/PreventTouchOverlay.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {

constexpr qreal kWidth = 520;
constexpr qreal kHeight = 360;
const QString kInfo = QStringLiteral("invoice_info");
const QString kError = QStringLiteral("confirm_error");
const QStringList kResults = {
    QStringLiteral("invoiceConfirmed"),    QStringLiteral("invoiceConfirmFailed"),
    QStringLiteral("invoiceConfirmError"), QStringLiteral("invoiceUpdateError"),
    QStringLiteral("eventSaveError"),      QStringLiteral("invoiceReady"),
    QStringLiteral("invoiceLoadError")};

PreventTouchOverlay* blocker()
{
    return GlobalStore::objectAs<PreventTouchOverlay>(GlobalStore::PREVENT_TOUCH);
}

TextField* label(DisplayObject* parent, const QString& name, qreal size, bool bold, qreal y,
                 const QColor& colour = Theme::textOnDark)
{
    auto* t = new TextField(parent);
    t->setName(name);
    t->setFontSize(size);
    t->setBold(bold);
    t->setColor(colour);
    t->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    t->setBox(kWidth - 2 * Theme::padding, size + 12);
    t->setPos(Theme::padding, y);
    t->setMouseEnabled(false);
    return t;
}

QString langText(const char* key)
{
    return LangPack::tr(QString::fromLatin1(key));
}

} // namespace

DocumentConfirmDialog::DocumentConfirmDialog(QGraphicsItem* parent)
    : ModalDialog(QStringLiteral("document_confirm_dialog_mc"), QSizeF(kWidth, kHeight), parent),
      m_handler(InvoiceHandler::create())
{
    DisplayObject* p = panel();
    m_info = new DisplayObject(p);
    m_info->setName(QStringLiteral("invoice_info_mc"));
    m_title = label(m_info, QStringLiteral("title_txt"), Theme::fontTitle, true, 20);
    m_doc = label(m_info, QStringLiteral("document_txt"), Theme::fontBody + 2, true, 84);
    m_date =
        label(m_info, QStringLiteral("date_txt"), Theme::fontBody, false, 128, Theme::textMuted);
    m_amount =
        label(m_info, QStringLiteral("amount_txt"), Theme::fontBody, false, 162, Theme::textMuted);
    const qreal inner = kWidth - 3 * Theme::padding;
    const qreal bw = (inner - Theme::padding) / 2;
    const qreal by = kHeight - Theme::padding * 1.5 - Theme::touchTarget;
    m_cancel = new CustomButton(QStringLiteral("cancel_btn"), QSizeF(bw, Theme::touchTarget),
                                CustomButton::Look::Neutral, true, 4, m_info);
    m_cancel->setPos(Theme::padding * 1.5, by);
    m_ok = new CustomButton(QStringLiteral("ok_btn"), QSizeF(bw, Theme::touchTarget),
                            CustomButton::Look::Primary, true, 4, m_info);
    m_ok->setPos(Theme::padding * 2.5 + bw, by);
    m_cancel->onClick(this, [this] {
        if (!m_confirming) {
            _hide();
        }
    });
    m_ok->onClick(this, [this] { confirm(); });

    m_error = new DisplayObject(p);
    m_error->setName(QStringLiteral("confirm_error_mc"));
    m_errorTitle = label(m_error, QStringLiteral("error_title_txt"), Theme::fontTitle, true, 20,
                         Theme::danger);
    m_errorText = new TextField(m_error);
    m_errorText->setName(QStringLiteral("error_txt"));
    m_errorText->setFontSize(Theme::fontBody);
    m_errorText->setWordWrap(true);
    m_errorText->setBox(inner, by - 90);
    m_errorText->setPos(Theme::padding * 1.5, 72);
    m_errorText->setMouseEnabled(false);
    m_back = new CustomButton(QStringLiteral("back_btn"), QSizeF(inner, Theme::touchTarget),
                              CustomButton::Look::Neutral, true, 4, m_error);
    m_back->setPos(Theme::padding * 1.5, by);
    m_back->onClick(this, [this] {
        _show(m_row, m_previous, {{QStringLiteral("restart"), false}});
    });
    m_info->setVisible(false);
    m_error->setVisible(false);
}

DocumentConfirmDialog::~DocumentConfirmDialog()
{
    m_handler->removeAllListeners(this);
    if (m_heldId) {
        InvoiceHandler::releaseConfirmation(m_heldId);
    }
}

void DocumentConfirmDialog::_show(const DocumentRow& row, const QString& askedSlide,
                                  const QVariantMap& givenParams)
{
    const QString slide = askedSlide; // Back passes m_previous, which the move overwrites
    m_row = row;
    const QVariantMap params =
        givenParams.isEmpty() ? QVariantMap{{QStringLiteral("restart"), true}} : givenParams;
    if (!m_current.isEmpty()) {
        m_previous = m_current;
    }
    m_current = slide;
    m_info->setVisible(false);
    m_error->setVisible(false);
    if (slide == kError) {
        m_errorTitle->setText(langText("print_dialog_confirm_error_title"));
        const auto esc = [&](const char* key) {
            return LangPack::escapeMarkup(params.value(QString::fromLatin1(key)).toString());
        };
        m_errorText->setHtmlText(langText("print_dialog_confirm_error") + esc("error_code") +
                                 QStringLiteral("<br>") + esc("error_msg") +
                                 QStringLiteral("<br>") + esc("error_uuid"));
        m_back->_changeText(LangPack::escapeMarkup(langText("print_dialog_button_back")));
        m_error->setVisible(true);
    } else {
        m_title->setText(langText("print_dialog_print_confirm"));
        m_doc->setText(langText("invoice_doc") + QLatin1Char(' ') + row.numberText());
        m_date->setText(langText("print_dialog_print_duplicate_date") + QLatin1Char(' ') +
                        row.dateTimeText());
        m_amount->setText(langText("print_dialog_print_duplicate_total_price") + QLatin1Char(' ') +
                          FormatHelper::_formatPrice(
                              row.total_price, static_cast<int>(Settings::integer(
                                                   SettingsKeys::number_decimal_precision, 2))));
        m_ok->_changeText(LangPack::escapeMarkup(langText("print_dialog_button_confirm")));
        m_cancel->_changeText(LangPack::escapeMarkup(langText("print_dialog_button_cancel")));
        m_info->setVisible(true);
    }
    if (auto* b = blocker()) {
        b->_deactivate();
    }
    m_confirming = false;
    if (_dialogOpened()) {
        bringToFront();
    } else {
        openDialog(true);
    }
}

void DocumentConfirmDialog::stopListening()
{
    for (const QString& type : kResults) {
        m_handler->removeEventListener(type, this);
    }
    if (m_heldId) {
        InvoiceHandler::releaseConfirmation(m_heldId);
        m_heldId = 0;
    }
}

void DocumentConfirmDialog::succeeded()
{
    stopListening();
    dispatchEvent(REFRESH_LIST);
    _hide();
}

void DocumentConfirmDialog::confirm()
{
    if (m_confirming || m_current != kInfo) {
        return;
    }
    m_confirming = true;
    if (auto* b = blocker()) {
        b->_activate();
    }
    m_ok->_changeText(LangPack::escapeMarkup(langText("print_dialog_button_confirming")));
    // The invoice synchronisation leaves a held invoice alone, so it is never sent twice.
    m_heldId = m_row.id;
    InvoiceHandler::holdConfirmation(m_heldId);
    auto failed = [this](const CustomEvent& e) {
        stopListening();
        QVariantMap params = e.params();
        params.insert(QStringLiteral("restart"), false);
        _show(m_row, kError, params);
    };
    auto backToInfo = [this](const CustomEvent&) {
        stopListening();
        _show(m_row, kInfo, {{QStringLiteral("restart"), false}});
    };
    m_handler->addEventListener(QStringLiteral("invoiceLoadError"), this, backToInfo);
    m_handler->addEventListener(
        QStringLiteral("invoiceReady"), this, [this, failed, backToInfo](const CustomEvent&) {
            m_handler->removeEventListener(QStringLiteral("invoiceReady"), this);
            const auto& data = m_handler->_getData();
            const QVariantMap head = data ? data->head : QVariantMap();
            // Confirmed meanwhile (by the synchronisation) or not fiscal: nothing to send.
            if (!Settings::isOnValue(head.value(QStringLiteral("furs"))) ||
                Settings::isOnValue(head.value(QStringLiteral("furs_confirmed")))) {
                succeeded();
                return;
            }
            m_handler->addEventListener(QStringLiteral("invoiceConfirmed"), this,
                                        [this](const CustomEvent&) {
                                            succeeded();
                                            Sync::_exec({QStringLiteral("invoices")});
                                        });
            m_handler->addEventListener(QStringLiteral("invoiceConfirmFailed"), this, failed);
            m_handler->addEventListener(QStringLiteral("invoiceConfirmError"), this, failed);
            m_handler->addEventListener(QStringLiteral("invoiceUpdateError"), this, backToInfo);
            m_handler->addEventListener(QStringLiteral("eventSaveError"), this, backToInfo);
            m_handler->_fursInvoiceConfirm(true);
        });
    m_handler->_setData(m_row.id);
}

void DocumentConfirmDialog::_hide(bool immediate)
{
    ModalDialog::_hide(immediate);
}

void DocumentConfirmDialog::hidden()
{
    ModalDialog::hidden();
    if (auto* b = blocker()) {
        b->_deactivate();
    }
    m_confirming = false;
}
