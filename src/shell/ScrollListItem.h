#pragma once

#include "ui/Clip.h"

#include <QVariantMap>

// The contract every list item meets: made with its index (kept as its id) and its own copy
// of the record; a fixed width and height; "moveUpDown" {id} once a press on it has moved 20
// design units vertically (the list then drags); "rerenderList" after a change of look the
// list's cached picture must show; its tap event on a press and release on the item, never
// after a drag. Frame 1 is the normal look, 2 the pressed look, 3 the selected look.
class ScrollListItem : public Clip
{
    Q_OBJECT
public:
    static inline const QString MOVE_UP_DOWN = QStringLiteral("moveUpDown");
    static inline const QString RERENDER_LIST = QStringLiteral("rerenderList");
    static inline const QString ITEM_TAPPED = QStringLiteral("itemTapped");

    ScrollListItem(int index, const QVariantMap& record, qreal width, qreal height, int frames = 3,
                   QGraphicsItem* parent = nullptr);
    ~ScrollListItem() override;

    int _id() const { return m_id; }
    qreal _w() const { return m_w; }
    qreal _h() const { return m_h; }
    // The item's own record; a change made through it reaches the item.
    QVariantMap& _itemData() { return m_record; }
    const QVariantMap& _itemData() const { return m_record; }

    bool _selected() const { return m_selected; }
    void _select();
    void _unselect();

    // The item's own highlight when it is added with animate; none by default.
    virtual void _highlight() {}

    // The tap event's name and params; items of each list override them.
    virtual QString tapEventType() const { return ITEM_TAPPED; }
    virtual QVariantMap tapEventParams() const;

    QRectF boundingRect() const override;

protected:
    // Draws nothing by default; subclasses draw their look for currentFrame().
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int restingFrame() const { return m_selected ? 3 : 1; }
    // For items that judge their presses themselves: the base item then neither watches a
    // press for a drag nor sends its tap.
    void dropPressListeners();

private:
    int m_id;
    QVariantMap m_record;
    qreal m_w;
    qreal m_h;
    bool m_selected = false;
    bool m_watching = false;
    bool m_dragged = false;
    qreal m_pressStageY = 0;
};
