/*
 * Feeds a scrolling list with either article tiles or search rows. The populate methods record the
 * mode, and for value lists the column places, before handing the entries to ScrollList; the item
 * factories read both when they build an item. A tap on either kind leaves as one and the same
 * event.
 */
#include "sales/screenMainInvoice/ArtList.h"

#include "sales/screenMainInvoice/ArtData.h"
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

void ArtList::_populateRows(const QStringList& columns, const QVariantList& rows)
{
    m_mode = Mode::Default;
    // Set before the base class gets the rows, because makeGridItem() needs these places to read
    // them.
    m_columns = ArtData::articleColumns(columns);
    ScrollList::_populateList(rows);
}

void ArtList::appendRows(const QVariantList& rows)
{
    // Rows that arrive while a search is shown are dropped, so tiles do not mix with the results.
    if (m_mode == Mode::Default) {
        appendToGrid(rows);
    }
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

ScrollListItem* ArtList::makeGridItem(int index, const QVariant& entry)
{
    // The entry's type tells how it came in: value lists from _populateRows(), maps from
    // _populateList().
    if (entry.typeId() == QMetaType::QVariantList) {
        return makeItem(index,
                        ArtData::fromArticleRow(m_columns, entry.toList(), ArtData::Source::Tile));
    }
    return makeItem(index, entry.toMap());
}

void ArtList::itemTapped(ScrollListItem*, const CustomEvent& event)
{
    dispatchEvent(UPDATE_INVOICE_LIST,
                  {{QStringLiteral("art_data"), event.params().value(QStringLiteral("art_data"))}});
}
