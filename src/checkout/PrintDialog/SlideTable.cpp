// PrintDialog: the slide table. Which slides there are and what each holds, where they sit,
// the texts of the message slides, and the routing of every slide's buttons to the part whose
// slide it is.

#include "checkout/CheckoutSlide.h"
#include "checkout/PrintDialog.h"
#include "core/LangPack.h"
#include "peripherals/Moneta/PaymentMoneta.h"
#include "shell/CustomLoginInput.h"
#include "shell/GlobalStore.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <cmath>

// A missing key reads as true, so a caller that wants a slide to keep its state has to pass
// restart as false.
bool PrintDialog::restartOf(const QVariantMap& params)
{
    return params.value(QStringLiteral("restart"), true).toBool();
}

// These names are also the keys of m_slides and the strings compared in the set-up and tap
// methods. A new slide needs its name here first, since buildSlides creates slides from this list
// alone.
const QStringList PrintDialog::slideNames = {
    QStringLiteral("voidpart_list"),      QStringLiteral("voidpart_manual"),
    QStringLiteral("payment_type"),       QStringLiteral("pos_terminal"),
    QStringLiteral("pos_terminal_error"), QStringLiteral("moneta"),
    QStringLiteral("moneta_error"),       QStringLiteral("doc_connect"),
    QStringLiteral("partner_error"),      QStringLiteral("confirm_error"),
    QStringLiteral("no_printer"),         QStringLiteral("print_error"),
    QStringLiteral("invoice_duplicate"),  QStringLiteral("db_error")};

// Creates every slide hidden and then adds the fields and buttons slide by slide. Texts are mostly
// left to setUpSlide, which finds the parts again by the names given here, so a renamed field or
// role has to change in both places.
void PrintDialog::buildSlides()
{
    const QSizeF small(600, 340);
    for (const QString& name : slideNames) {
        QSizeF size = small;
        if (name == kPayment) {
            size = QSizeF(760, 580);
        } else if (name == QLatin1String("voidpart_list")) {
            size = QSizeF(960, 600);
        } else if (name == QLatin1String("voidpart_manual") || name == QLatin1String("moneta")) {
            size = QSizeF(600, 420);
        }
        auto* s = new CheckoutSlide(name, size, this);
        s->setVisible(false);
        m_slides.insert(name, s);
    }
    // Connects the buttons the slide holds at this moment, so it has to run after the last
    // addButton; one added later would not answer taps. The slide name and the role are copied
    // into the handler because the iterator no longer exists when the click comes.
    auto wire = [this](CheckoutSlide* s) {
        for (auto it = s->buttons().begin(); it != s->buttons().end(); ++it) {
            const QString role = it.key();
            const QString slideName = s->name();
            it.value()->onClick(this, [this, slideName, role] { buttonTapped(slideName, role); });
        }
    };
    using L = CustomButton::Look;

    CheckoutSlide* s = slide(QStringLiteral("voidpart_list"));
    s->addButton(QStringLiteral("ok"), 0, L::Primary);
    s->addButton(QStringLiteral("cancel"), 1);
    s->addButton(QStringLiteral("ignore"), 2);
    s->addButton(QStringLiteral("manual"), 3);
    s->addText(QStringLiteral("avail_txt"), QPointF(Theme::padding, 124), 440, Theme::fontBody,
               true);
    s->addText(QStringLiteral("ref_txt"), QPointF(496, 124), 440, Theme::fontBody, true);
    // The loading and no-results texts share one position, so they would overlap if both were
    // visible.
    s->addText(QStringLiteral("loading_txt"), QPointF(Theme::padding, 164), 440, Theme::fontBody);
    s->addText(QStringLiteral("no_results_txt"), QPointF(Theme::padding, 164), 440,
               Theme::fontBody);
    // No pointer is kept here: setUpReturnSlide looks the input up by this name under its slide,
    // which is why the slide is passed as the last argument.
    new CustomLoginInput(QStringLiteral("search_input"), 300, QPointF(Theme::padding, 52), s);
    new CustomLoginInput(QStringLiteral("reason_input"), 440, QPointF(Theme::padding, 464), s);
    wire(s);

    s = slide(QStringLiteral("voidpart_manual"));
    s->addButton(QStringLiteral("ok"), 0, L::Primary);
    s->addButton(QStringLiteral("back"), 1);
    new CustomLoginInput(QStringLiteral("number_input"), 568, QPointF(Theme::padding, 70), s);
    s->addText(QStringLiteral("number_note_txt"), QPointF(Theme::padding, 130), 568,
               Theme::fontSmall);
    new CustomLoginInput(QStringLiteral("datetime_input"), 568, QPointF(Theme::padding, 180), s);
    s->addText(QStringLiteral("datetime_note_txt"), QPointF(Theme::padding, 240), 568,
               Theme::fontSmall);
    wire(s);

    buildPaymentSlide(slide(kPayment));
    // Wired only after buildPaymentSlide has run, so that buttons added there are connected too.
    wire(slide(kPayment));

    s = slide(QStringLiteral("pos_terminal"));
    s->addButton(QStringLiteral("ok"), 0, L::Primary);
    s->addButton(QStringLiteral("back"), 1);
    s->addText(QStringLiteral("status_caption_txt"), QPointF(Theme::padding, 64), 568,
               Theme::fontBody, true);
    s->addText(QStringLiteral("status_txt"), QPointF(Theme::padding, 100), 568, Theme::fontTitle);
    wire(s);

    s = slide(QStringLiteral("moneta"));
    s->addButton(QStringLiteral("ok"), 0, L::Primary);
    s->addButton(QStringLiteral("cancel"), 1);
    s->addButton(QStringLiteral("back"), 2);
    // Each pair is a caption and its value field. The rows stand 48 apart, at y 70, 118, 166, 214
    // and 262, with captions in the left column and values from x 230.
    const char* rows[][2] = {{"amount_caption_txt", "amount_txt"},
                             {"token_caption_txt", "token_txt"},
                             {"token_pin_caption_txt", "token_pin_txt"},
                             {"validity_caption_txt", "validity_txt"},
                             {"status_caption_txt", "status_txt"}};
    qreal y = 70;
    for (const auto& r : rows) {
        s->addText(QLatin1String(r[0]), QPointF(Theme::padding, y), 200, Theme::fontBody, true);
        s->addText(QLatin1String(r[1]), QPointF(230, y), 350, Theme::fontBody);
        y += 48;
    }
    wire(s);

    s = slide(QStringLiteral("doc_connect"));
    s->addButton(QStringLiteral("ok"), 0, L::Primary);
    m_docConnect =
        new CustomLoginInput(QStringLiteral("value_input"), 568, QPointF(Theme::padding, 90), s);
    wire(s);

    // These message slides offer two answers. partner_error, built below, has ok alone, and
    // setUpMessageSlide allows for the missing cancel button.
    for (const char* name : {"pos_terminal_error", "moneta_error", "confirm_error", "print_error",
                             "db_error", "no_printer", "invoice_duplicate"}) {
        s = slide(QLatin1String(name));
        s->addButton(QStringLiteral("ok"), 0, L::Primary);
        s->addButton(QStringLiteral("cancel"), 1);
        wire(s);
    }
    s = slide(QStringLiteral("partner_error"));
    s->addButton(QStringLiteral("ok"), 0, L::Primary);
    wire(s);
}

