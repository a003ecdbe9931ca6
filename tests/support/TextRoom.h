#pragma once

#include <QStringList>

class QGraphicsItem;

// Whether the texts of a part of the scene have the room they are drawn in, measured on the
// laid-out lines themselves. For every visible, non-empty text field under `root` it reports:
// - a one-line text wider than its box, or any text taller than a box of fixed height (cut);
// - a text whose lines reach into, or come within 4 units beside, another visible thing that
//   does not hold it: a control, a shape; or that reach into another text's lines.
// Each fault is one readable line; none means every text fits.
namespace textroom {

QStringList faults(const QGraphicsItem* root);

} // namespace textroom
