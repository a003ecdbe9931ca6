/*
 * Builds the row items at the list's own width and re-sends their button taps, so a listener
 * registers once on the list and not on each row.
 */
#include "options/Documents/DocumentList.h"

#include "options/Documents/DocumentListItem.h"

DocumentList::DocumentList(const QRectF& bounds, QGraphicsItem* parent)
    : ScrollList(bounds, Layout::Stack, parent)
{
    setName(QStringLiteral("document_list_mc"));
}

ScrollListItem* DocumentList::makeItem(int index, const QVariantMap& record)
{
    auto* item = new DocumentListItem(index, record, _bounds().width());
    item->addEventListener(DocumentListItem::BUTTON_TAPPED, this,
                           [this](const CustomEvent& e) { dispatchEvent(e); });
    return item;
}
