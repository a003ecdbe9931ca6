#pragma once

#include "shell/ScrollListItem.h"
#include "ui/Tween.h"

class RectShape;

// A document of the return-references slide: its kind and number, date and time, total. A row
// made with a delete button slides open to the left (swipe) to show it; a tap on the content
// sends "itemSelected" with the record, a tap on the button "deleteItem" {id}.
class VoidPartListItem : public ScrollListItem
{
    Q_OBJECT
public:
    static constexpr qreal W = 480;
    static constexpr qreal H = 51;
    VoidPartListItem(int index, const QVariantMap& record, bool deletable);
    ~VoidPartListItem() override;
    void _highlight() override;

    // The content's horizontal offset: 0 closed, -H open.
    qreal offset() const;
    bool deletable() const { return m_deletable; }
    DisplayObject* contentPart() const { return m_content; }
    DisplayObject* deleteButton() const { return m_delete; }
    DisplayObject* highlight() const;
    // Where a release at this offset leaves the row: open at -H/2 or below.
    static qreal settleOffset(qreal offset);

    static QString titleText(const QVariantMap& record);

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void swipeTo(qreal offset);
    // The key of this row's own pointer listeners.
    const void* swipeKey() const { return &m_press; }

    bool m_deletable;
    DisplayObject* m_content = nullptr;
    DisplayObject* m_delete = nullptr;
    RectShape* m_highlight = nullptr;
    Tween::Ptr m_glide;
    Tween::Ptr m_fade;
    QPointF m_press;
    qreal m_pressOffset = 0;
    bool m_tracking = false;
    bool m_swiping = false;
    bool m_moved = false;
};
