#pragma once

#include "ui/DisplayObject.h"

#include <QVariantMap>

class CustomButton;
class TextField;

// The totals under the receipt: subtotal, tax, discount (shown negated, "/" for none) and the
// total, with the partner and document-discount buttons and, by the settings, print-order and
// cash-drawer buttons. The panel's origin is its bottom-left corner: it draws upwards.
class InvoiceTotals : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr qreal W = 480;
    static constexpr qreal H = 163;

    explicit InvoiceTotals(QGraphicsItem* parent = nullptr);
    ~InvoiceTotals() override;

    void _restartTotals();
    void _updateTotals(const QVariantMap& totals);
    // A record with a title, or an invalid QVariant for none.
    void _partnerSet(const QVariant& partner);
    void _discountSet(double percent);

    TextField* value(const QString& name) const;
    CustomButton* partnerButton() const { return m_partner; }
    CustomButton* discountButton() const { return m_discount; }
    CustomButton* printOrderButton() const { return m_printOrder; }
    CustomButton* drawerButton() const { return m_drawer; }

    QRectF boundingRect() const override;

private:
    TextField* addRow(const QString& name, qreal y, bool bold);
    QHash<QString, TextField*> m_values;
    QHash<QString, TextField*> m_labels;
    TextField* m_currency = nullptr;
    CustomButton* m_partner = nullptr;
    CustomButton* m_discount = nullptr;
    CustomButton* m_printOrder = nullptr;
    CustomButton* m_drawer = nullptr;
};
