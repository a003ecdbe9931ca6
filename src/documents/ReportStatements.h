#pragma once

#include <QString>
#include <QStringList>

// The statements of the daily report, one per step. Documents are found by their time (the
// window's bounds :start and :end), lines by their head's id, so that each step uses the
// indexes on the date columns and the referring columns. With `own` set every step that reads
// documents also requires its employee column to equal :employee; with `deliveryOrders` the
// delivery orders join in (:delivery_title names their summary row). Articles take :type.
class ReportStatements
{
public:
    static QString schedule();
    static QString summary(bool own, bool deliveryOrders);
    static QString startCash(bool own); // :open is the end time of a shift still open
    static QString deposits(bool own);
    static QString vats(bool own);
    static QString employees(bool own, bool deliveryOrders);
    static QString articles(bool own, bool deliveryOrders);
    // Every statement that reads documents, for checking their query plans.
    static QStringList all(bool own, bool deliveryOrders);
};
