#include "options/Documents/DocumentPrintDialog.h"

#include "backoffice/Sync/Sync.h"
#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/InvoiceHandler.h"
#include "shell/CustomButton.h"
#include "shell/CustomLoginInput.h"
#include "shell/DbQuery.h"
#include "shell/GlobalStore.h"
#include "shell/PreventTouchOverlay.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {

constexpr qreal kWidth = 520;
constexpr qreal kHeight = 420;
const QString kInfo = QStringLiteral("invoice_info");
const QString kError = QStringLiteral("print_error");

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

} // namespace

DocumentPrintDialog::DocumentPrintDialog(QGraphicsItem* parent)
    : ModalDialog(QStringLiteral("document_print_dialog_mc"), QSizeF(kWidth, kHeight), parent),
      m_handler(InvoiceHandler::create()), m_db(SQLite::create())
{
    DisplayObject* p = panel();
    m_info = new DisplayObject(p);
    m_info->setName(QStringLiteral("invoice_info_mc"));
    m_title = label(m_info, QStringLiteral("title_txt"), Theme::fontTitle, true, 20);
    m_doc = label(m_info, QStringLiteral("document_txt"), Theme::fontBody + 2, true, 76);
    m_date =
        label(m_info, QStringLiteral("date_txt"), Theme::fontBody, false, 116, Theme::textMuted);
    m_amount =
        label(m_info, QStringLiteral("amount_txt"), Theme::fontBody, false, 148, Theme::textMuted);
    m_copies =
        label(m_info, QStringLiteral("copies_txt"), Theme::fontBody, false, 180, Theme::textMuted);
    const qreal inner = kWidth - 2 * Theme::padding * 1.5;
    m_note = new CustomLoginInput(QStringLiteral("note_mc"), inner,
                                  QPointF(Theme::padding * 1.5, 226), m_info);
    const qreal bw = (inner - Theme::padding) / 2;
    const qreal by = kHeight - Theme::padding * 1.5 - Theme::touchTarget;
    m_cancel = new CustomButton(QStringLiteral("cancel_btn"), QSizeF(bw, Theme::touchTarget),
                                CustomButton::Look::Neutral, true, 4, m_info);
    m_cancel->setPos(Theme::padding * 1.5, by);
    m_ok = new CustomButton(QStringLiteral("ok_btn"), QSizeF(bw, Theme::touchTarget),
                            CustomButton::Look::Primary, true, 4, m_info);
    m_ok->setPos(Theme::padding * 2.5 + bw, by);
    m_cancel->onClick(this, [this] {
        if (!m_printing) {
            _hide();
        }
    });
    m_ok->onClick(this, [this] { printCopy(); });

    m_error = new DisplayObject(p);
    m_error->setName(QStringLiteral("print_error_mc"));
    m_errorTitle = label(m_error, QStringLiteral("error_title_txt"), Theme::fontTitle, true, 20,
                         Theme::danger);
    m_errorText = label(m_error, QStringLiteral("error_txt"), Theme::fontBody, false, 76);
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_errorText->setBox(kWidth - 3 * Theme::padding, by - 90);
    m_errorText->setPos(Theme::padding * 1.5, 76);
    m_back = new CustomButton(QStringLiteral("back_btn"), QSizeF(inner, Theme::touchTarget),
                              CustomButton::Look::Neutral, true, 4, m_error);
    m_back->setPos(Theme::padding * 1.5, by);
    m_back->onClick(this, [this] {
        _show(m_row, m_previous, {{QStringLiteral("restart"), false}});
    });
    m_info->setVisible(false);
    m_error->setVisible(false);
}

DocumentPrintDialog::~DocumentPrintDialog()
{
    m_handler->removeAllListeners(this);
}

QString DocumentPrintDialog::errorTextKey(const QString& printerType)
{
    if (printerType == QLatin1String("BT")) {
        return QStringLiteral("print_dialog_connect_error_bt");
    }
    if (printerType == QLatin1String("LAN") || printerType == QLatin1String("os_driver") ||
        printerType == QLatin1String("pos_terminal")) {
        return QStringLiteral("print_dialog_connect_error_lan");
    }
    return QStringLiteral("print_dialog_print_error_noprinter");
}

