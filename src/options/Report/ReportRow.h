#pragma once

#include "ui/DisplayObject.h"

class TextField;

// One line of the report view: a title on the left and a value on the right, both in the
// simple markup (bold for titles and totals).
class ReportRow : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr qreal kHeight = 30;

    ReportRow(const QString& title, const QString& value, qreal width, bool bold = false,
              QGraphicsItem* parent = nullptr);

    TextField* titleField() const { return m_title; }
    TextField* valueField() const { return m_value; }

private:
    TextField* m_title = nullptr;
    TextField* m_value = nullptr;
};
