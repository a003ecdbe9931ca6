#pragma once

#include "ui/DisplayObject.h"

#include <QPointer>

class CustomButton;
class RectShape;
class Stage;
class TextField;

// The language screen of the first start: Slovene, English and Polish. A tap sets LANG to
// "si", "en" or "pl", hides the screen and sends "langsClosed".
class ScreenLangs : public DisplayObject
{
    Q_OBJECT
public:
    static inline const QString LANGS_OPENED = QStringLiteral("langsOpened");
    static inline const QString LANGS_CLOSED = QStringLiteral("langsClosed");

    explicit ScreenLangs(QGraphicsItem* parent = nullptr);
    ~ScreenLangs() override;

    void _screenShow();
    CustomButton* button(const QString& lang) const;

private:
    void layOut();
    void choose(const QString& lang);

    RectShape* m_bg = nullptr;
    TextField* m_title = nullptr;
    QList<CustomButton*> m_buttons;
    QPointer<Stage> m_stage;
};
