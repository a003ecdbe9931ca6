#pragma once

#include "shell/ShellScreen.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class CashDepositDialog;
class KeyboardNumeric;
class MsgDialog;
class OptionsMenuLayer;
class RectShape;
class ScreenPIN;
class ShellSlide;
class ShiftDialog;
class SQLite;
class Stage;

// The screen of the register's everyday work. It holds the PIN login, the sales and open-orders
// slides (made by the factories their screens register; empty slides until then), the options
// menu as a layer over the last two (skipped while none is registered), the shift, cash-deposit
// and message dialogs and the numeric keypad. Before the first slide shows it sends the device
// to activation when credentials are missing and runs the start-up synchronisation on the
// loading overlay; while open orders are off it takes invoices handed over on the transfer
// server.
class ScreenMain : public ShellScreen
{
    Q_OBJECT
public:
    using SlideFactory = std::function<ShellSlide*(ScreenMain*)>;
    using MenuFactory = std::function<OptionsMenuLayer*(ScreenMain*)>;

    // The ten record types of a full synchronisation, in order.
    static const QStringList kFullTypes;

    // The slides "invoice" and "orders" and the options menu, registered by their screens.
    static void setSlideFactory(const QString& name, SlideFactory factory);
    static void setOptionsMenuFactory(MenuFactory factory);
    // The transfer server's port (50005); tests take a free one with 0.
    static void setTransferPort(quint16 port);

    explicit ScreenMain(const QVariantMap& request, QGraphicsItem* parent = nullptr);
    ~ScreenMain() override;

    ScreenPIN* _screenPIN = nullptr;
    ShellSlide* _screenInvoice = nullptr;
    ShellSlide* _screenOrdersList = nullptr;
    OptionsMenuLayer* _optionsMenu = nullptr;
    ShiftDialog* _shiftDialog = nullptr;
    CashDepositDialog* _cashDepositDialog = nullptr;
    MsgDialog* _msgDialog = nullptr;
    QString _slideCurrent;

    // Invokable, so that screens above the shell reach it through SCREEN_CURRENT.
    Q_INVOKABLE void _switchSlide(const QString& name, const QVariantMap& params = {});
    void _clearMemory() override;

    KeyboardNumeric* keypad() const { return m_keypad; }
    // The list of the type pass, from the settings as they stand.
    static QStringList typeList();
    // Whether a transfer from `address` is taken: the device itself, or a listed sender.
    static bool senderAllowed(const QString& address);
    // True while a transfer must not replace what is shown: the touch blocker is up, or a
    // dialog of this screen or of the shown slide is open.
    bool transferBlocked() const;

private:
    void layOut();
    void begin();
    void runPass(int pass, const QStringList& types);
    void onSync(const CustomEvent& e);
    void stopSync();
    void syncFailed(int error);
    void waitForButtons(bool retry, bool cancel);
    void launch();
    void onTransfer(const CustomEvent& e);
    void replyTransfer(int connection, int code);
    void signInTransferred(int connection, const QVariantMap& employee, const QVariantMap& data);
    void bringWindowToFront();

    RectShape* m_bg = nullptr;
    KeyboardNumeric* m_keypad = nullptr;
    QPointer<Stage> m_stage;
    std::shared_ptr<SQLite> m_db;
    quint64 m_firstFrame = 0;
    int m_pass = 0; // 1 settings, 2 types, 0 none
    int m_run = 0;  // the run of the pass; -1 while its _exec is being called
    bool m_syncing = false;
    bool m_serverListening = false;
    bool m_transferBusy = false;
    bool m_released = false;
};
