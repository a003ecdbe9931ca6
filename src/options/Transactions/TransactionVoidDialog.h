#pragma once

#include "options/OptionDialog.h"
#include "options/Transactions/TransactionRow.h"
#include "platform/Clock.h"
#include "ui/Theme.h"

#include <memory>

class CustomLoginInput;
class PaymentBankart;
class PaymentMoneta;
class TextField;

// The void of one stored payment transaction: a card payment through the card terminal, a
// mobile payment through the back office. Asks for a reason, shows the terminal's messages
// while a card void runs and offers Retry and Back on a terminal error; on success it closes,
// sends "refreshList" and starts a synchronisation of payment transactions.
class TransactionVoidDialog : public OptionDialog
{
    Q_OBJECT
public:
    static inline const QString REFRESH_LIST = QStringLiteral("refreshList");
    static inline const QString INFO = QStringLiteral("transaction_info");
    static inline const QString STATUS_BANKART = QStringLiteral("void_status_bankart");
    static inline const QString ERROR_BANKART = QStringLiteral("void_error_bankart");
    static inline const QString ERROR_MONETA = QStringLiteral("void_error_moneta");
    static constexpr qint64 kStartDelayMs = 300;

    explicit TransactionVoidDialog(QGraphicsItem* parent = nullptr);
    ~TransactionVoidDialog() override;

    // A row given replaces the held one; the dialog passes none to change slides.
    void _show(const TransactionRow* row, const QString& slide = INFO,
               const QVariantMap& options = {});
    void _show(const TransactionRow& row) { _show(&row); }
    void _hide(bool immediate = false) override;
    // Drops a card void still waiting for its start; the screen calls it as it starts closing.
    void cancelPendingStart();

    QString currentSlide() const { return m_current; }
    const TransactionRow& row() const { return m_row; }
    bool cardVoidPending() const { return m_startTimer != 0; }
    bool voidRunning() const { return m_bankart || m_moneta; }
    CustomLoginInput* reasonInput() const { return m_reason; }
    CustomButton* voidButton() const { return m_void; }
    CustomButton* cancelButton() const { return m_cancel; }
    CustomButton* retryButton() const { return m_retry; }
    CustomButton* statusBackButton() const { return m_statusBack; }
    CustomButton* errorBackButton() const { return m_errorBack; }
    TextField* referenceField() const { return m_reference; }
    TextField* kindField() const { return m_kind; }
    TextField* statusField() const { return m_status; }
    TextField* instructionField() const { return m_instruction; }
    TextField* errorTitleField() const { return m_errorTitle; }
    TextField* errorField() const { return m_errorText; }

protected:
    void hidden() override;

private:
    // The dialog's labels wrap.
    TextField* label(DisplayObject* parent, const QString& name, qreal size, bool bold, qreal y,
                     const QColor& colour = Theme::textOnDark) const;
    void voidTapped();
    void startCardVoid();
    void startMobileVoid();
    void dropCardVoid();
    void dropMobileVoid();
    void showStatus(const QString& text);
    void succeeded();

    TransactionRow m_row;
    QString m_current;
    std::shared_ptr<PaymentBankart> m_bankart;
    std::shared_ptr<PaymentMoneta> m_moneta;
    Clock::TimerId m_startTimer = 0;
    DisplayObject* m_info = nullptr;
    DisplayObject* m_statusSlide = nullptr;
    DisplayObject* m_errorSlide = nullptr;
    TextField* m_infoTitle = nullptr;
    TextField* m_reference = nullptr;
    TextField* m_kind = nullptr;
    TextField* m_date = nullptr;
    TextField* m_amount = nullptr;
    CustomLoginInput* m_reason = nullptr;
    CustomButton* m_void = nullptr;
    CustomButton* m_cancel = nullptr;
    TextField* m_statusTitle = nullptr;
    TextField* m_instruction = nullptr;
    TextField* m_statusLabel = nullptr;
    TextField* m_status = nullptr;
    CustomButton* m_statusBack = nullptr;
    CustomButton* m_retry = nullptr;
    TextField* m_errorTitle = nullptr;
    TextField* m_errorText = nullptr;
    CustomButton* m_errorBack = nullptr;
};
