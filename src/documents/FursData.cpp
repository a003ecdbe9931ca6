/*
 * Builds the JSON request that has an invoice confirmed by the tax authority. build copies the
 * head fields, lets vatGroups sum the lines by tax rate and writes amounts through amountText. The
 * total and the groups both come from the lines' `total_price`, so the lines must be complete
 * before the call. Head fields that are missing become empty text or 0 instead of being left out.
 */
#include "documents/FursData.h"

#include "core/FormatHelper.h"

#include <QJsonArray>

#include <cmath>
#include <map>
#include <utility>

namespace {

QString text(const QVariantMap& row, const char* key)
{
    const QVariant v = row.value(QLatin1String(key));
    return v.isNull() ? QString() : v.toString();
}

qint64 integer(const QVariantMap& row, const char* key)
{
    // Rounds to the nearest whole number instead of truncating; a missing or non-numeric field
    // gives 0.
    return static_cast<qint64>(std::llround(row.value(QLatin1String(key)).toDouble()));
}

double number(const QVariant& v)
{
    return v.toDouble();
}

// Rates travel as fractions with at most six decimals; the key keeps groups apart exactly.
qint64 rateKey(double rate)
{
    // 0.22 gives 220000 and 0.095 gives 95000, so rates that differ by binary noise alone share a
    // group.
    return std::llround(rate * 1e6);
}

double zeroIfUnusable(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

QString FursData::amountText(double value)
{
    // Written straight from the value: rounding it first would move negative ties towards zero.
    return FormatHelper::fixedPoint(zeroIfUnusable(value), 2);
}

QJsonArray FursData::vatGroups(const QVariantList& lines)
{
    struct Group
    {
        double rate = 0;
        qint64 nontaxId = 0;
        double gross = 0;
    };
    // Ordered by rate, then (for rate 0) by the kind of supply without tax.
    std::map<std::pair<qint64, qint64>, Group> groups;
    for (const QVariant& v : lines) {
        const QVariantMap line = v.toMap();
        const double rate = number(line.value(QStringLiteral("vat")));
        const qint64 nontax = integer(line, "vat_nontaxable_id");
        const qint64 key = rateKey(rate);
        // For a taxed rate the second part of the key is 0, so lines with different
        // `vat_nontaxable_id` stay together and the group reports the id of its first line.
        auto [it, fresh] = groups.try_emplace({key, key == 0 ? nontax : 0});
        if (fresh) {
            it->second.rate = rate;
            it->second.nontaxId = nontax;
        }
        it->second.gross += number(line.value(QStringLiteral("total_price")));
    }
    QJsonArray out;
    for (const auto& [key, g] : groups) {
        const double gross = zeroIfUnusable(g.gross);
        // Prices include the tax: a gross of 12.20 at 0.22 gives a net of 10.00. The tax is the
        // remainder, 2.20, and is not computed from the rate, so that net and tax add up to the
        // gross.
        const double net = zeroIfUnusable(FormatHelper::_roundNum(gross / (1 + g.rate), 2));
        const double tax = zeroIfUnusable(gross - net);
        // The rate goes out in percent; rounding to four decimals drops noise such as 0.07 * 100
        // giving 7.000000000000001.
        out.append(QJsonObject{
            {QStringLiteral("tax_rate"), FormatHelper::_roundNum(g.rate * 100, 4)},
            {QStringLiteral("nontax_id"), g.nontaxId},
            {QStringLiteral("taxable_amount"), amountText(net)},
            {QStringLiteral("tax_amount"), amountText(tax)},
        });
    }
    return out;
}

QJsonObject FursData::build(const InvoiceData& invoice, bool delayed)
{
    const QVariantMap& head = invoice.head;
    const QString total = amountText(invoice.total());
    QJsonObject out{
        {QStringLiteral("issue_datetime"), text(head, "invoice_datetime")},
        {QStringLiteral("numbering_structure"), QStringLiteral("B")},
        {QStringLiteral("business_premise_id"), text(head, "business_premise_prefix")},
        {QStringLiteral("electronic_device_id"), text(head, "pos_prefix")},
        {QStringLiteral("invoice_number"), integer(head, "doc_number")},
        {QStringLiteral("customer_vat_number"), text(head, "partner_vat_num")},
        {QStringLiteral("operator_tax_number"), text(head, "employee_vat_num")},
        {QStringLiteral("foreign_operator"), integer(head, "employee_foreign")},
        {QStringLiteral("subsequent_submit"), delayed ? 1 : 0},
        {QStringLiteral("zoi"), text(head, "furs_zoi")},
        {QStringLiteral("qrcode"), text(head, "furs_qr_value")},
        {QStringLiteral("vats"), vatGroups(invoice.content)},
        {QStringLiteral("invoice_amount"), total},
        {QStringLiteral("payment_amount"), total},
    };
    // A nonzero `synced` adds two members that name the remote invoice to update; otherwise both
    // are left out.
    if (integer(head, "synced") != 0) {
        out.insert(QStringLiteral("update_module"), QStringLiteral("pos"));
        out.insert(QStringLiteral("update_invoice_id"), integer(head, "synced_remote_id"));
    }
    // A list that is set but empty still gives an empty `references` array; the member is absent
    // when the optional is unset.
    if (invoice.references) {
        QJsonArray refs;
        for (const QVariant& v : *invoice.references) {
            const QVariantMap ref = v.toMap();
            refs.append(QJsonObject{
                {QStringLiteral("business_premise_id"), text(ref, "business_premise_prefix")},
                {QStringLiteral("electronic_device_id"), text(ref, "pos_prefix")},
                {QStringLiteral("invoice_number"), integer(ref, "doc_number")},
                {QStringLiteral("issue_datetime"), text(ref, "doc_datetime")},
            });
        }
        out.insert(QStringLiteral("references"), refs);
    }
    return out;
}
