#pragma once

#include "shell/AmountDialog.h"

// Records a cash deposit (an amount and a note) for the logged-in employee; after the write it
// fades out and starts a background synchronisation of deposits. It reports no outcome.
class CashDepositDialog : public AmountDialog
{
    Q_OBJECT
public:
    explicit CashDepositDialog(QGraphicsItem* parent = nullptr);

    void _show();

protected:
    void confirm() override;
    void cancel() override;
    void written(const QVariant& lastId) override;
};
