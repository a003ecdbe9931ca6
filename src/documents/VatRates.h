#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// Rate letters and VAT rows of the printed documents (invoice, open order, delivery order,
// daily report). Rates are told apart by value at the columns' 6 decimals, so 0.22 and
// "0.220000" are one rate; every 0 % line shares one letter.
class VatRates
{
public:
    struct Row
    {
        double rate = 0;  // as a fraction
        QString letter;   // empty for the report, whose rows carry none
        double gross = 0; // VAT included
        double net = 0;   // gross / (1 + rate), rounded to the document's decimals
        double tax = 0;   // gross - net
    };

    // Letters in the order in which each rate first appears among the lines (each a record
    // with `vat` and `total_price`), and the gross sum of every rate.
    explicit VatRates(const QVariantList& lines);

    QString letterOf(const QVariant& rate) const;
    // One row per rate, ascending by rate, net rounded to `decimals`.
    QList<Row> rows(int decimals) const;

    // `vat_row` (with `vat_char` where a row has a letter) and the totals `vat_novat_total`,
    // `vat_vat_total` and `vat_total`, amounts with `decimals` decimals.
    static QVariantMap printValues(const QList<Row>& rows, int decimals);
    // Net and tax of a gross amount at one rate; what is no number counts as 0.
    static Row split(double rate, double gross, int decimals);
    // The rate in millionths: the key by which rates are told apart.
    static qint64 rateKey(const QVariant& rate);
    // The rate times 100 as a number text (22, 9,5), free of floating-point artefacts.
    static QString percentText(double rate);
    // A quantity or a sum of quantities as a number text, rounded to the columns' 6 decimals.
    static QString quantityText(const QVariant& quantity);
    // A value read as a number: text by its leading number, anything else 0; rounded to the
    // columns' 6 decimals so that sums carry no floating-point artefacts.
    static double amount(const QVariant& value);

private:
    struct Rate
    {
        qint64 key;
        QString letter;
        double gross;
    };
    QList<Rate> m_rates; // in order of first appearance
};
