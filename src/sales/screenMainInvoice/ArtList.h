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
    void _populateSearchList(const QVariantList& records);
    Mode mode() const { return m_mode; }

protected:
    ScrollListItem* makeItem(int index, const QVariantMap& record) override;
    void itemTapped(ScrollListItem* item, const CustomEvent& event) override;

private:
    Mode m_mode = Mode::Default;
};
