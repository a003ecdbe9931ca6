#pragma once

#include "platform/Clock.h"
#include "shell/OptionsMenuLayer.h"
#include "ui/Tween.h"

#include <QHash>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class CustomButton;
class CustomLoginInput;
class MsgDialog;
class OptionSubScreen;
class RectShape;
class SQLite;
class ScreenMain;
class TextField;

// The layer of the main screen over the sales and open-orders slides: the top bar (menu
// button, clock, logout, open-orders button, article search) and the side menu with the
// entries that open the shift close, the cash deposit, the six option screens and the help
// page. Published under OPTIONS_MENU by the main screen. Sends "searchGo" {search_query} 0.3 s
// after the last key release that left at least three characters in the search field, and
// "searchReset" when the search is cleared or shortened below three characters.
class OptionsMenu : public OptionsMenuLayer
{
    Q_OBJECT
public:
    static inline const QString SEARCH_GO = QStringLiteral("searchGo");
    static inline const QString SEARCH_RESET = QStringLiteral("searchReset");

    static constexpr qreal kSideMenuWidth = 340;
    static constexpr qreal kFirstEntryY = 105;
    static constexpr qreal kEntryStep = 50;
    static constexpr qreal kSlideSeconds = 0.5;
    static constexpr qint64 kSearchDelayMs = 300;
    static constexpr qreal kSearchAlpha = 0.6;

    static const QUrl kHelpPageSi;
    static const QUrl kHelpPagePl;

    // The entries of the side menu, top down, by the names their taps hand over.
    static const QStringList kEntries;

    // Opens a page in the system browser; tests replace it.
    using UrlOpener = std::function<bool(const QUrl&)>;
    static void setUrlOpener(UrlOpener opener);

    explicit OptionsMenu(ScreenMain* screen, QGraphicsItem* parent = nullptr);
    ~OptionsMenu() override;

    void _show(const QVariantMap& params = {}) override;
    void _hide() override;
    void _setPermissions() override;
    void _clearMemory() override;
    bool hasOpenDialog() const override;

    Q_INVOKABLE void _closeMenu(bool immediate = false);
    Q_INVOKABLE void _ordersUpdateCount();
    Q_INVOKABLE void _searchReset();
    Q_INVOKABLE void _logout();

    bool _menuOpened = false;
    QString _optionSubScreenCurrent;

    // Parts that tests and the option screens reach by name.
    CustomButton* entry(const QString& name) const { return m_entries.value(name); }
    OptionSubScreen* subScreen(const QString& name) const { return m_subScreens.value(name); }
    CustomButton* menuButton() const { return m_menuButton; }
    CustomButton* logoutButton() const { return m_logoutButton; }
    CustomButton* ordersButton() const { return m_ordersButton; }
    CustomButton* searchClearButton() const { return m_searchClear; }
    CustomLoginInput* searchField() const { return m_search; }
    DisplayObject* sideMenu() const { return m_side; }
    DisplayObject* dimmer() const;
    DisplayObject* clockGroup() const { return m_clock; }
    TextField* timeLine() const { return m_time; }
    TextField* dateLine() const { return m_date; }
    TextField* employeeName() const { return m_employee; }
    DisplayObject* menuIcon() const { return m_icon; }
    ScreenMain* screen() const { return m_screen; }
    // Says that the help page could not be opened.
    MsgDialog* helpMsgDialog() const { return m_helpMsg; }
    // The area a sub-screen fills, in design units.
    QRectF subScreenArea() const;

private:
    void build();
    void layOut();
    void layOutEntries();
    bool entryShown(const QString& name) const;
    bool ordersInUse() const;
    void openMenu();
    void toggleMenu();
    void showTopItems(bool shown);
    void entryTapped(const QString& name);
    void openSubScreen(const QString& name);
    void closeSubScreen(const QString& name, bool immediate);
    void openShiftClose();
    void openCashDeposit();
    void openHelp();
    void startClock();
    void stopClock();
    void tick();
    void searchKeyUp();
    void searchFocus(bool in);
    void cancelSearch();
    void sendSearch();

    QPointer<ScreenMain> m_screen;
    std::shared_ptr<SQLite> m_db;
    RectShape* m_topBar = nullptr;
    RectShape* m_dimmer = nullptr;
    DisplayObject* m_side = nullptr;
    RectShape* m_sideBg = nullptr;
    TextField* m_logedInAs = nullptr;
    TextField* m_employee = nullptr;
    CustomButton* m_menuButton = nullptr;
    DisplayObject* m_icon = nullptr;
    DisplayObject* m_clock = nullptr;
    TextField* m_time = nullptr;
    TextField* m_date = nullptr;
    CustomButton* m_logoutButton = nullptr;
    CustomButton* m_ordersButton = nullptr;
    CustomLoginInput* m_search = nullptr;
    CustomButton* m_searchClear = nullptr;
    QHash<QString, CustomButton*> m_entries;
    MsgDialog* m_helpMsg = nullptr;
    QHash<QString, OptionSubScreen*> m_subScreens;
    Tween::Ptr m_dimTween;
    Tween::Ptr m_sideTween;
    Tween::Ptr m_iconTween;
    Clock::TimerId m_clockTimer = 0;
    bool m_clockRunning = false;
    int m_shownHour = -1;
    int m_shownMinute = -1;
    int m_shownYear = -1;
    int m_shownMonth = -1;
    int m_shownDay = -1;
    Clock::TimerId m_searchTimer = 0;
    bool m_shiftListening = false;
    // One count at a time on m_db (its every listener hears every answer); a request made
    // while one runs counts again after it, so the button ends on a count made after it.
    bool m_countRunning = false;
    bool m_countAgain = false;
};
