#pragma once

#include "shell/ShellSlide.h"
#include "ui/TweenSequence.h"

#include <QDate>
#include <QHash>
#include <QPointer>

#include <memory>

class Clip;
class CustomButton;
class RectShape;
class ScreenMain;
class SQLite;
class Stage;
class TextField;

// The PIN login slide of the main screen: ten digit buttons, Clear and Delete, the hardware
// digits and Backspace, a four-bullet indicator that shakes on a wrong PIN, the clock and date,
// the device message and the default-PIN hint until a first login. A matching employee row
// becomes LOCAL_USER_DATA; with shifts on and no open shift the open-shift dialog comes first;
// then the open-orders or the sales slide.
class ScreenPIN : public ShellSlide
{
    Q_OBJECT
public:
    static constexpr int kPinLength = 4;

    explicit ScreenPIN(ScreenMain* screen);
    ~ScreenPIN() override;

    void _show(const QVariantMap& params = {}) override;
    void _hide() override;
    void _clearMemory() override;

    // The hint: the text of `pin_default_text` with its quoted digits replaced by the setting
    // `pin_default` ("1234" when absent); empty when the setting is empty.
    static QString hintText();

    QString entry() const { return m_entry; }
    bool isEnabled() const { return m_enabled; }
    CustomButton* button(const QString& name) const { return m_buttons.value(name); }
    Clip* bullet(int i) const;
    DisplayObject* indicator() const { return m_indicator; }
    TextField* hintField() const { return m_hint; }
    TextField* messageField() const { return m_message; }
    TextField* timeField() const { return m_time; }
    TextField* dateField() const { return m_date; }

private:
    void layOut();
    void restart();
    void enable();
    void disable();
    void onKey(const QString& key);
    void redraw();
    void lookup();
    void succeed(const QVariantMap& row);
    void proceed();
    void shake();
    void tick();

    ScreenMain* m_screen;
    RectShape* m_bg = nullptr;
    RectShape* m_card = nullptr;
    TextField* m_greeting = nullptr;
    TextField* m_hint = nullptr;
    TextField* m_message = nullptr;
    TextField* m_time = nullptr;
    TextField* m_date = nullptr;
    DisplayObject* m_indicator = nullptr;
    QList<Clip*> m_bullets;
    QHash<QString, CustomButton*> m_buttons;
    std::shared_ptr<SQLite> m_db;
    QPointer<Stage> m_stage;
    TweenSequence::Ptr m_shake;
    QString m_entry;
    quint64 m_clock = 0;
    QDate m_lastDate;
    qreal m_indicatorX = 0;
    bool m_enabled = false;
    // Released once; by then the main screen is whole, at our destruction it may be half gone.
    bool m_released = false;
    bool m_keys = false;
};
