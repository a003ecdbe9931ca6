// PrintDialog: the connected payments. The card-terminal and mobile-payment slides and the
// reference entry of a payment type that asks for one; the attempts themselves are
// ConnectedPayments'.

#include "checkout/CheckoutSlide.h"
#include "checkout/ConnectedPayments.h"
#include "checkout/PrintDialog.h"
#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "shell/CustomLoginInput.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

// Showing the terminal or mobile-payment slide is what starts an attempt: the set-up first puts
// the slide into its opening state and then calls the exec method. Showing the same slide again
// therefore starts another attempt.
bool PrintDialog::setUpConnectedSlide(const QString& name, const QVariantMap& params)
{
    CheckoutSlide* s = slide(name);
    const bool restart = restartOf(params);
    if (name == QLatin1String("pos_terminal")) {
        s->title()->setHtmlText(LangPack::tr(QStringLiteral("print_dialog_pos_terminal_title")));
        s->text()->setHtmlText(LangPack::tr(QStringLiteral("print_dialog_pos_terminal_text")));
        s->text()->setVisible(true);
        s->child<TextField>(QStringLiteral("status_caption_txt"))
            ->setHtmlText(LangPack::tr(QStringLiteral("print_dialog_pos_terminal_status")));
        // The status and both buttons are hidden at each showing, so nothing from an earlier
        // attempt stays in view.
        s->child<TextField>(QStringLiteral("status_caption_txt"))->setVisible(false);
        s->child<TextField>(QStringLiteral("status_txt"))->setVisible(false);
        s->button(QStringLiteral("ok"))->setVisible(false);
        s->button(QStringLiteral("back"))->setVisible(false);
        // Comes last, so that the set-up cannot overwrite what the attempt writes to the slide.
        posTerminalExec();
    } else if (name == QLatin1String("moneta")) {
        s->title()->setHtmlText(LangPack::tr(QStringLiteral("print_dialog_moneta_title")));
        s->text()->setText(QString());
        // Each pair holds the name of a text field on the slide and the language key of its
        // caption.
        const QList<std::pair<const char*, const char*>> captions = {
            {"amount_caption_txt", "print_dialog_moneta_total_price"},
            {"token_caption_txt", "print_dialog_moneta_token"},
            {"token_pin_caption_txt", "print_dialog_moneta_token_pin"},
            {"validity_caption_txt", "print_dialog_moneta_validity"},
            {"status_caption_txt", "print_dialog_moneta_status"}};
        for (const auto& c : captions) {
            s->child<TextField>(QLatin1String(c.first))
                ->setHtmlText(LangPack::tr(QLatin1String(c.second)));
        }
        // Shows the amount typed for this payment, which can differ from the total of the receipt.
        s->child<TextField>(QStringLiteral("amount_txt"))
            ->setText(
                FormatHelper::_formatPrice(amounts._paymentAmount, CheckoutAmounts::precision()));
        // The slash stands for a value not received yet and replaces the token, PIN and validity
        // of an earlier attempt.
        for (const char* f : {"token_txt", "token_pin_txt", "validity_txt"}) {
            s->child<TextField>(QLatin1String(f))->setText(QStringLiteral("/"));
        }
        auto* status = s->child<TextField>(QStringLiteral("status_txt"));
        status->setColor(Theme::textOnDark);
        status->setHtmlText(LangPack::tr(QStringLiteral("print_dialog_moneta_status_retriving")));
        setButton(name, QStringLiteral("cancel"), QStringLiteral("print_dialog_button_cancel"));
        s->button(QStringLiteral("ok"))->setVisible(false);
        s->button(QStringLiteral("back"))->setVisible(false);
        monetaExec();
    } else if (name == QLatin1String("doc_connect")) {
        s->title()->setHtmlText(LangPack::tr(QStringLiteral("print_dialog_doc_connect_title")));
        s->text()->setText(QString());
        m_docConnect->_changeOverlayText(LangPack::tr(QStringLiteral("print_dialog_value")));
        // Confirm shows this slide without params, which counts as a restart, so the field starts
        // empty for each new payment; "restart" false would keep the typed text.
        if (restart) {
            m_docConnect->_setInputValue(QString());
        }
        setButton(name, QStringLiteral("ok"), QStringLiteral("print_dialog_button_ok"));
    } else {
        return false;
    }
    return true;
}

void PrintDialog::posTerminalExec()
{
    m_connected->posTerminalExec();
}

void PrintDialog::monetaExec()
{
    m_connected->monetaExec();
}

void PrintDialog::monetaCancel()
{
    m_connected->monetaCancel();
}

// Passes the typed text on as it stands, an empty one included: typing 123 gives {reference_id:
// "123"}. The approved argument keeps its default of false.
void PrintDialog::invoiceDocConnect()
{
    checkPaymentTypeContinue(
        QVariantMap{{QStringLiteral("reference_id"), m_docConnect->_getInputValue()}});
}

bool PrintDialog::connectedButtonTapped(const QString& name, const QString& button)
{
    // Without "restart" false, going back to the payment slide would clear the note and the
    // payments entered so far.
    const QVariantMap keep{{QStringLiteral("restart"), false}};
    if (name == QLatin1String("pos_terminal") || name == QLatin1String("pos_terminal_error")) {
        // On the error slide OK means another try. On the terminal slide itself it counts only
        // when the button has a label, so a tap on an unlabelled button cannot start a second
        // attempt.
        if (button == QLatin1String("ok") &&
            (name == QLatin1String("pos_terminal_error") ||
             !slide(name)->button(QStringLiteral("ok"))->label().isEmpty())) {
            _show(QStringLiteral("pos_terminal"));
        } else if (button == QLatin1String("back") || button == QLatin1String("cancel")) {
            _show(kPayment, keep);
        }
    } else if (name == QLatin1String("moneta") || name == QLatin1String("moneta_error")) {
        // The same rule as for the terminal: the error slide's OK tries again, the running slide's
        // OK only once it is labelled.
        if (button == QLatin1String("ok") &&
            (name == QLatin1String("moneta_error") ||
             !slide(name)->button(QStringLiteral("ok"))->label().isEmpty())) {
            _show(QStringLiteral("moneta"));
        } else if (name == QLatin1String("moneta") && button == QLatin1String("cancel")) {
            // Cancel during a mobile payment goes to ConnectedPayments and does not change the
            // slide here, because the attempt has to be ended first. On the error slide Cancel
            // just returns to the payment slide.
            monetaCancel();
        } else if (button == QLatin1String("back") ||
                   (name == QLatin1String("moneta_error") && button == QLatin1String("cancel"))) {
            _show(kPayment, keep);
        }
    } else if (name == QLatin1String("doc_connect")) {
        if (button == QLatin1String("ok")) {
            invoiceDocConnect();
        }
    } else {
        return false;
    }
    return true;
}
