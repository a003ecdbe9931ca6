/*
 * Settles the invoice, order and delivery numbers from the stored values and a reply. A stored
 * number counts only if its year is the given one. Invoices and deliveries also end up at least
 * one above the highest number passed in, while orders use nothing of the reply but its prefix.
 */
#include "backoffice/Sync/DocumentNumbers.h"

#include "backoffice/ApiResponse.h"
#include "backoffice/Sync/SyncValues.h"

#include <algorithm>
#include <cmath>

namespace {

// A stored sequence value; 0, missing or no number reads as `fallback`.
qint64 storedNumber(const QString& text, qint64 fallback)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok && n != 0 ? n : fallback;
}

// A number of the back office; missing or no whole number counts as 1.
qint64 replyNumber(const QVariant& value)
{
    const double n = ApiResponse::numeric(value);
    // Up to 9e15 a double holds whole numbers exactly, so the cast loses nothing. 0, -3 and 2.5
    // all give 1.
    if (!std::isfinite(n) || n < 1 || std::floor(n) != n || n > 9e15) {
        return 1;
    }
    return static_cast<qint64>(n);
}

} // namespace

DocumentNumbers::Merged DocumentNumbers::merge(const Stored& stored, const QVariantMap& reply,
                                               int year, qint64 invoiceMax, qint64 deliveryMax)
{
    Merged out;
    const QString docFormat = SyncValues::text(reply.value(QStringLiteral("doc_format")));
    const QString prefix = stored.docPrefix;
    const QString replyPrefix = SyncValues::text(reply.value(QStringLiteral("doc_prefix")));
    const QString premise = stored.bpPrefix;
    const QString replyPremise =
        SyncValues::text(reply.value(QStringLiteral("business_premise_prefix")));

    const qint64 l = storedNumber(stored.docLastNumber, 1);
    // A missing year reads as the current one passed in, so it does not rule the stored number
    // out.
    const qint64 ly = storedNumber(stored.docLastYear, year);
    const qint64 s = replyNumber(reply.value(QStringLiteral("doc_last_number")));
    bool keep = ly == year && l > s;
    // Format 1 needs the same non-empty prefix on both sides, format 2 the same premise as well;
    // any other format takes the reply's number.
    if (docFormat == QLatin1String("1")) {
        keep = keep && !prefix.isEmpty() && prefix == replyPrefix;
    } else if (docFormat == QLatin1String("2")) {
        keep = keep && !prefix.isEmpty() && !premise.isEmpty() && prefix == replyPrefix &&
               premise == replyPremise;
    } else {
        keep = false;
    }
    // Stored 120 kept over a reply of 100 gives 120 when invoiceMax is 110, but 131 when it is
    // 130.
    out.invoice = std::max(keep ? l : s, invoiceMax + 1);

    const qint64 lo = storedNumber(stored.ordersLastNumber, 1);
    const qint64 loy = storedNumber(stored.ordersLastYear, year);
    // Unlike for invoices, two empty prefixes count as equal here.
    out.orders = (loy == year && prefix == replyPrefix && lo > 1) ? lo : 1;

    const qint64 ld = storedNumber(stored.deliveryLastNumber, 1);
    const qint64 ldy = storedNumber(stored.deliveryLastYear, year);
    const qint64 sd = replyNumber(reply.value(QStringLiteral("delivery_orders_doc_last_number")));
    // No prefix is compared: stored 7, reply 5 and deliveryMax 9 give 10.
    out.delivery = std::max((ldy == year && ld > sd) ? ld : sd, deliveryMax + 1);
    return out;
}
