/*
 * Builds the checkout dialog, moves it from slide to slide and puts it away. A change of slide
 * goes through _show, which takes a new SQLite object, sets the slide up and releases the touch
 * blocker. A default showing also picks the starting slide from the receipt, drops the former
 * issues and stops a connected payment; a named one leaves the issues in place, so that an issuing
 * chain can go on after its error slides.
 */
#include "checkout/PrintDialog.h"

#include "checkout/CheckoutSlide.h"
#include "checkout/ConnectedPayments.h"
#include "checkout/ReceiptSource.h"
#include "checkout/ReturnReferences.h"
#include "core/SQLite.h"
#include "shell/GlobalStore.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/PreventTouchOverlay.h"
#include "ui/RectShape.h"

PrintDialog::PrintDialog(ReceiptSource* receipt, QGraphicsItem* parent)
    : ModalDialog(QStringLiteral("print_dialog"), QSizeF(1, 1), parent), m_receipt(receipt)
{
    if (auto* p = qobject_cast<RectShape*>(panel())) {
        p->setFill(Qt::transparent);
        p->setStroke(Qt::transparent, 0);
    }
    buildSlides();
    m_references = std::make_unique<ReturnReferences>(*this);
    m_connected = std::make_unique<ConnectedPayments>(*this);
}

// The delegated constructor only borrows the pointer; ownership moves in the body, and m_receipt
// goes on pointing at the same object.
PrintDialog::PrintDialog(std::unique_ptr<ReceiptSource> receipt, QGraphicsItem* parent)
    : PrintDialog(receipt.get(), parent)
{
    m_ownedReceipt = std::move(receipt);
}

// The listeners capture this dialog, so they come off the keypad and the database first. The two
// helpers were built with a reference to the dialog and are released while its other members still
// exist.
PrintDialog::~PrintDialog()
{
    if (auto* k = GlobalStore::objectAs<KeyboardNumeric>(GlobalStore::VKEYBOARD_NUMERIC)) {
        k->removeAllListeners(this);
    }
    if (m_db) {
        m_db->removeAllListeners(this);
    }
    m_connected.reset();
    m_references.reset();
}

void PrintDialog::blockTouch()
{
    if (auto* t = GlobalStore::objectAs<PreventTouchOverlay>(GlobalStore::PREVENT_TOUCH)) {
        t->_activate();
    }
}

void PrintDialog::releaseTouch()
{
    if (auto* t = GlobalStore::objectAs<PreventTouchOverlay>(GlobalStore::PREVENT_TOUCH)) {
        t->_deactivate();
    }
}

// Showing and hiding.

void PrintDialog::layOut()
{
    ModalDialog::layOut();
    screenResize();
}

void PrintDialog::_show(const QString& slideName, const QVariantMap& given)
{
    // An answer still due from the former object would otherwise reach a list that this showing
    // may replace.
    if (m_db) {
        m_db->removeAllListeners(this);
    }
    m_db = SQLite::create();
    layOut();
    QVariantMap params = given;
    if (!params.contains(QStringLiteral("restart"))) {
        params.insert(QStringLiteral("restart"), true);
    }
    QString name = slideName;
    if (name.isEmpty() || name == QLatin1String("default")) {
        _isVoidPart = false;
        // One negative line is enough: quantities 2 and -1 make the receipt a return, which starts
        // at its reference list instead of the payment slide.
        for (const QVariant& l : m_receipt->receiptLines()) {
            if (l.toMap().value(QStringLiteral("quantity")).toDouble() < 0) {
                _isVoidPart = true;
            }
        }
        name = _isVoidPart ? QStringLiteral("voidpart_list") : kPayment;
        // A new checkout: no payments, references or issue from the last one.
        m_invoiceIssue.reset();
        m_deliveryIssue.reset();
        m_issuingDelivery = false;
        m_connected->stop();
    }
    if (!m_slides.contains(name)) {
        return;
    }
    _screenLast = _screenCurr;
    _screenCurr = name;
    // While a return slide is in view the progress slide stays the earlier one, so progressButton
    // does not look for its button there.
    if (name != QLatin1String("voidpart_list") && name != QLatin1String("voidpart_manual")) {
        m_progressSlide = name;
    }
    showSlideOnly(name);
    setUpSlide(name, params);
    bringToFront();
    releaseTouch();
    if (!_dialogOpened()) {
        openDialog(true);
    }
}

void PrintDialog::_hide(bool immediate)
{
    // Stored before the base class hides the dialog, because hidden() reads it to decide about the
    // blocker.
    m_hideImmediate = immediate;
    ModalDialog::_hide(immediate);
}

void PrintDialog::hidden()
{
    ModalDialog::hidden();
    // Put out of sight at once, the dialog leaves the blocker to whoever hid it: the sales
    // screen does so at every showing, possibly while its own work still blocks touches.
    if (!m_hideImmediate) {
        releaseTouch();
    }
}

CustomButton* PrintDialog::progressButton() const
{
    CheckoutSlide* s = slide(m_progressSlide);
    return s ? s->button(QStringLiteral("ok")) : nullptr;
}
