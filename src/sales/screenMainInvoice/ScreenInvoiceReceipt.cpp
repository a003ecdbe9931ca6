/*
 * Feeds articles, the document discount and the partner into the receipt, and guards it while the
 * checkout is open. Articles pass addArticle to the invoice list; totals arrive in onTotals, which
 * updates the panel and makes the receipt savable. Discounts go through applyMasterDiscount,
 * whether typed or brought by a partner, so field, panel and list agree. receiptFrozen is the base
 * test that hasOpenDialog and scansAccepted build on.
 */
#include "sales/screenMainInvoice/ScreenInvoice.h"

#include "sales/screenMainInvoice/ArtData.h"
#include "sales/screenMainInvoice/InvoiceList.h"
#include "sales/screenMainInvoice/InvoiceTotals.h"
#include "sales/screenMainInvoice/MasterDiscountDialog.h"
#include "sales/screenMainInvoice/NoteDialog.h"
#include "sales/screenMainInvoice/PartnerDialog.h"
#include "shell/GlobalStore.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/ModalDialog.h"

#include <QMetaObject>

// Receipt lines: what the checkout reads, lines added, totals, the document discount and
// the partner, the finish that opens the checkout, and the freeze while it is open.

QVariantList ScreenInvoice::receiptLines() const
{
    // Returns copies of the lines, so the caller's list does not follow later changes to the
    // receipt.
    QVariantList out;
    if (_invoiceList) {
        for (const QVariantMap* r : _invoiceList->_getList()) {
            out << *r;
        }
    }
    return out;
}

// Passes the partner to the dialog and the totals panel as well, an empty one going to the panel
// as an invalid QVariant. Unlike a choice in the partner dialog, this leaves the document discount
// alone.
void ScreenInvoice::setPartner(const QVariantMap& partner)
{
    _partnerData = partner;
    _partnerDialog->_setPartner(partner);
    _invoiceTotals->_partnerSet(partner.isEmpty() ? QVariant() : QVariant(partner));
}

void ScreenInvoice::addArticle(const QVariantMap& record)
{
    if (receiptFrozen() || m_loading || !_invoiceList) {
        return;
    }
    // A missing or null price refuses the article, but a price of 0 is valid and is added.
    const QVariant price = record.value(QStringLiteral("price"));
    if (!ArtData::isArticleId(record.value(QStringLiteral("id"))) || !price.isValid() ||
        price.isNull()) {
        return;
    }
    _invoiceList->_addItem(record, true, true);
}

bool ScreenInvoice::receiptFrozen() const
{
    // Both tests count: a checkout that is still visible keeps the receipt frozen even if it no
    // longer reports itself as opened. The QPointer turns null when the dialog is deleted, which
    // unfreezes the receipt.
    return _printDialog && (_printDialog->_dialogOpened() || _printDialog->isVisible());
}

bool ScreenInvoice::hasOpenDialog() const
{
    return receiptFrozen() || _noteDialog->_dialogOpened() ||
           _masterDiscountDialog->_dialogOpened() || _partnerDialog->_dialogOpened();
}

bool ScreenInvoice::scansAccepted() const
{
    if (!isVisible() || hasOpenDialog() || m_loading) {
        return false;
    }
    const QVariant slide = GlobalStore::get(GlobalStore::SCREEN_SLIDE_CURRENT);
    // An unset current slide does not block scans; a set one has to be "invoice".
    if (slide.isValid() && slide.toString() != QLatin1String("invoice")) {
        return false;
    }
    if (auto* kb = GlobalStore::objectAs<KeyboardNumeric>(GlobalStore::VKEYBOARD_NUMERIC);
        kb && kb->isOpen()) {
        return false;
    }
    if (QObject* menu = GlobalStore::object(GlobalStore::OPTIONS_MENU)) {
        // The options layer is a slide of the main screen; a stand-in answers by name.
        bool open = false;
        if (auto* layer = qobject_cast<ShellSlide*>(menu)) {
            open = layer->hasOpenDialog();
        } else {
            // The direct connection runs the method before this call returns, so `open` is filled
            // in. If the object has no such method, `open` stays false.
            QMetaObject::invokeMethod(menu, "hasOpenDialog", Qt::DirectConnection,
                                      Q_RETURN_ARG(bool, open));
        }
        if (open) {
            return false;
        }
    }
    return true;
}

void ScreenInvoice::setPrintDialog(ModalDialog* dialog)
{
    if (_printDialog && _printDialog != dialog) {
        _printDialog->removeAllListeners(this);
        // A replaced dialog is deleted here, so the caller must not delete it or go on using it.
        delete _printDialog.data();
    }
    _printDialog = dialog;
    if (dialog) {
        dialog->addEventListener(QStringLiteral("invoiceReset"), this,
                                 [this](const CustomEvent&) { _resetInvoice(); });
    }
}

void ScreenInvoice::finishTapped()
{
    if (!_invoiceList || _invoiceList->_getList().isEmpty() || !_printDialog) {
        return;
    }
    // Called by name through the meta-object, so _show must stay invokable without arguments.
    QMetaObject::invokeMethod(_printDialog.data(), "_show", Qt::DirectConnection);
}

void ScreenInvoice::onTotals(const QVariantMap& totals)
{
    _invoiceTotals->_updateTotals(totals);
    setSaveEnabled(true);
}

void ScreenInvoice::onMasterDiscountRestart()
{
    _masterDiscountData = 0;
    m_masterDiscountManualSet = false;
    _invoiceTotals->_discountSet(0);
}

void ScreenInvoice::applyMasterDiscount(double percent, bool manual)
{
    // The clamped value is what the field, the panel and the list all receive. `manual` records
    // that the user typed it, which stops partner discounts from replacing it.
    _masterDiscountData = ArtData::clampDiscount(percent);
    m_masterDiscountManualSet = manual;
    _invoiceTotals->_discountSet(_masterDiscountData);
    if (_invoiceList) {
        _invoiceList->_setMasterDiscount(_masterDiscountData);
    }
}

void ScreenInvoice::onDiscountDialog(const CustomEvent& e)
{
    setSaveEnabled(true);
    const QString type = e.params().value(QStringLiteral("type")).toString();
    if (type == QLatin1String("changed")) {
        // A typed 0 counts as manual too and keeps partner discounts out, whereas "cleared" lets
        // them in again.
        applyMasterDiscount(ArtData::number(e.params().value(QStringLiteral("data"))), true);
    } else if (type == QLatin1String("cleared")) {
        applyMasterDiscount(0, false);
    }
}

void ScreenInvoice::onPartnerDialog(const CustomEvent& e)
{
    setSaveEnabled(true);
    const QString type = e.params().value(QStringLiteral("type")).toString();
    if (type == QLatin1String("selected")) {
        _partnerData = e.params().value(QStringLiteral("data")).toMap();
        _invoiceTotals->_partnerSet(_partnerData);
        // With 10 typed by hand, choosing a partner with 5 leaves 10. Without a typed discount the
        // partner's 5 applies, and clearing the partner sets it back to 0.
        if (!m_masterDiscountManualSet) {
            applyMasterDiscount(ArtData::number(_partnerData.value(QStringLiteral("discount"))),
                                false);
        }
    } else if (type == QLatin1String("cleared")) {
        if (!m_masterDiscountManualSet) {
            applyMasterDiscount(0, false);
        }
        _partnerData = {};
        _invoiceTotals->_partnerSet(QVariant());
    }
}
