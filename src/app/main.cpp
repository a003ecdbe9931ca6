#include "backoffice/BackofficeAddress.h"
#include "backoffice/ZelvikAPI.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "core/SignedInEmployee.h"
#include "peripherals/Bankart/TerminalAddress.h"
#include "peripherals/Barcode.h"
#include "peripherals/Printing/PrinterAddress.h"
#include "peripherals/Printing/Printing.h"
#include "platform/AppPaths.h"
#include "shell/GlobalStore.h"
#include "shell/Preload.h"
#include "ui/KeyEvents.h"
#include "ui/Stage.h"

#include <QApplication>

// Wiring only: settings, language, back-office client, the stage with its loading overlay,
// and the connection check that starts a register's day.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelvik-pos"));
    QApplication::setApplicationVersion(QStringLiteral(ZELVIK_VERSION));
    AppPaths::initFromArguments(QApplication::arguments());

    Settings::_init();
    BackofficeAddress::applyArguments(QApplication::arguments());
    TerminalAddress::applyArguments(QApplication::arguments());
    PrinterAddress::applyArguments(QApplication::arguments());
    SignedInEmployee::setSource(
        [] { return GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap(); });
    const QString lang = Settings::text(SettingsKeys::device_lang, QStringLiteral("si"));
    LangPack::_loadLangPack(lang);
    Settings::_writeLocalSettings(SettingsKeys::device_lang, lang);
    ZelvikAPI::_init(lang);

    Stage stage;
    GlobalStore::publishStage(&stage);
    stage.resize(QSize(960, 720));
    stage.updateScale();
    stage.startResizeHandling();
    stage.startFrameLoop();
    KeyEvents::install();
    Printing::_init(stage.root());
    Barcode::_init();
    stage.show();

    auto* preload = new Preload();
    stage.layer(Stage::Layer::Overlays)->addChild(preload);
    preload->_screenShow(1, true);

    const int owner = 0;
    auto check = [preload] {
        preload->_buttonsHide();
        preload->_changeLoadText(LangPack::tr(QStringLiteral("loading_check_connection")));
        ZelvikAPI::_check_connection();
    };
    ZelvikAPI::addEventListener(
        QStringLiteral("checkConnectionOK"), &owner, [preload](const CustomEvent&) {
            preload->_changeLoadText(LangPack::tr(QStringLiteral("loading")),
                                     BackofficeAddress::baseUrl().toString());
        });
    ZelvikAPI::addEventListener(
        QStringLiteral("checkConnectionError"), &owner, [preload](const CustomEvent&) {
            preload->_changeLoadText(LangPack::tr(QStringLiteral("loading_no_connection")));
            preload->_buttonsShow(true, false);
        });
    preload->addEventListener(Preload::BUTTON_PRESS, &owner, [check](const CustomEvent& e) {
        if (e.params().value(QStringLiteral("type")) == QLatin1String("ok")) {
            check();
        }
    });
    check();
    return QApplication::exec();
}
