#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

// The demo business: a Slovene company with one business premise and one device, three
// employees, positions in groups, payment types, opening hours and the partner register's
// first contents.
class DemoData
{
public:
    static QString companyTaxNumber(); // eight digits
    static QString devicePrefix() { return QStringLiteral("BLAG1"); }
    static QString premisePrefix() { return QStringLiteral("PP1"); }

    // The reply of "get_settings". `overrides` replace flat fields (text values; "1"/"0" and
    // numbers are sent as numbers). The numbers are the next invoice and delivery-order numbers.
    static QJsonObject settings(const QString& companyTitle, int year, int nextInvoice,
                                int nextDeliveryOrder, const QMap<QString, QString>& overrides);
    static QJsonArray employees();
    static QJsonArray positions();
    static QJsonArray paymentTypes();
    static QJsonArray schedule();
    // Partners as the back office holds them (no id, sync_key or change time yet).
    static QJsonArray partners();
};
