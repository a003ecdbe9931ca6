#pragma once

#include "sales/screenMainOrdersList/OpenOrderRow.h"
#include "shell/ScrollList.h"

#include <functional>

// The open orders, newest first, numbered from n down to 1; a tap on a row opens that order on
// the sales screen.
class OrderList : public ScrollList
{
    Q_OBJECT
public:
    using Opener = std::function<void(const QVariantMap& params)>;
    explicit OrderList(const QRectF& bounds, QGraphicsItem* parent = nullptr);
    // How a tapped order reaches the sales screen (the main screen's slide change).
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    void _populateList(const QList<OpenOrderRow>& rows);

protected:
    ScrollListItem* makeItem(int index, const QVariantMap& record) override;
    void itemTapped(ScrollListItem* item, const CustomEvent& event) override;

private:
    Opener m_opener;
    int m_count = 0;
};
