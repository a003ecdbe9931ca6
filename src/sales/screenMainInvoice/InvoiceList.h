#pragma once

#include "shell/ScrollList.h"

class InvoiceHost;
class InvoiceListItem;

// The receipt: lines stacked 51 apart, each a new line or more quantity on the last line when
// it is the same article; sums the lines into "updateTotals" {subtotal, vat, discount, total}
// and turns a line's own discount edit into "masterDiscountRestart".
class InvoiceList : public ScrollList
{
    Q_OBJECT
public:
    static inline const QString UPDATE_TOTALS = QStringLiteral("updateTotals");
    static inline const QString MASTER_DISCOUNT_RESTART = QStringLiteral("masterDiscountRestart");

    InvoiceList(const QRectF& bounds, InvoiceHost* host, QGraphicsItem* parent = nullptr);
    ~InvoiceList() override;

    // `merge` false keeps the record a line of its own even after the same article: loads
    // keep stored and transferred lines as they were.
    void _addItem(const QVariantMap& record, bool animate = false, bool focus = false,
                  bool merge = true);
    void _deleteItem(int id);
    void _setMasterDiscount(double percent);
    QList<QVariantMap*> _getList() const { return ScrollList::_getList(); }
    QVariantMap totals() const;
    QList<InvoiceListItem*> lines() const;

protected:
    ScrollListItem* makeItem(int index, const QVariantMap& record) override;

private:
    void sendTotals();
    InvoiceHost* m_host;
};
