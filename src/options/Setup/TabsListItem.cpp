/*
 * Builds a fixed-size neutral button that remembers its tab's name and uses the selected-over
 * frame as its selected one.
 */
#include "options/Setup/TabsListItem.h"

namespace {
constexpr qreal kTabWidth = 200;
constexpr qreal kTabHeight = 56;
} // namespace

TabsListItem::TabsListItem(const QString& name, const QString& tab, QGraphicsItem* parent)
    : CustomButton(name, QSizeF(kTabWidth, kTabHeight), Look::Neutral, true, 4, parent), m_tab(tab)
{
    _selectedFrame = _selectedOverFrame;
}
