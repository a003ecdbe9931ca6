#pragma once

#include "shell/ShellScreen.h"

#include <QHash>
#include <QPointer>

class CustomButton;
class CustomLoginInput;
class RectShape;
class Stage;
class TextField;

// The activation screen: a welcome slide, a registration slide that requests a new back-office
// account, an activation slide that activates the device with an existing one, and the success
// dialog of a registration. Accepted results go to the settings stores and the main screen takes
// over. On iOS no account can be registered from the device.
class ScreenActivate : public ShellScreen
{
    Q_OBJECT
public:
    explicit ScreenActivate(const QVariantMap& request, QGraphicsItem* parent = nullptr);
    ~ScreenActivate() override;

    void _switchSlide(const QString& name);
    void _clearMemory() override;

    // The e-mail form, matched anywhere in the text, case-sensitive.
    static bool emailLooksValid(const QString& text);

    QString currentSlide() const { return m_current; }
    DisplayObject* slide(const QString& name) const { return m_slides.value(name); }
    CustomLoginInput* input(const QString& name) const { return m_inputs.value(name); }
    CustomButton* button(const QString& name) const { return m_buttons.value(name); }
    TextField* field(const QString& name) const { return m_texts.value(name); }
    DisplayObject* successDialog() const { return m_success; }

private:
    void build();
    void start();
    void layOut();
    void registerPressed();
    void activatePressed();
    void checkThen(std::function<void()> next);
    void awaitReply(std::function<void(const QVariantMap& data)> onData,
                    std::function<void()> onFailed);
    void stopListening();

    DisplayObject* makeSlide(const QString& name);
    TextField* addText(DisplayObject* slide, const QString& name, qreal size, qreal y,
                       qreal width = 640, bool bold = false);
    CustomLoginInput* addInput(DisplayObject* slide, const QString& name, qreal y);
    CustomButton* addButton(DisplayObject* slide, const QString& name, qreal y, qreal width,
                            int look);

    QHash<QString, DisplayObject*> m_slides;
    QHash<QString, RectShape*> m_backgrounds;
    QHash<QString, CustomLoginInput*> m_inputs;
    QHash<QString, CustomButton*> m_buttons;
    QHash<QString, TextField*> m_texts;
    DisplayObject* m_success = nullptr;
    RectShape* m_successBg = nullptr;
    RectShape* m_successPanel = nullptr;
    QPointer<Stage> m_stage;
    QString m_current;
    QString m_typedEmail;
    bool m_ios = false;
    bool m_started = false;
};
