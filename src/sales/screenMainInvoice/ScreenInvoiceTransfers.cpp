/*
 * Loads a document handed over as a map with a `head` and an optional `content` list into the
 * partner dialog, the totals and the item list. The caller asks acceptsTransfer first and then
 * calls loadTransfer, which keeps both parts in _transferHead and _transferContent. transferLookup
 * then walks the lines one query at a time: each answer is written back into its line and starts
 * the search for the next article. When the lines are used up, transferLines fills the screen in
 * one go; an SQL error ends in loadFailed instead, before transferLines has run.
 */
#include "sales/screenMainInvoice/ScreenInvoice.h"

#include "core/SQLite.h"
#include "sales/screenMainInvoice/ArtData.h"
#include "sales/screenMainInvoice/InvoiceList.h"
#include "sales/screenMainInvoice/InvoiceTotals.h"
#include "sales/screenMainInvoice/PartnerDialog.h"

#include <utility>

// Transferred documents: checked, then loaded after a look-up of each line's article.

bool ScreenInvoice::acceptsTransfer(const QVariantMap& document) const
{
    return acceptsTransfer() && transferValid(document);
}

bool ScreenInvoice::acceptsTransfer() const
{
    // A second transfer during a load would replace _transferContent while the running look-ups
    // still index into it.
    return !receiptFrozen() && !m_loading;
}

// Judges the document's shape only and changes nothing; one bad line rejects the whole document.
bool ScreenInvoice::transferValid(const QVariant& document)
{
    if (document.typeId() != QMetaType::QVariantMap) {
        return false;
    }
    const QVariantMap doc = document.toMap();
    // A missing `head` gives an invalid QVariant, so it fails here just like a head of the wrong
    // type.
    if (doc.value(QStringLiteral("head")).typeId() != QMetaType::QVariantMap) {
        return false;
    }
    // A head alone is enough: loadTransfer then gets an empty list and transferLookup goes
    // straight to transferLines. A `content` that is present but no list is refused.
    if (!doc.contains(QStringLiteral("content"))) {
        return true;
    }
    const QVariant content = doc.value(QStringLiteral("content"));
    if (content.typeId() != QMetaType::QVariantList) {
        return false;
    }
    for (const QVariant& v : content.toList()) {
        if (v.typeId() != QMetaType::QVariantMap) {
            return false;
        }
        const QVariantMap line = v.toMap();
        if (!ArtData::isArticleId(line.value(QStringLiteral("art_id")))) {
            continue; // dropped at the load
        }
        // Unlike the discount, these three are tested even when the key is absent.
        for (const char* f : {"price", "vat", "quantity"}) {
            if (!ArtData::isNumber(line.value(QLatin1String(f)))) {
                return false;
            }
        }
        // A line without a discount has none.
        const QString discount = QStringLiteral("discount");
        if (line.contains(discount) && !ArtData::isNumber(line.value(discount))) {
            return false;
        }
        // Only the VAT has a lower bound: 0 passes and -1 rejects the document, while a negative
        // price or quantity is let through.
        if (ArtData::number(line.value(QStringLiteral("vat"))) < 0) {
            return false;
        }
    }
    return true;
}

// Expects a document that acceptsTransfer has approved, since toMap and toList turn a wrong type
// into an empty value without an error. The parts are copied to members because the look-ups go on
// in event handlers that no longer have `document`.
void ScreenInvoice::loadTransfer(const QVariantMap& document)
{
    _transferHead = document.value(QStringLiteral("head")).toMap();
    _transferContent = document.value(QStringLiteral("content")).toList();
    beginLoad([this] {
        m_loadDb = SQLite::create();
        transferLookup(0);
    });
}