// Centres all slides, hidden ones included, so that one shown later is already in place. On a
// stage of 1280 by 800 a slide of 600 by 340 goes to x 340, y 230; rounding keeps odd differences
// from giving half units.
void PrintDialog::screenResize()
{
    const double w = GlobalStore::rescaleStageWidth();
    const double h = GlobalStore::rescaleStageHeight();
    for (CheckoutSlide* s : std::as_const(m_slides)) {
        s->setPos(std::round((w - s->size().width()) / 2),
                  std::round((h - s->size().height()) / 2));
    }
}

// Shows one slide and hides the others in the same pass. A name that is not in m_slides hides them
// all.
void PrintDialog::showSlideOnly(const QString& name)
{
    for (auto it = m_slides.begin(); it != m_slides.end(); ++it) {
        it.value()->setVisible(it.key() == name);
    }
}

// Sets the label and visibility and enables the button again, so a state left from an earlier
// showing does not persist. A caller that wants the button disabled must do that afterwards, as
// applyCancelLock does. The slide must have a button of this role, since the result of the lookup
// is used unchecked.
void PrintDialog::setButton(const QString& slideName, const QString& role, const QString& langKey,
                            bool visible)
{
    CustomButton* b = slide(slideName)->button(role);
    b->_changeText(LangPack::tr(langKey));
    b->_enable();
    b->setVisible(visible);
}

// Offers the slide to the return part and then to the connected part; the first that returns true
// ends the search. Of the names left over, the payment slide has its own set-up and the rest are
// treated as message slides.
void PrintDialog::setUpSlide(const QString& name, const QVariantMap& params)
{
    if (setUpReturnSlide(name, params) || setUpConnectedSlide(name, params)) {
        return;
    }
    if (name == kPayment) {
        setUpPaymentSlide(restartOf(params));
    } else {
        setUpMessageSlide(name, params);
    }
}

