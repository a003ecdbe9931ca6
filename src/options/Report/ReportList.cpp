/*
 * Keeps a pointer to the one view it hands on to the base list and passes report data and print
 * button labels to it; both calls do nothing before _loadItem.
 */
#include "options/Report/ReportList.h"

#include "options/Report/ReportListItem.h"

ReportList::ReportList(const QRectF& bounds, QGraphicsItem* parent)
    : ScrollList(bounds, Layout::Single, parent)
{
    setName(QStringLiteral("report_list_mc"));
}

void ReportList::_loadItem(ReportListItem* view)
{
    m_view = view;
    ScrollList::_loadItem(view);
}

void ReportList::_update(const ReportData& data)
{
    if (m_view) {
        m_view->_update(data);
    }
}

void ReportList::_updatePrintButton(const QString& label)
{
    if (m_view) {
        m_view->_updatePrintButton(label);
    }
}
