#pragma once

#include "ui/DisplayObject.h"
#include "ui/Tween.h"

#include <QPointer>
#include <QRectF>

class CustomButton;
class RectShape;
class ScrollList;
class Stage;
class TextField;

// What the setup screen's two pickers share: a backdrop over the whole sub-screen area, so no
// tap reaches the screen while a picker is open; a panel as high as the stage less 112 units,
// at most 480 wide, with a title, a list area 165 less than the panel and Close at its foot. Each
// opening builds the list afresh; a list keeps the size it was built with until the next opening.
// Close closes the picker and sends nothing; picking is the picker's own.
class PickerDialog : public DisplayObject
{
    Q_OBJECT
public:
    static constexpr qreal kFadeSeconds = 0.5;
    static constexpr qreal kPanelWidth = 480;
    static constexpr qreal kMenuWidth = 330;
    static constexpr qreal kTopBarHeight = 50;

    PickerDialog(const QString& name, QGraphicsItem* parent);
    ~PickerDialog() override;

    bool _dialogOpened() const { return m_opened; }
    // Closes over 0.5 s, or at once.
    void _hide(bool immediate = false);

    DisplayObject* panel() const;
    TextField* titleField() const { return m_title; }
    CustomButton* closeButton() const { return m_close; }
    ScrollList* list() const { return m_list; }

protected:
    // Sets the title and Close texts and drops the previous list.
    void prepare(const QString& titleKey, const QString& closeKey);
    // The list area in the panel's units, for the stage in force.
    QRectF listArea() const;
    // Places the opening's list in the list area (none for an empty list).
    void setList(ScrollList* list);
    // Raises the picker and fades it in when it is not open yet; marks it open.
    void open();
    void layOut();

private:
    qreal panelWidth() const;

    RectShape* m_bg = nullptr;
    RectShape* m_panel = nullptr;
    TextField* m_title = nullptr;
    CustomButton* m_close = nullptr;
    ScrollList* m_list = nullptr;
    QPointer<Stage> m_stage;
    Tween::Ptr m_fade;
    bool m_opened = false;
};