// Picks the language keys for the slide in one chain and writes them to the fields at the end.
// Retry and back are the default labels, which pos_terminal_error, moneta_error and db_error keep;
// the other branches replace one or both. The title holds a key until it is translated below,
// while the text is already translated.
void PrintDialog::setUpMessageSlide(const QString& name, const QVariantMap& params)
{
    CheckoutSlide* s = slide(name);
    QString title;
    QString text;
    QString ok = QStringLiteral("print_dialog_button_retry");
    QString cancel = QStringLiteral("print_dialog_button_back");
    if (name == QLatin1String("pos_terminal_error")) {
        title = QStringLiteral("print_dialog_pos_terminal_error_title");
        text = LangPack::tr(QStringLiteral("print_dialog_connect_error_lan"));
    } else if (name == QLatin1String("moneta_error")) {
        title = QStringLiteral("print_dialog_moneta_error_title");
        text = PaymentMoneta::errorText(params);
    } else if (name == QLatin1String("partner_error")) {
        title = QStringLiteral("print_dialog_partner_error_title");
        text = LangPack::tr(QStringLiteral("print_dialog_partner_error"));
        ok = QStringLiteral("print_dialog_button_close");
    } else if (name == QLatin1String("confirm_error")) {
        title = QStringLiteral("print_dialog_confirm_error_title");
        // The text is set as HTML, so the three values from the parameters are escaped: a "<" in
        // an error message would otherwise be read as markup. The language text and the line
        // breaks stay unescaped on purpose, as they may carry markup. A missing value leaves its
        // line empty.
        text = LangPack::tr(QStringLiteral("print_dialog_confirm_error")) +
               LangPack::escapeMarkup(params.value(QStringLiteral("error_code")).toString()) +
               QStringLiteral("<br>") +
               LangPack::escapeMarkup(params.value(QStringLiteral("error_msg")).toString()) +
               QStringLiteral("<br>") +
               LangPack::escapeMarkup(params.value(QStringLiteral("error_uuid")).toString());
        cancel = QStringLiteral("print_dialog_button_ignore");
    } else if (name == QLatin1String("no_printer")) {
        title = QStringLiteral("print_dialog_print_error");
        text = LangPack::tr(QStringLiteral("print_dialog_print_error_noprinter"));
        ok = QStringLiteral("print_dialog_button_ignore");
    } else if (name == QLatin1String("print_error")) {
        title = QStringLiteral("print_dialog_print_error");
        // The type selects the hint: BT has its own, while LAN, os_driver and pos_terminal share
        // one. For another type, or none, the text stays empty and only the title tells of the
        // error.
        const QString type = params.value(QStringLiteral("printer_type")).toString();
        if (type == QLatin1String("BT")) {
            text = LangPack::tr(QStringLiteral("print_dialog_connect_error_bt"));
        } else if (type == QLatin1String("LAN") || type == QLatin1String("os_driver") ||
                   type == QLatin1String("pos_terminal")) {
            text = LangPack::tr(QStringLiteral("print_dialog_connect_error_lan"));
        }
        cancel = QStringLiteral("print_dialog_button_ignore");
    } else if (name == QLatin1String("invoice_duplicate")) {
        title = QStringLiteral("print_dialog_print_duplicate");
        text = LangPack::tr(QStringLiteral("print_dialog_print_duplicate_text"));
        ok = QStringLiteral("print_dialog_button_print");
        cancel = QStringLiteral("print_dialog_button_ignore");
    } else if (name == QLatin1String("db_error")) {
        title = QStringLiteral("print_dialog_db_error_title");
        text = LangPack::tr(QStringLiteral("print_dialog_db_error"));
    }
    s->title()->setHtmlText(LangPack::tr(title));
    s->text()->setHtmlText(text);
    setButton(name, QStringLiteral("ok"), ok);
    // partner_error has no cancel button, and setButton would use the null result of the lookup.
    if (s->button(QStringLiteral("cancel"))) {
        setButton(name, QStringLiteral("cancel"), cancel);
    }
}

// Works in both directions, so a call after the payment state has changed also frees the buttons
// again. Both slides are updated whichever is showing, and each must have a cancel button.
void PrintDialog::applyCancelLock()
{
    // An approved card or mobile payment is never dropped: the receipt can only be settled.
    const bool locked = amounts.holdsApprovedPayment();
    for (const char* name : {"payment_type", "voidpart_list"}) {
        CustomButton* c = slide(QLatin1String(name))->button(QStringLiteral("cancel"));
        locked ? c->_disable() : c->_enable();
    }
}

// Hands the tap to the parts in a fixed order; the first that returns true ends the chain, so a
// part must return false for slides that are not its own.
void PrintDialog::buttonTapped(const QString& name, const QString& button)
{
    // A tap can arrive for a slide that has just been replaced, or after the dialog has closed.
    // Acting on it would run a step the user no longer sees.
    if (name != _screenCurr || !_dialogOpened()) {
        return;
    }
    // The part whose slide it is answers.
    returnButtonTapped(name, button) || paymentButtonTapped(name, button) ||
        connectedButtonTapped(name, button) || issuingButtonTapped(name, button);
}
