#pragma once

#include "checkout/CheckoutAmounts.h"
#include "checkout/IssueHost.h"
#include "checkout/IssueRecords.h"
#include "checkout/VoidPartReference.h"
#include "shell/CustomButton.h"
#include "shell/ModalDialog.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

class CheckoutSlide;
class ConnectedPayments;
class CustomLoginInput;
class DeliveryOrderIssue;
class InvoiceIssue;
class PaymentTypeList;
class PaymentsList;
class ReceiptSource;
class ReturnReferences;
class SQLite;
class TextField;

// The checkout: a dialog over the sales screen that takes one receipt from its finish button
// to an issued invoice or delivery order. It shows one slide at a time; every button of every
// slide goes through buttonTapped, which acts by the slide in view. Sends "invoiceReset" {}
// once a document has been issued to its end.
//
// Beside the design's 13 slides there is "db_error": a document that could not be stored (or
// its number not read) shows it, with Retry (the same record and number) and Back (the
// payment slide as it was). While an approved card or mobile payment is among the payments the
// payment slide's Cancel and a return's Back are disabled: the receipt can only be settled.
//
// Where each part of the dialog is (one class, its parts in PrintDialog/):
//   PrintDialog.cpp                         construction, showing and hiding, touch blocker
//   PrintDialog/SlideTable.cpp              the slides, their sizes, controls and positions, the
//                                           texts of the message slides, and buttonTapped,
//                                           which hands a button to the part whose slide it is
//   PrintDialog/PaymentSlide.cpp            the payment slide: types, payments, amount on the
//                                           keypad, change, Confirm (checkPaymentType...), and
//                                           the partner and no-printer slides it leads to
//   PrintDialog/ConnectedPaymentSlides.cpp  card-terminal, mobile-payment and reference-entry
//                                           slides; the attempts are ConnectedPayments'
//   PrintDialog/IssuingHandOff.cpp          invoiceCreate, deliveryOrderCreate, IssueHost and the
//                                           buttons of the issuing chain's error and question
//                                           slides
//   PrintDialog/ReturnSlides.cpp            the return-reference slides; the search and the
//                                           chosen references are ReturnReferences'
// The amounts are CheckoutAmounts', the issuing chains InvoiceIssue's and DeliveryOrderIssue's.
class PrintDialog : public ModalDialog, public IssueHost
{
    Q_OBJECT
public:
    static const QStringList slideNames;

    explicit PrintDialog(ReceiptSource* receipt, QGraphicsItem* parent = nullptr);
    // The dialog keeps the receipt source for its life.
    PrintDialog(std::unique_ptr<ReceiptSource> receipt, QGraphicsItem* parent = nullptr);
    ~PrintDialog() override;

    Q_INVOKABLE void _show(const QString& slide = QStringLiteral("default"),
                           const QVariantMap& params = {});
    void _hide(bool immediate = false) override;
    void screenResize();
    void buttonTapped(const QString& slide, const QString& button);

    QString _screenCurr;
    QString _screenLast;
    bool _isVoidPart = false;
    CheckoutAmounts amounts;

    // Payment types, amounts and change.
    void setPaymentTypeList();
    void setPaymentTypeListCompleted(const CustomEvent& event);
    void paymentTypeSelected(const CustomEvent& event);
    void paymentAmountTapped();
    void keyboardKeyPress(const CustomEvent& event);
    void keyboardKeyPressAmount(const CustomEvent& event);
    void keyboardClose(const CustomEvent& event);
    void updateAmount();
    void checkPaymentType();
    void checkPaymentTypeContinue(const std::optional<QVariantMap>& reference = std::nullopt,
                                  bool approved = false);

    // Connected payments.
    void posTerminalExec();
    void monetaExec();
    void monetaCancel();
    void invoiceDocConnect();

    // Issuing.
    void invoiceCreate();
    void deliveryOrderCreate();
    void invoicePrintDuplicateContinue();

    // What the slides and the tests look at.
    CheckoutSlide* slide(const QString& name) const { return m_slides.value(name); }
    PaymentTypeList* paymentTypeList() const { return m_typeList; }
    PaymentsList* paymentsList() const { return m_paymentsList; }
    ReturnReferences* references() const { return m_references.get(); }
    ConnectedPayments* connected() const { return m_connected.get(); }
    const std::shared_ptr<InvoiceIssue>& invoiceIssue() const { return m_invoiceIssue; }
    const std::shared_ptr<DeliveryOrderIssue>& deliveryIssue() const { return m_deliveryIssue; }
    CustomLoginInput* noteField() const { return m_note; }
    CustomLoginInput* docConnectField() const { return m_docConnect; }
    TextField* amountField() const { return m_amount; }
    TextField* diffField() const { return m_diff; }
    ReceiptSource* receipt() const { return m_receipt; }
    const std::shared_ptr<SQLite>& db() const { return m_db; }
    // The button in the OK position of the slide whose progress the issuing steps show.
    CustomButton* progressButton() const;

    // IssueHost
    void issueProgress(const QString& langKey) override;
    void issueShow(const QString& slide, const QVariantMap& params = {}) override;
    void issueEnd() override;

    // Touch blocker and keypad of the shell, when it has them.
    static void blockTouch();
    static void releaseTouch();

protected:
    void layOut() override;
    void hidden() override;

private:
    // The name of the payment slide, and whether a slide's params ask it to start afresh
    // (they do unless they say "restart" false).
    static inline const QString kPayment = QStringLiteral("payment_type");
    static bool restartOf(const QVariantMap& params);

    // Slide table.
    void buildSlides();
    void setUpSlide(const QString& name, const QVariantMap& params);
    void setUpMessageSlide(const QString& name, const QVariantMap& params);
    void setButton(const QString& slide, const QString& role, const QString& langKey,
                   bool visible = true);
    void applyCancelLock();
    void showSlideOnly(const QString& name);

    // Each part sets up and answers its own slides: true when the slide is one of its own.
    bool setUpReturnSlide(const QString& name, const QVariantMap& params);
    bool setUpConnectedSlide(const QString& name, const QVariantMap& params);
    bool returnButtonTapped(const QString& name, const QString& button);
    bool paymentButtonTapped(const QString& name, const QString& button);
    bool connectedButtonTapped(const QString& name, const QString& button);
    bool issuingButtonTapped(const QString& name, const QString& button);

    // Payments.
    void buildPaymentSlide(CheckoutSlide* s);
    void setUpPaymentSlide(bool restart);

    // Issuing hand-off.
    IssueRecords::Inputs issueInputs() const;

    std::unique_ptr<ReceiptSource> m_ownedReceipt;
    ReceiptSource* m_receipt;
    QHash<QString, CheckoutSlide*> m_slides;
    QString m_progressSlide;
    std::shared_ptr<SQLite> m_db;
    PaymentTypeList* m_typeList = nullptr;
    PaymentsList* m_paymentsList = nullptr;
    bool m_typesReady = false;
    TextField* m_total = nullptr;
    TextField* m_amount = nullptr;
    TextField* m_diff = nullptr;
    TextField* m_diffCaption = nullptr;
    CustomLoginInput* m_note = nullptr;
    CustomLoginInput* m_docConnect = nullptr;
    std::unique_ptr<ReturnReferences> m_references;
    std::unique_ptr<ConnectedPayments> m_connected;
    std::shared_ptr<InvoiceIssue> m_invoiceIssue;
    std::shared_ptr<DeliveryOrderIssue> m_deliveryIssue;
    bool m_issuingDelivery = false;
    bool m_hideImmediate = false;
};
