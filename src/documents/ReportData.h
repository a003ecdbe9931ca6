#pragma once

#include <QVariantList>
#include <QVariantMap>

// The daily report of one business day. Amounts and quantities are sums rounded to the
// columns' 6 decimals.
struct ReportData
{
    QVariantList summary;            // {title, total_price, order_num} ascending by order_num
    double summary_start_cash = 0;   // the starting cash
    double summary_deposit_cash = 0; // the day's cash deposits with a minus sign
    QVariantList vats;               // {perc, value} ascending by rate
    QVariantList employees;          // {em_id, title, total_price} ascending by title
    QVariantList articles;           // {art_id, title, total_quantity}, most sold first
    QVariantList services;           // as articles

    QVariantMap toMap() const;
};
