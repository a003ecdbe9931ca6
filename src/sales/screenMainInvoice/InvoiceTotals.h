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
    // Where the partner and discount buttons stand closed (0) and open; open, their text
    // shows left of their icon.
    static constexpr qreal kPartnerOpenX = 135;
    static constexpr qreal kDiscountOpenX = 41;
    static constexpr qreal kIconW = 60;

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
    // What slides: x 0 closed, kPartnerOpenX or kDiscountOpenX open.
    DisplayObject* partnerSlide() const { return m_partnerSlide; }
    DisplayObject* discountSlide() const { return m_discountSlide; }
    // The part of each button that shows while it is closed.
    DisplayObject* partnerIcon() const { return m_partnerIcon; }
    DisplayObject* discountIcon() const { return m_discountIcon; }
    CustomButton* printOrderButton() const { return m_printOrder; }
    CustomButton* drawerButton() const { return m_drawer; }

    QRectF boundingRect() const override;

private:
    TextField* addRow(const QString& name, qreal y, bool bold);
    // A clipped slot at (x, y) holding a slide with a button whose text area lies left of
    // the slide's origin, so that only the icon shows until the slide moves right.
    CustomButton* addSlidingButton(const QString& name, qreal openX, qreal y, DisplayObject** slide,
                                   DisplayObject** icon);
    void slide(DisplayObject* target, qreal x);
    QHash<QString, TextField*> m_values;
    QHash<QString, TextField*> m_labels;
    TextField* m_currency = nullptr;
    CustomButton* m_partner = nullptr;
    CustomButton* m_discount = nullptr;
    CustomButton* m_printOrder = nullptr;
    CustomButton* m_drawer = nullptr;
    DisplayObject* m_partnerSlide = nullptr;
    DisplayObject* m_discountSlide = nullptr;
    DisplayObject* m_partnerIcon = nullptr;
    DisplayObject* m_discountIcon = nullptr;
};
