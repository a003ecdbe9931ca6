#pragma once

#include "options/OptionListItem.h"
#include "options/Transactions/TransactionRow.h"

class TextField;

// One row of the transactions list, 50 units high: reference, date and time, kind, amount and
// the Void button, active only for a manager on a payment no void stands against. A tap on the
// active button sends "buttonTapped" {button: "void", data: the row's record}.
class TransactionListItem : public OptionListItem
{
    Q_OBJECT
public:
    static constexpr qreal kHeight = 50;

    TransactionListItem(int index, const QVariantMap& record, qreal width,
                        QGraphicsItem* parent = nullptr);

    const TransactionRow& row() const { return m_row; }
    CustomButton* voidButton() const { return m_void; }
    TextField* kindField() const { return m_kind; }

protected:
    QVariantMap tapRecord() const override;

private:
    TransactionRow m_row;
    CustomButton* m_void = nullptr;
    TextField* m_kind = nullptr;
};
