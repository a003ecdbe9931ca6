/*
 * Supplies two ScrollListItem types that fill their text fields once, in the constructor, and draw
 * their own background on each paint. The look of the background follows currentFrame(), so a
 * press or a selection needs a repaint but no new text. Both types add to the same paint counter.
 */
#pragma once

#include "shell/ScrollListItem.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QPainter>

// Items for the list tests and pictures: a receipt-like row and an article tile. Each counts
// the times it is drawn, so tests can tell what a frame cost.
struct PaintCounter
{
    // Being inline, this is one counter for the whole program even when several sources include
    // the header. Nothing here sets it back, so a test has to reset it or compare two readings.
    static inline int paints = 0;
};

class TestRowItem : public ScrollListItem
{
public:
    static constexpr qreal W = 480;
    static constexpr qreal H = 51;
    TestRowItem(int index, const QVariantMap& record) : ScrollListItem(index, record, W, H)
    {
        auto* t = new TextField(this);
        t->setFontSize(Theme::fontBody);
        // Leaves one padding free on either side, together with the position set below.
        t->setBox(W - 2 * Theme::padding, H);
        t->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        t->setText(record.value(QStringLiteral("title")).toString());
        t->setPos(Theme::padding, 0);
    }
    QString tapEventType() const override { return QStringLiteral("rowTapped"); }

protected:
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        ++PaintCounter::paints;
        p->fillRect(QRectF(0, 0, W, H), currentFrame() == 2 ? Theme::panelPressed : Theme::panel);
        // The line takes the last unit of the height, so it stays within the item's own bounds.
        p->fillRect(QRectF(0, H - 1, W, 1), Theme::border);
    }
};

class TestTileItem : public ScrollListItem
{
public:
    static constexpr qreal W = 210;
    static constexpr qreal H = 68;
    TestTileItem(int index, const QVariantMap& record) : ScrollListItem(index, record, W, H)
    {
        auto* title = new TextField(this);
        title->setFontSize(Theme::fontBody - 1);
        title->setBold(true);
        // 180 wide from x = 20, which leaves 10 free at the right edge of the 210 wide tile.
        title->setBox(W - 30, 0);
        title->setText(record.value(QStringLiteral("title")).toString());
        title->setPos(20, 10);
        auto* price = new TextField(this);
        price->setFontSize(Theme::fontSmall + 1);
        price->setColor(Theme::textMuted);
        price->setBox(W - 30, 0);
        price->setText(record.value(QStringLiteral("price")).toString());
        price->setPos(20, 38);
    }

protected:
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        ++PaintCounter::paints;
        p->setRenderHint(QPainter::Antialiasing);
        // The tile is drawn 4 units inside its box, 202 by 60, so two tiles placed edge to edge
        // show a gap of 8.
        const QRectF r = QRectF(0, 0, W, H).adjusted(4, 4, -4, -4);
        // A record without a usable colour gives an invalid QColor, and the stripe is then left
        // out.
        const QColor tint(record().value(QStringLiteral("color")).toString());
        p->setPen(Qt::NoPen);
        p->setBrush(currentFrame() == 2 ? Theme::panelPressed : Theme::panelRaised);
        p->drawRoundedRect(r, Theme::radius, Theme::radius);
        if (tint.isValid()) {
            p->setBrush(tint);
            p->drawRoundedRect(QRectF(r.left(), r.top(), 6, r.height()), 3, 3);
        }
        if (currentFrame() == 3) { // selected
            p->setPen(QPen(Theme::accent, Theme::focusWidth));
            // Without this the rounded rectangle would be filled with the last brush and cover the
            // tile and its stripe.
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(r.adjusted(1, 1, -1, -1), Theme::radius, Theme::radius);
        }
    }

private:
    // Within the constructor the parameter of the same name hides this method, so the texts there
    // come from the argument.
    const QVariantMap& record() const { return _itemData(); }
};
