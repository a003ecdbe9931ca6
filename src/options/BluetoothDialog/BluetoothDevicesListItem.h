#pragma once

#include "options/BluetoothDialog/PairedDevice.h"
#include "shell/ScrollListItem.h"

class TextField;

// A row of the device picker, 50 units high: the device's name (or "Unknown device" with its
// address). A tap sends "itemSelected" with the row's record.
class BluetoothDevicesListItem : public ScrollListItem
{
    Q_OBJECT
public:
    static inline const QString ITEM_SELECTED = QStringLiteral("itemSelected");
    static constexpr qreal kHeight = 50;

    BluetoothDevicesListItem(int index, const QVariantMap& record, qreal width);

    QString tapEventType() const override { return ITEM_SELECTED; }
    QVariantMap tapEventParams() const override { return _itemData(); }
    TextField* titleField() const { return m_title; }

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    TextField* m_title = nullptr;
};
