// PrintDialog: the returns part. A receipt with a line of negative quantity is a return: its
// checkout starts on the list of documents it refers to, with a manual entry beside it. The
// search and the chosen references are ReturnReferences'.

#include "checkout/CheckoutSlide.h"
#include "checkout/PrintDialog.h"
#include "checkout/ReturnReferences.h"
#include "core/LangPack.h"
#include "shell/CustomLoginInput.h"
#include "ui/TextField.h"

// Sets the texts and buttons of the two return slides, then lets m_references prepare their
// contents. False means the name belongs to neither slide, which lets setUpSlide go on to the next
// part.
bool PrintDialog::setUpReturnSlide(const QString& name, const QVariantMap& params)
{
    CheckoutSlide* s = slide(name);
    const bool restart = restartOf(params);
    if (name == QLatin1String("voidpart_list")) {
        s->title()->setHtmlText(LangPack::tr(QStringLiteral("print_dialog_voidpart_title")));
        s->text()->setText(QString());
        s->child<TextField>(QStringLiteral("avail_txt"))
            ->setHtmlText(LangPack::tr(QStringLiteral("print_dialog_voidpart_avail_invoice")));
        s->child<TextField>(QStringLiteral("ref_txt"))
            ->setHtmlText(LangPack::tr(QStringLiteral("print_dialog_voidpart_ref_invoice")));
        s->child<TextField>(QStringLiteral("loading_txt"))
            ->setHtmlText(LangPack::tr(QStringLiteral("loading")));
        s->child<TextField>(QStringLiteral("no_results_txt"))
            ->setHtmlText(LangPack::tr(QStringLiteral("print_dialog_voidpart_search_no_results")));
        s->child<CustomLoginInput>(QStringLiteral("search_input"))
            ->_changeOverlayText(LangPack::tr(QStringLiteral("print_dialog_voidpart_search")));
        s->child<CustomLoginInput>(QStringLiteral("reason_input"))
            ->_changeOverlayText(LangPack::tr(QStringLiteral("print_dialog_voidpart_reason")));
        setButton(name, QStringLiteral("ok"), QStringLiteral("print_dialog_button_confirm"));
        setButton(name, QStringLiteral("cancel"), QStringLiteral("print_dialog_button_cancel"));
        setButton(name, QStringLiteral("ignore"), QStringLiteral("print_dialog_button_ignore"));
        setButton(name, QStringLiteral("manual"),
                  QStringLiteral("print_dialog_voidpart_button_manual"));
        // Has to come after the setButton calls: setButton enables the button it sets, so a lock
        // applied earlier would be undone for cancel.
        applyCancelLock();
        // Without an autoinsert_doc in the parameters an empty map is passed.
        m_references->showList(restart, params.value(QStringLiteral("autoinsert_doc")).toMap());
    } else if (name == QLatin1String("voidpart_manual")) {
        s->title()->setHtmlText(LangPack::tr(QStringLiteral("print_dialog_voidpart_manual_title")));
        s->text()->setText(QString());
        s->child<CustomLoginInput>(QStringLiteral("number_input"))
            ->_changeOverlayText(
                LangPack::tr(QStringLiteral("print_dialog_voidpart_manual_doc_number")));
        s->child<CustomLoginInput>(QStringLiteral("datetime_input"))
            ->_changeOverlayText(
                LangPack::tr(QStringLiteral("print_dialog_voidpart_manual_datetime")));
        setButton(name, QStringLiteral("ok"), QStringLiteral("print_dialog_button_confirm"));
        setButton(name, QStringLiteral("back"), QStringLiteral("print_dialog_button_back"));
        m_references->showManual(restart);
    } else {
        return false;
    }
    return true;
}

// Returns true for either return slide even when the button led to nothing, such as a confirm
// without references, so that the chain in buttonTapped ends here and no other part sees the tap.
bool PrintDialog::returnButtonTapped(const QString& name, const QString& button)
{
    // restartOf reads a missing key as true, so going back from the manual entry has to say false
    // explicitly; otherwise showList would be told to restart.
    const QVariantMap keep{{QStringLiteral("restart"), false}};
    if (name == QLatin1String("voidpart_list")) {
        if (button == QLatin1String("ok")) {
            // Confirming needs at least one chosen reference; the way on without any is the ignore
            // button.
            if (!m_references->chosen().isEmpty()) {
                _show(kPayment);
            }
        } else if (button == QLatin1String("ignore")) {
            // Cleared before the payment slide is shown, so that references chosen earlier are not
            // carried into a checkout that was meant to go on without them.
            m_references->clear();
            _show(kPayment);
        } else if (button == QLatin1String("manual")) {
            _show(QStringLiteral("voidpart_manual"));
        } else if (button == QLatin1String("cancel")) {
            // applyCancelLock disables the button when the slide is set up; this asks again at the
            // moment of the tap, so a payment approved in between still keeps the dialog open.
            if (!amounts.holdsApprovedPayment()) {
                _hide();
            }
        }
    } else if (name == QLatin1String("voidpart_manual")) {
        if (button == QLatin1String("ok")) {
            // No slide is shown from here; what follows a confirmed manual entry is up to
            // m_references.
            m_references->manualConfirm();
        } else if (button == QLatin1String("back")) {
            _show(QStringLiteral("voidpart_list"), keep);
        }
    } else {
        return false;
    }
    return true;
}
