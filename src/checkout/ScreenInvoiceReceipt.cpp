/*
 * Adapts the sales screen to the interface the checkout reads its receipt through. Each getter
 * looks at the screen at the moment of the call and keeps nothing itself, so the checkout sees
 * current values. The screen is held by a QPointer: once it is destroyed, the getters answer with
 * empty values, 0 or "new", and setting a partner does nothing.
 */
#include "checkout/ScreenInvoiceReceipt.h"

#include "checkout/PrintDialog.h"
#include "sales/screenMainInvoice/InvoiceList.h"
#include "sales/screenMainInvoice/InvoiceTotals.h"
#include "sales/screenMainInvoice/ScreenInvoice.h"

ScreenInvoiceReceipt::ScreenInvoiceReceipt(ScreenInvoice* screen) : m_screen(screen) {}

// The dialog takes ownership of the new adapter, while the adapter only observes the screen.
PrintDialog* ScreenInvoiceReceipt::attach(ScreenInvoice* screen)
{
    auto* dialog = new PrintDialog(std::make_unique<ScreenInvoiceReceipt>(screen), screen);
    screen->setPrintDialog(dialog);
    return dialog;
}

QVariantList ScreenInvoiceReceipt::receiptLines() const
{
    QVariantList out;
    if (m_screen && m_screen->_invoiceList) {
        // The list hands out pointers to its records; copying each one gives the caller a snapshot
        // that later edits on the screen do not change.
        for (const QVariantMap* line : m_screen->_invoiceList->_getList()) {
            out.append(*line);
        }
    }
    return out;
}

QVariantMap ScreenInvoiceReceipt::partnerData() const
{
    return m_screen ? m_screen->_partnerData : QVariantMap();
}

void ScreenInvoiceReceipt::setPartner(const QVariantMap& partner)
{
    if (!m_screen) {
        return;
    }
    // The partner is stored even when there is no totals panel to show it.
    m_screen->_partnerData = partner;
    if (m_screen->_invoiceTotals) {
        m_screen->_invoiceTotals->_partnerSet(partner);
    }
}

double ScreenInvoiceReceipt::masterDiscount() const
{
    return m_screen ? m_screen->_masterDiscountData : 0;
}

double ScreenInvoiceReceipt::positionID() const
{
    return m_screen ? m_screen->_positionID : 0;
}

QString ScreenInvoiceReceipt::positionTitle() const
{
    return m_screen ? m_screen->_positionTitle : QString();
}

QString ScreenInvoiceReceipt::positionNote() const
{
    return m_screen ? m_screen->_positionNote : QString();
}

QString ScreenInvoiceReceipt::orderID() const
{
    return m_screen && !m_screen->_orderID.isEmpty() ? m_screen->_orderID : QStringLiteral("new");
}

QVariantMap ScreenInvoiceReceipt::transferHead() const
{
    return m_screen ? m_screen->_transferHead : QVariantMap();
}
