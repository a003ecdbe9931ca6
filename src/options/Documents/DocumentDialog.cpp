/*
 * Builds both slides once and afterwards only refills and switches them. enter() takes the row and
 * hides both slides, then the derived dialog fills and shows one, with showDocument() writing the
 * shared lines from m_row. While m_busy is set Cancel does not close the dialog, and m_heldId
 * remembers a held invoice until releaseConfirmation() or the destructor ends the hold.
 */
#include "options/Documents/DocumentDialog.h"

#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/InvoiceHandler.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

DocumentDialog::DocumentDialog(const QString& name, const QSizeF& panelSize,
                               const QString& errorSlide, const Rows& rows, QGraphicsItem* parent)
    : OptionDialog(name, panelSize, parent), m_handler(InvoiceHandler::create())
{
    m_info = slide(QStringLiteral("invoice_info_mc"));
    m_title = label(m_info, QStringLiteral("title_txt"), Theme::fontTitle, true, 20);
    m_doc = label(m_info, QStringLiteral("document_txt"), Theme::fontBody + 2, true, rows.document);
    m_date = label(m_info, QStringLiteral("date_txt"), Theme::fontBody, false, rows.date,
                   Theme::textMuted);
    m_amount = label(m_info, QStringLiteral("amount_txt"), Theme::fontBody, false, rows.amount,
                     Theme::textMuted);
    m_cancel = button(QStringLiteral("cancel_btn"), leftX(), halfWidth(),
                      CustomButton::Look::Neutral, m_info);
    m_cancel->onClick(this, [this] {
        if (!m_busy) {
            _hide();
        }
    });

    m_error = slide(errorSlide);
    m_errorTitle = label(m_error, QStringLiteral("error_title_txt"), Theme::fontTitle, true, 20,
                         Theme::danger);
    m_errorText = message(m_error, QStringLiteral("error_txt"), rows.error);
    m_back = button(QStringLiteral("back_btn"), leftX(), innerWidth(), CustomButton::Look::Neutral,
                    m_error);
}

DocumentDialog::~DocumentDialog()
{
    // The handler is shared and can outlive the dialog, while the listeners' callbacks use the
    // dialog, so they must go first.
    m_handler->removeAllListeners(this);
    releaseConfirmation();
}

QVariantMap DocumentDialog::enter(const DocumentRow& row, QString slide, const QVariantMap& params)
{
    m_row = row;
    // The first call leaves m_previous empty. After "invoice_info" and then "print_error",
    // m_previous is "invoice_info", the slide that Back asks for.
    if (!m_current.isEmpty()) {
        m_previous = m_current;
    }
    m_current = std::move(slide);
    m_info->setVisible(false);
    m_error->setVisible(false);
    return params.isEmpty() ? QVariantMap{{QStringLiteral("restart"), true}} : params;
}

void DocumentDialog::showDocument(const char* titleKey)
{
    m_title->setText(langText(titleKey));
    m_doc->setText(langText("invoice_doc") + QLatin1Char(' ') + m_row.numberText());
    m_date->setText(langText("print_dialog_print_duplicate_date") + QLatin1Char(' ') +
                    m_row.dateTimeText());
    m_amount->setText(langText("print_dialog_print_duplicate_total_price") + QLatin1Char(' ') +
                      FormatHelper::_formatPrice(m_row.total_price,
                                                 static_cast<int>(Settings::integer(
                                                     SettingsKeys::number_decimal_precision, 2))));
}

QString DocumentDialog::confirmErrorText(const QVariantMap& params)
{
    // The values end up in HTML text, so markup characters in them have to be escaped; a missing
    // key gives an empty line.
    const auto esc = [&](const char* key) {
        return LangPack::escapeMarkup(params.value(QString::fromLatin1(key)).toString());
    };
    return langText("print_dialog_confirm_error") + esc("error_code") + QStringLiteral("<br>") +
           esc("error_msg") + QStringLiteral("<br>") + esc("error_uuid");
}

void DocumentDialog::holdConfirmation(qint64 id)
{
    // One id is remembered at a time, so a hold must be released before another invoice is held; 0
    // stands for no hold.
    m_heldId = id;
    InvoiceHandler::holdConfirmation(id);
}

void DocumentDialog::releaseConfirmation()
{
    if (m_heldId) {
        InvoiceHandler::releaseConfirmation(m_heldId);
        m_heldId = 0;
    }
}

void DocumentDialog::hidden()
{
    OptionDialog::hidden();
    // Work may have left touches blocked and m_busy set; without this reset the next opening would
    // ignore Cancel.
    block(false);
    m_busy = false;
}
