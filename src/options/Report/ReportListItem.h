#pragma once

#include "documents/ReportData.h"
#include "ui/DisplayObject.h"

#include <QList>

class CustomButton;
class RectShape;
class ReportRow;
class TextField;

// The report view: the summary, employees, products and services sections of one daily
// report, each only for an employee who holds its right, in two columns and two bands, with
// the print button below them. Sends "action" {type "print"} on a tap on the button,
// "rerenderList" after every redraw and label change, "moveUpDown" {id 0} once a press moves
// far enough to drag.
class ReportListItem : public DisplayObject
{
    Q_OBJECT
public:
    static inline const QString ACTION = QStringLiteral("action");
    static constexpr qreal kColumnGap = 32;

    explicit ReportListItem(qreal width, QGraphicsItem* parent = nullptr);
    ~ReportListItem() override;

    int _id() const { return 0; }
    void _update(const ReportData& data);
    void _updatePrintButton(const QString& label);

    const ReportData& _itemData() const { return m_data; }
    CustomButton* printButton() const { return m_print; }
    // The section titles by their keys: summary, employees, articles, services.
    TextField* sectionTitle(const QString& section) const;
    // The rows drawn last for a section, in order.
    QList<ReportRow*> rows(const QString& section) const;

    QRectF boundingRect() const override;

private:
    struct Section
    {
        TextField* title = nullptr;
        QList<ReportRow*> rows;
    };
    // Draws a section's title and rows from (x, y); returns the bottom.
    qreal drawSection(Section& s, const QString& titleKey,
                      const QList<QPair<QString, QString>>& lines, const QList<int>& boldLines,
                      qreal x, qreal y);

    qreal m_width;
    qreal m_height = 0;
    ReportData m_data;
    RectShape* m_bg = nullptr;
    CustomButton* m_print = nullptr;
    QMap<QString, Section> m_sections;
    double m_pressStageY = 0;
    bool m_watching = false;
};
