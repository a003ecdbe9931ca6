#pragma once

#include <QHash>
#include <QString>

class CustomLoginInput;
class SetupPage;
class TextField;

// The network address row of a setup page: its label, the address input, ":" and the port
// input, made on the page, which owns them. A tap on either input counts as a change.
class LanAddressRow
{
public:
    explicit LanAddressRow(SetupPage* page);

    void setTexts(const QString& label, const QString& addressHint, const QString& portHint);
    void setValues(const QString& address, const QString& port);
    // Shows the row at `y`, its inputs from `column` on, and leaves `y` under it; or hides it.
    void place(bool shown, qreal& y, qreal column = 0);
    // Puts the typed address and port under their keys; with either empty, marks both inputs
    // and changes nothing.
    bool take(QHash<QString, QString>& held, const QString& addressKey,
              const QString& portKey) const;

    CustomLoginInput* address() const { return m_address; }
    CustomLoginInput* port() const { return m_port; }
    TextField* label() const { return m_label; }

private:
    TextField* m_label = nullptr;
    CustomLoginInput* m_address = nullptr;
    TextField* m_separator = nullptr;
    CustomLoginInput* m_port = nullptr;
};
