#include "sales/screenMainInvoice/ArtList.h"

#include "sales/screenMainInvoice/ArtListItem.h"
#include "sales/screenMainInvoice/ArtListSearchItem.h"

ArtList::ArtList(const QRectF& bounds, QGraphicsItem* parent)
    : ScrollList(bounds, Layout::Grid, parent)
{
}

void ArtList::_populateList(const QVariantList& records)
{
    m_mode = Mode::Default;
    ScrollList::_populateList(records);
}

void ArtList::_populateSearchList(const QVariantList& records)
{
    // Rows as wide as the list are one per line of the grid.
    m_mode = Mode::Search;
    ScrollList::_populateList(records);
}

ScrollListItem* ArtList::makeItem(int index, const QVariantMap& record)
{
    if (m_mode == Mode::Search) {
        return new ArtListSearchItem(index, record, _bounds().width());
    }
    return new ArtListItem(index, record);
}

void ArtList::itemTapped(ScrollListItem*, const CustomEvent& event)
{
    dispatchEvent(UPDATE_INVOICE_LIST,
                  {{QStringLiteral("art_data"), event.params().value(QStringLiteral("art_data"))}});
}
