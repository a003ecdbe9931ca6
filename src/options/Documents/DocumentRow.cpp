/*
 * Converts between the list query's loose record and a typed row, and builds the texts that the
 * list and the dialogs show from it. title() builds on numberText(), so both always show the same
 * number.
 */
#include "options/Documents/DocumentRow.h"

#include "core/FormatHelper.h"
#include "core/LangPack.h"

DocumentRow DocumentRow::fromRecord(const QVariantMap& r)
{
    // A column missing from the record gives 0 or an empty string and no error, so a misspelt key
    // goes unnoticed.
    DocumentRow d;
    d.id = r.value(QStringLiteral("id")).toLongLong();
    d.type = r.value(QStringLiteral("type")).toString();
    d.doc_format = r.value(QStringLiteral("doc_format")).toInt();
    d.doc_number = r.value(QStringLiteral("doc_number")).toLongLong();
    d.doc_prefix = r.value(QStringLiteral("doc_prefix")).toString();
    d.business_premise_prefix = r.value(QStringLiteral("business_premise_prefix")).toString();
    d.pos_prefix = r.value(QStringLiteral("pos_prefix")).toString();
    d.doc_datetime = r.value(QStringLiteral("doc_datetime")).toString();
    d.voided_full = r.value(QStringLiteral("voided_full")).toInt();
    d.furs = r.value(QStringLiteral("furs")).toInt();
    d.furs_confirmed = r.value(QStringLiteral("furs_confirmed")).toInt();
    d.total_price = FormatHelper::_convertNumberToFloat(r.value(QStringLiteral("total_price")));
    return d;
}

QVariantMap DocumentRow::toRecord() const
{
    // The keys must match those in fromRecord(), because a record made here can be read back into
    // a row; a new field has to be added in both places.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("type"), type},
            {QStringLiteral("doc_format"), doc_format},
            {QStringLiteral("doc_number"), doc_number},
            {QStringLiteral("doc_prefix"), doc_prefix},
            {QStringLiteral("business_premise_prefix"), business_premise_prefix},
            {QStringLiteral("pos_prefix"), pos_prefix},
            {QStringLiteral("doc_datetime"), doc_datetime},
            {QStringLiteral("voided_full"), voided_full},
            {QStringLiteral("furs"), furs},
            {QStringLiteral("furs_confirmed"), furs_confirmed},
            {QStringLiteral("total_price"), total_price}};
}

QString DocumentRow::numberText() const
{
    // Format 2 passes the premise and device prefixes and leaves doc_prefix out; other formats
    // pass doc_prefix and the device prefix and leave the premise out.
    if (doc_format == 2) {
        return FormatHelper::_formatDocNumber(
            doc_number, {}, QStringList{business_premise_prefix, pos_prefix}, false);
    }
    return FormatHelper::_formatDocNumber(doc_number, doc_prefix, pos_prefix, true);
}

QString DocumentRow::title() const
{
    // Any type other than "delivery_order", even an empty one, is titled as an invoice.
    const QString kind = LangPack::tr(isInvoice() ? QStringLiteral("invoice_doc")
                                                  : QStringLiteral("delivery_order_doc"));
    return kind + QLatin1Char(' ') + numberText();
}

QString DocumentRow::dateTimeText() const
{
    // Both parts are taken from the one doc_datetime string.
    return FormatHelper::_formatDateAsString(doc_datetime) + QStringLiteral(", ") +
           FormatHelper::_formatTimeAsString(doc_datetime, false);
}
