#pragma once

#include "ui/Clip.h"

#include <QColor>
#include <QPointer>
#include <QSizeF>

#include <functional>

class Stage;
class TextField;

// A button whose look follows its state by frame: 1 resting, 2 pressed (and selected), 3
// pressed while selected, 4 disabled, each drawn from the Theme. The frame numbers are public
// so owners can remap them per instance. The button is the target of every press on it, with
// a touch margin of 5 units. It never suppresses clicks, not even when disabled: owners that
// must ignore them test `_disabled()` or listen through onClick().
class CustomButton : public Clip
{
    Q_OBJECT
public:
    enum class Look { Neutral, Primary, Danger, Accent, Key, Light };

    static constexpr qreal kTouchMargin = 5;

    // `frames` 1 gives a button without press feedback; `withLabel` false one without a
    // label field, on which _changeText does nothing.
    CustomButton(const QString& name, const QSizeF& size, Look look = Look::Neutral,
                 bool withLabel = true, int frames = 4, QGraphicsItem* parent = nullptr);
    ~CustomButton() override;

    int _outFrame = 1;
    int _overFrame = 2;
    int _selectedFrame = 2;
    int _selectedOverFrame = 3;
    int _disabledFrame = 4;

    bool _disabled() const { return m_disabled; }
    bool isSelected() const { return m_selected; }
    QString label() const { return m_label; }
    TextField* labelField() const { return m_textField; }
    QSizeF size() const { return m_size; }
    Look look() const { return m_look; }
    void setLook(Look look);
    void setSize(const QSizeF& size);
    void setLabelFontSize(qreal px);

    // Writes the label (simple markup) into the label field; the second text has no effect.
    void _changeText(const QString& markup, const QString& unused = {});
    void _touchEnable();
    void _touchDisable();
    void _select();
    void _unselect();
    void _enable();
    void _disable();

    // Listens for clicks and drops those that arrive while the button is disabled.
    void onClick(const void* key, std::function<void()> fn);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void frameChanged(int frame) override;

private:
    void showLook(int frame);
    void restoreLook();
    void writeLabel();
    QColor fillFor(int frame) const;
    QColor textFor(int frame) const;

    QSizeF m_size;
    Look m_look;
    TextField* m_textField = nullptr;
    QString m_label;
    qreal m_labelFontSize = 0;
    bool m_disabled = false;
    bool m_selected = false;
    bool m_listening = false;
    QPointer<Stage> m_stage; // where the button hears releases
};
