#pragma once

#include "shell/ScrollList.h"

class ReportListItem;
struct ReportData;

// The scrolling viewport of the report view: holds the one view, passes its "action" on and
// hands _update and _updatePrintButton straight to it.
class ReportList : public ScrollList
{
    Q_OBJECT
public:
    explicit ReportList(const QRectF& bounds, QGraphicsItem* parent = nullptr);

    void _loadItem(ReportListItem* view);
    void _update(const ReportData& data);
    void _updatePrintButton(const QString& label);
    ReportListItem* view() const { return m_view; }

private:
    ReportListItem* m_view = nullptr;
};
