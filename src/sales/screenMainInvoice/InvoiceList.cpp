/*
 * Keeps the receipt's lines and their sums. A record added either raises the quantity of the last
 * line or becomes a new InvoiceListItem, whose events for deletion, changed amounts and discount
 * edits are handled here. The sums are taken afresh from the line records each time, so no running
 * total can drift from the lines.
 */
#include "sales/screenMainInvoice/InvoiceList.h"

#include "sales/screenMainInvoice/ArtData.h"
#include "sales/screenMainInvoice/InvoiceListItem.h"

InvoiceList::InvoiceList(const QRectF& bounds, InvoiceHost* host, QGraphicsItem* parent)
    : ScrollList(bounds, Layout::Stack, parent), m_host(host)
{
}

InvoiceList::~InvoiceList() = default;

QList<InvoiceListItem*> InvoiceList::lines() const
{
    QList<InvoiceListItem*> out;
    for (ScrollListItem* i : _items()) {
        out << static_cast<InvoiceListItem*>(i);
    }
    return out;
}

ScrollListItem* InvoiceList::makeItem(int index, const QVariantMap& record)
{
    // The printed number is the count of lines so far plus one, which holds as long as the new
    // line is not yet in _items().
    auto* line = new InvoiceListItem(index, static_cast<int>(_items().size()) + 1, record, m_host);
    line->addEventListener(QStringLiteral("deleteItem"), this, [this](const CustomEvent& e) {
        _deleteItem(e.params().value(QStringLiteral("id")).toInt());
    });
    line->addEventListener(QStringLiteral("recalculateTotals"), this,
                           [this](const CustomEvent&) { sendTotals(); });
    line->addEventListener(QStringLiteral("discountChanged"), this,
                           [this](const CustomEvent&) { dispatchEvent(MASTER_DISCOUNT_RESTART); });
    return line;
}

void InvoiceList::_addItem(const QVariantMap& record, bool animate, bool focus, bool merge)
{
    const QVariant id = record.value(QStringLiteral("id"));
    // A record without a valid article id is ignored, and no totals are sent.
    if (!ArtData::isArticleId(id)) {
        return;
    }
    const QList<InvoiceListItem*> all = lines();
    // Only the last line is compared. After lines A and B, another B raises the second line, while
    // another A becomes a third line.
    if (merge && !all.isEmpty() &&
        ArtData::number(all.last()->_artData().value(QStringLiteral("id"))) ==
            ArtData::number(id)) {
        InvoiceListItem* last = all.last();
        last->_addQuantity(ArtData::number(record.value(QStringLiteral("quantity"))));
        if (animate) {
            last->_addEffectExec();
        }
        if (focus) {
            _focusItem(last);
        }
    } else {
        ScrollList::_addItem(record, animate, focus);
    }
    sendTotals();
}

// The id is the line's list id, not the article's. An unchanged count means no line had it, and
// then nothing is renumbered or sent.
void InvoiceList::_deleteItem(int id)
{
    const qsizetype before = _items().size();
    ScrollList::_deleteItem(id);
    if (_items().size() == before) {
        return;
    }
    // Lines after the removed one move up a number: 1, 2, 3 without the second becomes 1, 2.
    int n = 1;
    for (InvoiceListItem* line : lines()) {
        line->_updateNum(n++);
    }
    sendTotals();
}

// _setDiscount does not send discountChanged, so this does not set off masterDiscountRestart; each
// line does report its new amounts, so totals go out once per line.
void InvoiceList::_setMasterDiscount(double percent)
{
    for (InvoiceListItem* line : lines()) {
        line->_setDiscount(percent);
    }
}

// Reads the amounts that each line's recompute() left in its record; an empty receipt gives zeros.
QVariantMap InvoiceList::totals() const
{
    double subtotal = 0;
    double vat = 0;
    double discount = 0;
    double total = 0;
    for (const QVariantMap* r : _getList()) {
        subtotal += ArtData::number(r->value(QStringLiteral("subtotal")));
        vat += ArtData::number(r->value(QStringLiteral("total_vat")));
        discount += ArtData::number(r->value(QStringLiteral("total_discount")));
        total += ArtData::number(r->value(QStringLiteral("total_price")));
    }
    return {{QStringLiteral("subtotal"), subtotal},
            {QStringLiteral("vat"), vat},
            {QStringLiteral("discount"), discount},
            {QStringLiteral("total"), total}};
}

void InvoiceList::sendTotals()
{
    dispatchEvent(UPDATE_TOTALS, totals());
}
