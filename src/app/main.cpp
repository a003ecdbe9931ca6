/*
 * Brings the process up in a fixed order and then hands control to Qt's event loop.
 */
#include "shell/Main.h"
#include "backoffice/BackofficeAddress.h"
#include "core/Settings.h"
#include "core/SignedInEmployee.h"
#include "options/OptionsMenu.h"
#include "peripherals/Bankart/TerminalAddress.h"
#include "peripherals/Printing/PrinterAddress.h"
#include "platform/AppPaths.h"
#include "platform/DocumentsDir.h"
#include "sales/screenMainInvoice/ScreenInvoice.h"
#include "shell/GlobalStore.h"
#include "shell/ScreenMain.h"

#include <QApplication>

// Wiring only: the data directory and the peers' addresses from the command line, then Main.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelvik-pos"));
    QApplication::setApplicationVersion(QStringLiteral(ZELVIK_VERSION));
    AppPaths::initFromArguments(QApplication::arguments());
    DocumentsDir::initFromArguments(QApplication::arguments());

    // Has to run before the addresses are applied, since BackofficeAddress writes its options into
    // the settings.
    Settings::_init();
    BackofficeAddress::applyArguments(QApplication::arguments());
    TerminalAddress::applyArguments(QApplication::arguments());
    PrinterAddress::applyArguments(QApplication::arguments());
    // The lambda reads the store each time it is called, so a later change of the user data is
    // seen.
    SignedInEmployee::setSource(
        [] { return GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap(); });

    ScreenInvoice::registerSlides();
    ScreenMain::setOptionsMenuFactory([](ScreenMain* screen) { return new OptionsMenu(screen); });

    // Declared after app, so it is destroyed before the QApplication once exec returns.
    Main register_;
    return QApplication::exec();
}
