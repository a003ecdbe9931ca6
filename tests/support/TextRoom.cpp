/*
 * Finds texts in an item tree that are cut by their own box or run into something beside them, and
 * describes each fault in a sentence. faults() first walks the visible items and collects the
 * texts' line rectangles and the drawn rectangles of everything else, both in scene coordinates
 * and cut to the clipping ancestors. It then checks each text against its box, the drawn things
 * and the other texts. Tolerances are in design units, so the overlap checks scale them to the
 * scene first.
 */
#include "support/TextRoom.h"

#include "shell/CustomButton.h"
#include "shell/CustomCheckBox.h"
#include "shell/CustomLoginInput.h"
#include "ui/DisplayObject.h"
#include "ui/TextField.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsTextItem>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace textroom {

namespace {

constexpr qreal kSlack = 0.75; // design units: anti-aliasing, not a fault
constexpr qreal kGap = 4;      // design units a text keeps from a control beside it

struct Shown
{
    const QGraphicsItem* item;
    QRectF rect; // scene rectangle, cut to the viewports that clip it
};

QString nameOf(const QGraphicsItem* item)
{
    if (const auto* d = dynamic_cast<const DisplayObject*>(item)) {
        if (!d->name().isEmpty()) {
            return d->name();
        }
        return QString::fromLatin1(d->metaObject()->className());
    }
    return QStringLiteral("item");
}

// An item counts as holding itself, since the search starts at `inner`.
bool holds(const QGraphicsItem* outer, const QGraphicsItem* inner)
{
    for (const QGraphicsItem* p = inner; p; p = p->parentItem()) {
        if (p == outer) {
            return true;
        }
    }
    return false;
}

// Units of the field's own coordinates per scene unit, so that faults read in design units.
qreal designScale(const QGraphicsItem* item)
{
    // Gives the scene length of one unit along the item's x axis, rotated or not: at scale 2
    // turned by 90 degrees, m11 is 0 and m12 is 2, which gives 2. A collapsed item falls back to
    // 1.
    const QTransform t = item->sceneTransform();
    const qreal s = std::hypot(t.m11(), t.m12());
    return s > 0 ? s : 1;
}

QRectF inset(const QRectF& r, qreal by)
{
    return r.adjusted(by, by, -by, -by);
}

// The scene rectangle of a field's laid-out lines (empty for an empty text).
QRectF linesRect(const TextField* field)
{
    const QGraphicsTextItem* item = field->textItem();
    QTextDocument* doc = item->document();
    QRectF lines;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        // A line's rectangle is relative to its block, so the block's place in the document is
        // added to it.
        const QPointF at = doc->documentLayout()->blockBoundingRect(block).topLeft();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // Blank lines show nothing and would only stretch the rectangle.
            if (line.naturalTextWidth() <= 0) {
                continue;
            }
            // The natural rectangle covers the text itself and not the full line width, so a short
            // text in a wide field does not collide through its empty part.
            lines |= line.naturalTextRect().translated(at);
        }
    }
    if (lines.isNull()) {
        return {};
    }
    return item->mapRectToScene(lines);
}

} // namespace

