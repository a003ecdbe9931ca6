/*
 * Groups document lines by VAT rate and turns the groups into printable rows. The constructor
 * gives each new rate a letter and sums its gross amounts, rows() sorts the rates and has split()
 * work out net and tax, and printValues() formats the rows and adds up the totals. Amounts are
 * rounded at each stage so that binary fractions don't pile up.
 */
#include "documents/VatRates.h"

#include "core/FormatHelper.h"

#include <algorithm>
#include <cmath>

namespace {

// The decimals of every amount, rate and quantity column.
constexpr int kColumnDecimals = 6;

// The division in split() gives infinity or NaN at a rate of -1; 0 keeps such a value out of the
// sums.
double finiteOrZero(double v)
{
    return std::isfinite(v) ? v : 0;
}

} // namespace

double VatRates::amount(const QVariant& value)
{
    return finiteOrZero(FormatHelper::_roundNum(value, kColumnDecimals));
}

qint64 VatRates::rateKey(const QVariant& rate)
{
    // A rate of 0.095 gives 95000. Rounding to the nearest integer matters, as cutting off a
    // product just below it would give 94999 and a separate rate.
    return std::llround(amount(rate) * 1e6);
}

QString VatRates::percentText(double rate)
{
    // Rounded again after multiplying, since 0.07 * 100 gives 7.000000000000001.
    return FormatHelper::_formatNumber(FormatHelper::_roundNum(rate * 100, kColumnDecimals));
}

QString VatRates::quantityText(const QVariant& quantity)
{
    return FormatHelper::_formatNumber(amount(quantity));
}

VatRates::VatRates(const QVariantList& lines)
{
    for (const QVariant& v : lines) {
        const QVariantMap line = v.toMap();
        const qint64 key = rateKey(line.value(QStringLiteral("vat")));
        const double total = amount(line.value(QStringLiteral("total_price")));
        auto it = std::find_if(m_rates.begin(), m_rates.end(),
                               [key](const Rate& r) { return r.key == key; });
        if (it == m_rates.end()) {
            // "A", "B", … through the character codes from 65 upwards.
            m_rates.append({key, QString(QChar(65 + static_cast<int>(m_rates.size()))), total});
        } else {
            it->gross = amount(it->gross + total);
        }
    }
}

QString VatRates::letterOf(const QVariant& rate) const
{
    const qint64 key = rateKey(rate);
    for (const Rate& r : m_rates) {
        if (r.key == key) {
            return r.letter;
        }
    }
    // A rate that none of the lines had gets no letter.
    return {};
}

VatRates::Row VatRates::split(double rate, double gross, int decimals)
{
    Row row;
    row.rate = rate;
    row.gross = finiteOrZero(gross);
    // A gross of 10.00 at 0.22 with two decimals gives 10 / 1.22 = 8.1967, so net 8.20 and tax
    // 1.80. Taking tax as the difference makes both add up to the gross, which rounding each alone
    // would not ensure.
    row.net = finiteOrZero(FormatHelper::_roundNum(row.gross / (1 + rate), decimals));
    row.tax = finiteOrZero(row.gross - row.net);
    return row;
}

QList<VatRates::Row> VatRates::rows(int decimals) const
{
    // Letters were fixed at first appearance, so after sorting "B" at 9.5 % can stand before "A"
    // at 22 %.
    QList<Rate> sorted = m_rates;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Rate& a, const Rate& b) { return a.key < b.key; });
    QList<Row> out;
    out.reserve(sorted.size());
    for (const Rate& r : sorted) {
        Row row = split(static_cast<double>(r.key) / 1e6, r.gross, decimals);
        row.letter = r.letter;
        out.append(row);
    }
    return out;
}

QVariantMap VatRates::printValues(const QList<Row>& rows, int decimals)
{
    QVariantList list;
    double net = 0, tax = 0, gross = 0;
    for (const Row& r : rows) {
        // The totals add up the rounded rows, so they agree with the columns printed above them.
        net = amount(net + r.net);
        tax = amount(tax + r.tax);
        gross = amount(gross + r.gross);
        QVariantMap row{
            {QStringLiteral("vat_row_percents"), percentText(r.rate)},
            {QStringLiteral("vat_row_novat_total"), FormatHelper::_formatPrice(r.net, decimals)},
            {QStringLiteral("vat_row_vat_total"), FormatHelper::_formatPrice(r.tax, decimals)},
            {QStringLiteral("vat_row_total"), FormatHelper::_formatPrice(r.gross, decimals)},
        };
        if (!r.letter.isEmpty()) {
            row.insert(QStringLiteral("vat_char"), r.letter);
        }
        list.append(row);
    }
    return {{QStringLiteral("vat_row"), list},
            {QStringLiteral("vat_novat_total"), FormatHelper::_formatPrice(net, decimals)},
            {QStringLiteral("vat_vat_total"), FormatHelper::_formatPrice(tax, decimals)},
            {QStringLiteral("vat_total"), FormatHelper::_formatPrice(gross, decimals)}};
}