void ScreenInvoice::transferLookup(int index)
{
    while (
        index < _transferContent.size() &&
        !ArtData::isArticleId(_transferContent.at(index).toMap().value(QStringLiteral("art_id")))) {
        ++index;
    }
    if (index >= _transferContent.size()) {
        transferLines();
        return;
    }
    // Only one look-up may be listened for at a time. A handler left from an earlier line would
    // also answer this query and write the row to its own index.
    m_loadDb->removeAllListeners(this);
    m_loadDb->addEventListener(kSqlComplete, this, [this, index](const CustomEvent& e) {
        m_loadDb->removeAllListeners(this);
        QVariantMap line = _transferContent.at(index).toMap();
        // An article that is not found gives no row, and value(0) then yields an empty map: the
        // image becomes an empty string and the load goes on. The inserts replace values the
        // document sent under the same keys.
        const QVariantMap row = e.params().value(QStringLiteral("data")).toList().value(0).toMap();
        line.insert(QStringLiteral("vat_percents"),
                    ArtData::number(row.value(QStringLiteral("vat_percents"))));
        line.insert(QStringLiteral("vat_nontaxable_id"),
                    ArtData::number(row.value(QStringLiteral("vat_nontaxable_id"))));
        line.insert(QStringLiteral("image"),
                    row.value(QStringLiteral("image_file_local")).toString());
        // `line` is a copy, so it has to be stored back before the next look-up for transferLines
        // to see the result.
        _transferContent[index] = line;
        transferLookup(index + 1);
    });
    m_loadDb->addEventListener(kSqlError, this, [this](const CustomEvent&) {
        m_loadDb->removeAllListeners(this);
        loadFailed();
    });
    // Sent after both listeners are in place, so that neither a result nor an error can be missed.
    m_loadDb->_sqlQuery(
        QStringLiteral("SELECT vat_percents, vat_nontaxable_id, image_file_local "
                       "FROM articles WHERE id = :id"),
        {{QStringLiteral("id"),
          ArtData::number(_transferContent.at(index).toMap().value(QStringLiteral("art_id")))}});
}

void ScreenInvoice::transferLines()
{
    const QString title = _transferHead.value(QStringLiteral("partner_title")).toString();
    // Without a partner title the head's partner fields are ignored, and _partnerData, the dialog
    // and the totals stay as they are.
    if (!title.isEmpty()) {
        _partnerData = QVariantMap{
            {QStringLiteral("id"),
             ArtData::number(_transferHead.value(QStringLiteral("partner_id")))},
            {QStringLiteral("code"),
             _transferHead.value(QStringLiteral("partner_code")).toString()},
            {QStringLiteral("title"), title},
            {QStringLiteral("title2"),
             _transferHead.value(QStringLiteral("partner_title2")).toString()},
            {QStringLiteral("address"),
             _transferHead.value(QStringLiteral("partner_address")).toString()},
            {QStringLiteral("zip"), _transferHead.value(QStringLiteral("partner_zip")).toString()},
            {QStringLiteral("city"),
             _transferHead.value(QStringLiteral("partner_city")).toString()},
            {QStringLiteral("vat_num"),
             _transferHead.value(QStringLiteral("partner_vat_num")).toString()},
            {QStringLiteral("tel"), _transferHead.value(QStringLiteral("partner_tel")).toString()},
            {QStringLiteral("email"),
             _transferHead.value(QStringLiteral("partner_email")).toString()},
            {QStringLiteral("discount"), 0}};
        _partnerDialog->_setPartner(_partnerData);
        // Its id is the sender's: an edit of it is saved as a new row of this device.
        _partnerDialog->markTransferred();
        _invoiceTotals->_partnerSet(_partnerData);
    }
    const int p = ArtData::precision();
    for (const QVariant& v : std::as_const(_transferContent)) {
        // The two inserts below must follow this conversion, because they override whatever it
        // returns for those keys.
        QVariantMap line = ArtData::fromStoredLine(v.toMap(), p);
        // Transferred lines show no bar code and carry tax id 0.
        line.insert(QStringLiteral("bar_code"), QString());
        line.insert(QStringLiteral("vat_id"), 0);
        _invoiceList->_addItem(line, false, false, false);
    }
    endLoad();
}
