#pragma once

#include <QObject>

// The options menu as the checkout uses it: the open-order count it is asked to refresh.
class OrdersMenuStandIn : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void _ordersUpdateCount() { ++countUpdates; }
    int countUpdates = 0;
};
