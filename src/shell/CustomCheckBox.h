#pragma once

#include "ui/Clip.h"

class TextField;

// A two-state box: frame 1 off, frame 2 ticked, with an optional label to its right. A click
// anywhere on it (or within the touch margin of 5) toggles it and then dispatches
// "checkboxTapped"; _check() and _uncheck() set the state silently.
class CustomCheckBox : public Clip
{
    Q_OBJECT
public:
    static inline const QString CHECKBOX_TAPPED = QStringLiteral("checkboxTapped");
    static constexpr qreal kTouchMargin = 5;
    static constexpr qreal kBoxSize = 32;

    // `width` 0 sizes the box to its label.
    CustomCheckBox(const QString& name, qreal width = 0, bool withLabel = true,
                   QGraphicsItem* parent = nullptr);
    ~CustomCheckBox() override;

    bool _checked() const { return m_checked; }
    void _changeText(const QString& markup, const QString& unused = {});
    void _touchEnable();
    void _touchDisable();
    void _check();
    void _uncheck();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void updateGeometry();

    TextField* m_textField = nullptr;
    QString m_label;
    qreal m_width = 0;
    bool m_checked = false;
    bool m_listening = false;
};