void DocumentPrintDialog::_show(const DocumentRow& row, const QString& askedSlide,
                                const QVariantMap& givenParams)
{
    // A copy: Back passes the previous slide's name, which the move below overwrites.
    const QString slide = askedSlide;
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
        m_errorTitle->setText(LangPack::tr(QStringLiteral("print_dialog_print_error")));
        m_errorText->setText(
            LangPack::tr(errorTextKey(params.value(QStringLiteral("printer_type")).toString())));
        m_back->_changeText(
            LangPack::escapeMarkup(LangPack::tr(QStringLiteral("print_dialog_button_back"))));
        m_error->setVisible(true);
    } else {
        m_title->setText(LangPack::tr(QStringLiteral("print_dialog_print_duplicate")));
        m_doc->setText(LangPack::tr(QStringLiteral("invoice_doc")) + QLatin1Char(' ') +
                       row.numberText());
        m_date->setText(LangPack::tr(QStringLiteral("print_dialog_print_duplicate_date")) +
                        QLatin1Char(' ') + row.dateTimeText());
        m_amount->setText(LangPack::tr(QStringLiteral("print_dialog_print_duplicate_total_price")) +
                          QLatin1Char(' ') +
                          FormatHelper::_formatPrice(
                              row.total_price, static_cast<int>(Settings::integer(
                                                   SettingsKeys::number_decimal_precision, 2))));
        m_copies->setText(
            LangPack::tr(QStringLiteral("print_dialog_print_duplicate_total_copies")) +
            QLatin1Char(' '));
        m_ok->_changeText(
            LangPack::escapeMarkup(LangPack::tr(QStringLiteral("print_dialog_button_print"))));
        m_cancel->_changeText(
            LangPack::escapeMarkup(LangPack::tr(QStringLiteral("print_dialog_button_cancel"))));
        m_note->_changeOverlayText(LangPack::tr(QStringLiteral("print_dialog_note")));
        if (params.value(QStringLiteral("restart")).toBool()) {
            m_note->_setInputValue(QString());
        }
        m_info->setVisible(true);
        readCopyCount();
    }
    if (auto* b = blocker()) {
        b->_deactivate();
    }
    m_printing = false;
    if (_dialogOpened()) {
        bringToFront();
    } else {
        openDialog(true);
    }
}

void DocumentPrintDialog::readCopyCount()
{
    DbQuery::query(
        m_db, this,
        QStringLiteral("SELECT COUNT(t1.id) copies FROM invoices_events t1 WHERE "
                       "t1.invoice_id=:invoice_id AND t1.event_type='print_copy';"),
        {{QStringLiteral("invoice_id"), m_row.id}}, [this](bool ok, const QVariantList& rows) {
            const qint64 n = ok && !rows.isEmpty()
                                 ? rows.first().toMap().value(QStringLiteral("copies")).toLongLong()
                                 : 0;
            m_copies->setText(
                LangPack::tr(QStringLiteral("print_dialog_print_duplicate_total_copies")) +
                QLatin1Char(' ') + QString::number(n));
        });
}

void DocumentPrintDialog::printCopy()
{
    if (m_printing || m_current != kInfo) {
        return;
    }
    m_printing = true;
    if (auto* b = blocker()) {
        b->_activate();
    }
    m_ok->_changeText(
        LangPack::escapeMarkup(LangPack::tr(QStringLiteral("print_dialog_button_printing"))));
    auto stop = [this] {
        for (const char* t : {"invoiceReady", "invoiceLoadError", "invoicePrinted",
                              "invoicePrintError", "eventSaveError"}) {
            m_handler->removeEventListener(QString::fromLatin1(t), this);
        }
    };
    // A load or event failure leaves nothing half done: the dialog goes back to its slide,
    // touches work again and it can be closed.
    auto failed = [this, stop](const CustomEvent&) {
        stop();
        _show(m_row, kInfo, {{QStringLiteral("restart"), false}});
    };
    m_handler->addEventListener(QStringLiteral("invoiceLoadError"), this, failed);
    m_handler->addEventListener(QStringLiteral("eventSaveError"), this, failed);
    m_handler->addEventListener(
        QStringLiteral("invoiceReady"), this, [this, stop](const CustomEvent&) {
            m_handler->removeEventListener(QStringLiteral("invoiceReady"), this);
            const QString note = m_note->_getInputValue();
            m_handler->addEventListener(QStringLiteral("invoicePrinted"), this,
                                        [this, stop](const CustomEvent&) {
                                            stop();
                                            _hide();
                                            Sync::_exec({QStringLiteral("invoices")});
                                        });
            m_handler->addEventListener(QStringLiteral("invoicePrintError"), this,
                                        [this, stop](const CustomEvent& e) {
                                            stop();
                                            _show(m_row, kError,
                                                  {{QStringLiteral("printer_type"),
                                                    e.params().value(QStringLiteral("type"))}});
                                        });
            Tween::delayedCall(
                0.1, [this, note] { m_handler->_invoicePrintCopy(note); }, this);
        });
    m_handler->_setData(m_row.id);
}

void DocumentPrintDialog::_hide(bool immediate)
{
    ModalDialog::_hide(immediate);
}

void DocumentPrintDialog::hidden()
{
    ModalDialog::hidden();
    if (auto* b = blocker()) {
        b->_deactivate();
    }
    m_printing = false;
}

void DocumentPrintDialog::layOut()
{
    ModalDialog::layOut();
}
