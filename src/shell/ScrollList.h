#pragma once

#include "shell/ScrollMotion.h"
#include "ui/DisplayObject.h"
#include "ui/KineticThrow.h"
#include "ui/Tween.h"

#include <QList>
#include <QPointer>
#include <QVariantList>

#include <functional>

class ScrollListItem;
class ScrollListPicture;

// The kinetic list every list widget is: items in a container (`_content`) seen through a
// viewport of the bounds' size, dragged vertically, thrown into a glide, stretched at half
// speed past its ends and settled back within them; a mouse wheel moves it within its ends.
// While it moves (with SLIDER_USE_BITMAP on) the viewport shows a cached picture of the
// content around it instead of the items, so a drag frame or glide step moves one picture
// whatever the number of items.
class ScrollList : public DisplayObject
{
    Q_OBJECT
public:
    enum class Layout { Stack, Grid, Single };
    using ItemFactory = std::function<ScrollListItem*(int index, const QVariantMap& record)>;

    // What moving costs, for checks that the cost does not grow with the number of items.
    struct Stats
    {
        int pictureRenders = 0; // pictures taken
        int itemsPainted = 0;   // items drawn into pictures
        int contentMoves = 0;   // moves of the live content (each touches every item)
    };

    // Pictures cover this many viewport heights (the viewport and one above and below).
    static constexpr int kPictureBand = 3;
    // Design units one notch of the mouse wheel moves the list.
    static constexpr double kWheelStep = 60;

    ScrollList(const QRectF& bounds, Layout layout, QGraphicsItem* parent = nullptr);
    ~ScrollList() override;

    void setItemFactory(ItemFactory factory) { m_factory = std::move(factory); }

    void _populateList(const QVariantList& records, bool selectFirst = false);
    // More records after those of the grid's population, made as they come into view.
    void appendToGrid(const QVariantList& records);
    // The one panel of a single-item list, drawn as a cached picture of its own.
    void _loadItem(DisplayObject* panel);
    void _render();
    void _regenerateList(const QRectF& bounds);
    ScrollListItem* _addItem(const QVariantMap& record, bool animate = false, bool focus = false);
    void _deleteItem(int id);
    // Moves the content so that `item` stands at the viewport's bottom, when the items overflow.
    void _focusItem(const ScrollListItem* item);
    void _select(int index);
    void _unselectAll();

    // Every item: a grid makes its tiles as they scroll into view, so asking for all of them
    // makes the rest.
    const QList<ScrollListItem*>& _items() const;
    // The number of items, made or still to be made.
    qsizetype itemCount() const { return m_items.size() + (m_pending.size() - m_pendingNext); }
    // The items' own records in display order: a change made through one reaches its item.
    QList<QVariantMap*> _getList() const;
    DisplayObject* _content() const { return m_content; }
    const QRectF& _bounds() const { return m_bounds; }
    bool _isMoving() const { return m_motion.isMoving(); }
    bool bitmapMode() const { return m_bitmap; }
    bool isRendered() const { return m_rendered; }
    bool isGliding() const { return m_glideTween && m_glideTween->isActive(); }
    // The scroll position: the content's y, also while the picture stands in for it.
    double position() const { return m_position; }
    double contentHeight() const { return m_contentHeight; }
    double overlap() const { return m_motion.overlap(); }
    const ThrowPlan& glide() const { return m_glide; }
    const Stats& stats() const { return m_stats; }

    QRectF boundingRect() const override;

protected:
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    // Makes the item of a record; the factory by default.
    virtual ScrollListItem* makeItem(int index, const QVariantMap& record);
    // Makes a grid's item from an entry of its population as it comes into view; an entry
    // is a record by default, which lists that are handed lighter entries read themselves.
    virtual ScrollListItem* makeGridItem(int index, const QVariant& entry);
    // An item's tap event; passed on unchanged by default.
    virtual void itemTapped(ScrollListItem* item, const CustomEvent& event);

private:
    void wireItem(ScrollListItem* item);
    void contentChanged();
    void layOut();
    void touchBegin(const QPointF& scenePos);
    void touchMoveListenStart();
    void touchMove(const QPointF& scenePos);
    void touchEnd(const QPointF& scenePos);
    void startGlide(double velocity);
    void moveComplete();
    void stopGlide();
    void setPosition(double y);
    void setBitmapMode(bool on);
    void takePicture();
    void redrawNow();
    double nodeHeight(const DisplayObject* node) const;
    double localY(const QPointF& scenePos) const;
    void updateContentHeight();
    // Shows the items that reach into [top, bottom) of the content and hides the rest, so
    // the scene walks and draws only those, however long the list.
    void showWindow(double top, double bottom);
    void showViewportWindow();
    void resetWindow();
    std::pair<int, int> itemRange(double top, double bottom) const;
    // Makes the records still waiting, in order, until the made ones reach `bottom` of the
    // content (all of them for infinity).
    void makePending(double bottom);
    void dropPending();

    QRectF m_bounds;
    Layout m_layout;
    ItemFactory m_factory;
    DisplayObject* m_viewport = nullptr;
    DisplayObject* m_content = nullptr;
    ScrollListPicture* m_picture = nullptr;
    QList<ScrollListItem*> m_items;
    QVariantList m_pending; // a grid's records from m_pendingNext on have no item yet
    qsizetype m_pendingNext = 0;
    QPointer<DisplayObject> m_panel;
    int m_itemsIndex = 0;
    int m_shownFirst = 0; // items [m_shownFirst, m_shownLast) are visible
    int m_shownLast = 0;
    bool m_rendered = false;
    bool m_bitmap = false;
    bool m_pictureStale = true;
    bool m_following = false;   // a drag follows the pointer
    bool m_waitRelease = false; // between a press and its release
    double m_position = 0;
    double m_contentHeight = 0;
    ScrollMotion m_motion;
    ThrowPlan m_glide;
    Tween::Ptr m_glideTween;
    Stats m_stats;
};
