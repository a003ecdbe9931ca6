#pragma once

#include "shell/ScrollListItem.h"

class TextField;

// A row of a picker, 50 units high, showing one line of text. A tap sends "itemSelected" with
// the row's record.
class PickerListItem : public ScrollListItem
{
    Q_OBJECT
public:
    static inline const QString ITEM_SELECTED = QStringLiteral("itemSelected");
    static constexpr qreal kHeight = 50;

    PickerListItem(const QString& name, int index, const QVariantMap& record, qreal width,
                   const QString& title);

    QString tapEventType() const override { return ITEM_SELECTED; }
    QVariantMap tapEventParams() const override { return _itemData(); }
    TextField* titleField() const { return m_title; }

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    TextField* m_title = nullptr;
};
