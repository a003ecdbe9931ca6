#pragma once

#include "options/Transactions/TransactionRow.h"
#include "shell/ScrollListItem.h"

class CustomButton;
class TextField;

// One row of the transactions list, 50 units high: reference, date and time, kind, amount and
// the Void button, active only for a manager on a payment no void stands against. A tap on the
// active button sends "buttonTapped" {button: "void", data: the row's record}.
class TransactionListItem : public ScrollListItem
{
    Q_OBJECT
public:
    static inline const QString BUTTON_TAPPED = QStringLiteral("buttonTapped");
    static constexpr qreal kHeight = 50;

    TransactionListItem(int index, const QVariantMap& record, qreal width,
                        QGraphicsItem* parent = nullptr);

    const TransactionRow& row() const { return m_row; }
    CustomButton* voidButton() const { return m_void; }
    TextField* kindField() const { return m_kind; }

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    TransactionRow m_row;
    CustomButton* m_void = nullptr;
    TextField* m_kind = nullptr;
    QPointF m_pressAt;
};