QStringList faults(const QGraphicsItem* root)
{
    QList<Shown> things;
    QList<std::pair<const TextField*, QRectF>> texts;
    std::function<void(const QGraphicsItem*, QRectF)> walk = [&](const QGraphicsItem* item,
                                                                 QRectF clip) {
        // Returning here leaves out the whole subtree, as a hidden or fully faded parent takes its
        // children with it.
        if (!item->isVisible() || item->opacity() <= 0.01) {
            return;
        }
        if (const auto* field =
                qobject_cast<const TextField*>(dynamic_cast<const QGraphicsObject*>(item))) {
            const QRectF lines = linesRect(field) & clip;
            // Editable and blank fields are not checked, and the return below keeps them from
            // counting as obstacles as well.
            if (!field->isEditable() && !field->text().trimmed().isEmpty() && !lines.isEmpty()) {
                texts.append({field, lines});
            }
            return; // its text item is the field itself
        }
        // Only what is drawn counts: the controls' own faces and the leaves. A control's or a
        // group's bounds take in hit margins, which nobody sees.
        const bool leaf = std::none_of(item->childItems().cbegin(), item->childItems().cend(),
                                       [](const QGraphicsItem* c) { return c->isVisible(); });
        // Stays null for a plain group with visible children: it adds nothing itself, and its
        // children are visited below.
        QRectF drawn;
        if (const auto* button =
                qobject_cast<const CustomButton*>(dynamic_cast<const QGraphicsObject*>(item))) {
            drawn = QRectF(QPointF(0, 0), button->size());
        } else if (qobject_cast<const CustomCheckBox*>(
                       dynamic_cast<const QGraphicsObject*>(item))) {
            drawn = QRectF(0, (Theme::touchTarget - CustomCheckBox::kBoxSize) / 2,
                           CustomCheckBox::kBoxSize, CustomCheckBox::kBoxSize);
        } else if (leaf || qobject_cast<const CustomLoginInput*>(
                               dynamic_cast<const QGraphicsObject*>(item))) {
            drawn = item->boundingRect();
        }
        // The root is the ground everything stands on, so it is no obstacle.
        if (item != root && !drawn.isNull()) {
            const QRectF own = item->mapRectToScene(drawn) & clip;
            if (own.width() > kSlack && own.height() > kSlack) {
                things.append({item, own});
            }
        }
        // Narrowed only after the item's own rectangle is taken, because the flag clips children
        // and not the item. `clip` is a copy, so siblings are unaffected.
        if (item->flags() & QGraphicsItem::ItemClipsChildrenToShape) {
            clip &= item->mapRectToScene(item->boundingRect());
        }
        for (const QGraphicsItem* child : item->childItems()) {
            walk(child, clip);
        }
    };
    // The starting clip is large enough to cut nothing in practice.
    walk(root, QRectF(-1e7, -1e7, 2e7, 2e7));

    QStringList out;
    for (const auto& [field, lines] : texts) {
        const qreal unit = designScale(field);
        const QString label =
            QStringLiteral("'%1' (%2)").arg(field->text().simplified(), nameOf(field));
        const qreal w = field->textWidth();
        const qreal h = field->textHeight();
        // A wrapped text breaks at the box width, so only its height can show a cut. In a box 100
        // wide, 100.5 passes and 101 is reported. A box size of 0 turns the check off.
        if (field->boxWidth() > 0 && !field->wordWrap() && w > field->boxWidth() + kSlack) {
            out << QStringLiteral("%1 is cut: %2 wide in a box of %3")
                       .arg(label)
                       .arg(w, 0, 'f', 1)
                       .arg(field->boxWidth());
        }
        // A single line without wrapping may be higher than its box and is not reported.
        if (field->boxHeight() > 0 && h > field->boxHeight() + kSlack &&
            (field->wordWrap() || field->textItem()->document()->lineCount() > 1)) {
            out << QStringLiteral("%1 is cut: %2 high in a box of %3")
                       .arg(label)
                       .arg(h, 0, 'f', 1)
                       .arg(field->boxHeight());
        }
        // At scale 2 this takes 1.5 scene units off each side, and the gap below then adds 8 to
        // the left and right, so the text reaches 6.5 units beyond its lines sideways.
        const QRectF mine = inset(lines, kSlack * unit);
        // Beside a control a text keeps a gap: one that touches it reads as part of it.
        const QRectF beside = mine.adjusted(-kGap * unit, 0, kGap * unit, 0);
        for (const Shown& t : things) {
            // A drawn thing that encloses all the lines, such as a panel behind a label, is
            // background even when it is no ancestor of the field.
            if (holds(t.item, field) || t.rect.contains(lines)) {
                continue; // what the text stands on
            }
            if (beside.intersects(t.rect)) {
                out << QStringLiteral("%1 overlaps %2").arg(label, nameOf(t.item));
            }
        }
        for (const auto& [other, otherLines] : texts) {
            // Comparing the addresses lets just one field of a pair report, so an overlap appears
            // once. Which of the two texts is named first can differ between runs.
            if (other != field && other < field && mine.intersects(otherLines)) {
                out << QStringLiteral("%1 overlaps the text '%2'")
                           .arg(label, other->text().simplified());
            }
        }
    }
    return out;
}

} // namespace textroom
