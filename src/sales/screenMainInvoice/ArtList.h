#pragma once

#include "shell/ScrollList.h"

// The articles of a category as a grid of tiles, or the rows of a search; a tap on either
// sends "updateInvoiceList" {art_data}.
class ArtList : public ScrollList
{
    Q_OBJECT
public:
    static inline const QString UPDATE_INVOICE_LIST = QStringLiteral("updateInvoiceList");
    enum class Mode { Default, Search };

    explicit ArtList(const QRectF& bounds, QGraphicsItem* parent = nullptr);
    void _populateList(const QVariantList& records);
    // The tiles of rows read as value lists (SQLite::_sqlQueryRows): each tile's record is
    // made with the tile, as it scrolls into view, so a category of many thousand articles
    // costs what its visible tiles cost.
    void _populateRows(const QStringList& columns, const QVariantList& rows);
    // Rows after those of _populateRows, in the same columns.
    void appendRows(const QVariantList& rows);
    void _populateSearchList(const QVariantList& records);
    Mode mode() const { return m_mode; }

protected:
    ScrollListItem* makeItem(int index, const QVariantMap& record) override;
    ScrollListItem* makeGridItem(int index, const QVariant& entry) override;
    void itemTapped(ScrollListItem* item, const CustomEvent& event) override;

private:
    Mode m_mode = Mode::Default;
    QList<int> m_columns; // of the rows of _populateRows
};
