#pragma once

#include "ui/DisplayObject.h"

#include <QTextDocument>

// One text image of the page: rich text in the print font, drawn as text (vector output on a
// printer), either sized to its single line or wrapped to a fixed width.
class PrintTextItem : public DisplayObject
{
    Q_OBJECT
public:
    PrintTextItem(const QString& richText, const QString& align, qreal pageWidth,
                  QGraphicsItem* parent = nullptr);

    QSizeF size() const { return m_size; }
    bool wrapped() const { return m_wrapped; }
    QString plainText() const { return m_doc.toPlainText(); }

    // The print font: Cousine 9, letter spacing -0.5.
    static QFont printFont();
    // The width of `richText` on one line in the print font.
    static qreal naturalWidth(const QString& richText);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    static void setUp(QTextDocument& doc, const QString& richText, const QString& align);
    QTextDocument m_doc;
    QSizeF m_size;
    bool m_wrapped = false;
};
