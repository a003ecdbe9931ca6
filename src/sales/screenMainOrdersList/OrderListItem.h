#pragma once

#include "sales/screenMainOrdersList/OpenOrderRow.h"
#include "shell/ScrollListItem.h"
#include "ui/Tween.h"

// An open order, 480 x 51: its running number, position title and note, the times of its
// start and last save, and its total. A tap sends "openOrder" {data}. A move judges both axes:
// mainly vertical drags the list, mainly sideways does nothing.
class OrderListItem : public ScrollListItem
{
    Q_OBJECT
public:
    static constexpr qreal W = 480;
    static constexpr qreal H = 51;

    OrderListItem(int index, const OpenOrderRow& row, int number);
    ~OrderListItem() override;
    const OpenOrderRow& _orderData() const { return m_order; }
    QString tapEventType() const override { return QStringLiteral("openOrder"); }
    QVariantMap tapEventParams() const override { return {{QStringLiteral("data"), _itemData()}}; }
    void _addEffectExec();
    void _highlight() override { _addEffectExec(); }

    QString numberText() const;
    QString timesText() const;
    QString totalText() const;

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    OpenOrderRow m_order;
    int m_number;
    qreal m_highlight = 0;
    QPointF m_press;
    bool m_watching = false;
    bool m_dragged = false;
    Tween::Ptr m_fade;
};
