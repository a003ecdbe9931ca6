/*
 * Lists documents whose rows may carry a delete button. Rows are added through _addItem, which
 * leaves the flag for makeItem to read; the listeners attached there pass a selection on and carry
 * out a deletion in the list itself.
 */
#include "checkout/PrintDialog/VoidPartList.h"

#include "checkout/PrintDialog/VoidPartListItem.h"

VoidPartList::VoidPartList(const QRectF& bounds, QGraphicsItem* parent)
    : ScrollList(bounds, Layout::Stack, parent)
{
}

ScrollListItem* VoidPartList::makeItem(int index, const QVariantMap& record)
{
    auto* item = new VoidPartListItem(index, record, m_nextDeletable);
    item->addEventListener(QStringLiteral("itemSelected"), this, [this](const CustomEvent& e) {
        dispatchEvent(QStringLiteral("itemSelected"), e.params());
    });
    item->addEventListener(QStringLiteral("deleteItem"), this, [this](const CustomEvent& e) {
        _deleteItem(e.params().value(QStringLiteral("id")).toInt());
    });
    return item;
}

void VoidPartList::_populateList(const QVariantList& records, bool deletable)
{
    for (const QVariant& r : records) {
        _addItem(r.toMap(), deletable);
    }
}

ScrollListItem* VoidPartList::_addItem(const QVariantMap& record, bool deletable, bool animate,
                                       bool focus)
{
    // makeItem has no parameter for the flag, so it is left here, before the base call that
    // creates the row.
    m_nextDeletable = deletable;
    return ScrollList::_addItem(record, animate, focus);
}

QVariantList VoidPartList::_getList() const
{
    QVariantList out;
    // The base gives pointers to records; copying them makes the result independent of later
    // changes to the list.
    for (const QVariantMap* r : ScrollList::_getList()) {
        out.append(*r);
    }
    return out;
}
