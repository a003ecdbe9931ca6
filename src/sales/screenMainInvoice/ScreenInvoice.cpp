/*
 * Builds the sales screen around one receipt and connects its surroundings to it. Articles from
 * the catalogue and from scans both end in addArticle, the partner and discount dialogs report
 * back through dialog actions, and the receipt list sends its totals as events. _show prepares the
 * screen for plain invoices or for orders, and restarts when asked before it loads an order or a
 * transferred document. _resetInvoice replaces the receipt: it voids a load still running, builds
 * a new list and clears the partner, discount and transfer data.
 */
#include "sales/screenMainInvoice/ScreenInvoice.h"

#include "checkout/DocumentNumbering.h"
#include "checkout/PrintDialog.h"
#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/OrderHandler.h"
#include "peripherals/Printing/Printing.h"
#include "sales/SalesPanels.h"
#include "sales/screenMainInvoice/ArtData.h"
#include "sales/screenMainInvoice/CatalogueBrowser.h"
#include "sales/screenMainInvoice/InvoiceList.h"
#include "sales/screenMainInvoice/InvoiceTotals.h"
#include "sales/screenMainInvoice/LotNumberDialog.h"
#include "sales/screenMainInvoice/MasterDiscountDialog.h"
#include "sales/screenMainInvoice/NoteDialog.h"
#include "sales/screenMainInvoice/PartnerDialog.h"
#include "sales/screenMainInvoice/ScanQueue.h"
#include "sales/screenMainOrdersList/ScreenOrdersList.h"
#include "shell/CustomButton.h"
#include "shell/GlobalStore.h"
#include "shell/ModalDialog.h"
#include "shell/OptionsMenuLayer.h"
#include "shell/PreventTouchOverlay.h"
#include "shell/ScreenMain.h"
#include "ui/RectShape.h"
#include "ui/Stage.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>

// The category is defined here once; ScanQueue only declares it and logs under the same name.
Q_LOGGING_CATEGORY(lcSales, "zelvik.sales")

namespace {

constexpr qreal kTopBar = OptionsMenuLayer::kTopBarHeight;
constexpr qreal kHeaderH = 51;
constexpr qreal kReceiptW = SalesPanels::kLeftW;

// Labels made here take no mouse input, so they do not catch taps meant for the items beneath
// them.
TextField* makeText(DisplayObject* parent, const QString& name, qreal size, bool bold,
                    const QColor& color)
{
    auto* t = new TextField(parent);
    t->setName(name);
    t->setFontSize(size);
    t->setBold(bold);
    t->setColor(color);
    t->setMouseEnabled(false);
    return t;
}

} // namespace

// Read from the settings at each call, so a changed setting takes effect at the next _show or
// reset without rebuilding the screen.
bool ScreenInvoice::ordersMode()
{
    return Settings::text(SettingsKeys::orders) == QLatin1String("1");
}

// In Qt, siblings of equal z are stacked in the order they are created, so the backgrounds come
// first and the dialogs after the texts and buttons they must cover. No receipt list is made here;
// _resetInvoice does that.
ScreenInvoice::ScreenInvoice(QGraphicsItem* parent) : ShellSlide(parent)
{
    setName(QStringLiteral("screen_invoice"));
    auto* bg = new RectShape(Theme::designWidth, Theme::designHeight, Theme::background, 0, this);
    bg->setName(QStringLiteral("bg_mc"));
    m_receiptArea = new RectShape(kReceiptW, 100, Theme::light, 0, this);
    m_receiptArea->setName(QStringLiteral("receipt_bg"));
    m_receiptArea->setMouseEnabled(false);
    auto* headerBg = new RectShape(kReceiptW, kHeaderH, Theme::panel, 0, this);
    headerBg->setName(QStringLiteral("header_bg"));
    headerBg->setPos(0, kTopBar);
    // Two layouts share the strip of 51. Plain invoices use this one line over the full height;
    // orders use a line of 26 with the position beneath it, which starts at 27 and ends at 27 + 22
    // = 49.
    m_header =
        makeText(this, QStringLiteral("header_mc"), Theme::fontButton, false, Theme::textOnDark);
    m_header->setBox(kReceiptW - 2 * Theme::padding, kHeaderH);
    m_header->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_header->setPos(Theme::padding, kTopBar);
    m_header2 =
        makeText(this, QStringLiteral("header2_mc"), Theme::fontBody, false, Theme::textOnDark);
    m_header2->setBox(kReceiptW - 2 * Theme::padding, 26);
    m_header2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_header2->setPos(Theme::padding, kTopBar + 2);
    m_position =
        makeText(this, QStringLiteral("position_mc"), Theme::fontSmall, false, Theme::accent);
    m_position->setBox(kReceiptW - 2 * Theme::padding, 22);
    m_position->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_position->setPos(Theme::padding, kTopBar + 27);

    _invoiceTotals = new InvoiceTotals(this);
    // The dialogs are created further down; the lambdas read the members at the tap, when they are
    // set.
    _invoiceTotals->partnerButton()->onClick(this, [this] { _partnerDialog->_show(); });
    _invoiceTotals->discountButton()->onClick(this, [this] { _masterDiscountDialog->_show(); });
    _invoiceTotals->printOrderButton()->onClick(this, [this] { printOrder(); });
    _invoiceTotals->drawerButton()->onClick(this, [this] { openDrawer(); });

    m_clear = new CustomButton(QStringLiteral("clear_button"), QSizeF(64, Theme::touchTarget),
                               CustomButton::Look::Danger, true, 4, this);
    m_clear->_changeText(QStringLiteral("✕"));
    m_clear->onClick(this, [this] { _resetInvoice(); });
    m_finish = new CustomButton(QStringLiteral("finish_button"), QSizeF(392, Theme::touchTarget),
                                CustomButton::Look::Primary, true, 4, this);
    m_finish->onClick(this, [this] { finishTapped(); });
    // Stands at the same place as the wide button. Orders mode shows this one, which leaves room
    // for the save button beside it.
    m_finishNarrow =
        new CustomButton(QStringLiteral("finish_narrow_button"), QSizeF(192, Theme::touchTarget),
                         CustomButton::Look::Primary, true, 4, this);
    m_finishNarrow->onClick(this, [this] { finishTapped(); });
    m_save = new CustomButton(QStringLiteral("save_button"), QSizeF(192, Theme::touchTarget),
                              CustomButton::Look::Accent, true, 4, this);
    m_save->onClick(this, [this] { _saveTapped(); });

    m_loadingText =
        makeText(this, QStringLiteral("loading_mc"), Theme::fontBody, true, Theme::textOnLight);
    m_loadingText->setBox(kReceiptW, 40);
    m_loadingText->setAlignment(Qt::AlignCenter);
    m_loadingText->setVisible(false);

    _noteDialog = new NoteDialog(this);
    _masterDiscountDialog = new MasterDiscountDialog(this);
    // The dialog gets a function, not a number, because the discount changes after this point and
    // a value copied now would go stale.
    _masterDiscountDialog->setCurrentSource([this] { return _masterDiscountData; });
    _masterDiscountDialog->addEventListener(ModalDialog::DIALOG_ACTION, this,
                                            [this](const CustomEvent& e) { onDiscountDialog(e); });
    _lotNumberDialog = new LotNumberDialog(this);
    _partnerDialog = new PartnerDialog(this);
    _partnerDialog->addEventListener(ModalDialog::DIALOG_ACTION, this,
                                     [this](const CustomEvent& e) { onPartnerDialog(e); });

    setPrintDialog(new PrintDialog(this, this));
    // The two regions are also given as functions, so they can be read afresh after the stage
    // changes size.
    m_catalogue = std::make_unique<CatalogueBrowser>(
        this,
        CatalogueBrowser::Layout{[] { return SalesPanels::middle(); },
                                 [] { return SalesPanels::rail(); }},
        [this](const QVariantMap& record) { addArticle(record); });
    // Scanned articles take the same path as those chosen in the catalogue. The reader is not
    // switched on here but in _restart, once a receipt exists.
    m_scanQueue =
        std::make_unique<ScanQueue>([this] { return scansAccepted(); },
                                    [this](const QVariantMap& record) { addArticle(record); });

    setVisible(false);
    // Without a stage in the store the screen is laid out only when it is shown.
    if (auto* stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE)) {
        stage->events().addEventListener(Stage::RESIZE_SCREEN, this,
                                         [this](const CustomEvent&) { layOut(); });
    }
}

void ScreenInvoice::registerSlides()
{
    ScreenMain::setSlideFactory(QStringLiteral("invoice"), [](ScreenMain* main) -> ShellSlide* {
        return new ScreenInvoice(main);
    });
    ScreenMain::setSlideFactory(QStringLiteral("orders"), [](ScreenMain* main) -> ShellSlide* {
        auto* orders = new ScreenOrdersList(main);
        // The callback may be called after the main screen is gone; the QPointer is then null and
        // the switch is skipped.
        QPointer<ScreenMain> host(main);
        orders->setSlideSwitcher([host](const QString& slide, const QVariantMap& params) {
            if (host) {
                host->_switchSlide(slide, params);
            }
        });
        return orders;
    });
}

// The order handler and the printing service are used through static calls and do not end with
// this screen, so its callbacks must be taken off them. Some were added under the keys
// m_printOrderKey and m_drawerKey instead of `this`, and removing those of `this` would not reach
// them.
ScreenInvoice::~ScreenInvoice()
{
    _clearMemory();
    OrderHandler::removeAllListeners(this);
    OrderHandler::removeAllListeners(&m_printOrderKey);
    Printing::removeEventListener(QStringLiteral("printComplete"), &m_drawerKey);
    Printing::removeEventListener(QStringLiteral("printError"), &m_drawerKey);
    if (m_menu) {
        m_menu->removeAllListeners(this);
    }
    if (m_loadDb) {
        m_loadDb->removeAllListeners(this);
    }
}

CatsList* ScreenInvoice::catsList() const
{
    return m_catalogue->catsList();
}

ArtList* ScreenInvoice::artList() const
{
    return m_catalogue->artList();
}

bool ScreenInvoice::articlesLoading() const
{
    return m_catalogue->articlesLoading();
}

int ScreenInvoice::pendingScans() const
{
    return m_scanQueue->pending();
}

// Layout.

QRectF ScreenInvoice::receiptBounds() const
{
    // On a stage 800 high the list ends at y 575. On a very low stage the height stops at
    // kHeaderH, 51, so it cannot become zero or negative.
    const qreal h = GlobalStore::rescaleStageHeight();
    // The receipt ends 225 above the stage's bottom, above the totals and buttons.
    return QRectF(0, kTopBar + kHeaderH, kReceiptW,
                  std::max<qreal>(h - 225 - kTopBar - kHeaderH, kHeaderH));
}

// Works out each position from the current stage size and keeps nothing from the call before, so
// it can run at each show and each resize.
void ScreenInvoice::layOut()
{
    const qreal w = GlobalStore::rescaleStageWidth();
    const qreal h = GlobalStore::rescaleStageHeight();
    if (auto* bg = qobject_cast<RectShape*>(childByName(QStringLiteral("bg_mc")))) {
        bg->setSize(w, h);
    }
    const QRectF receipt = receiptBounds();
    static_cast<RectShape*>(m_receiptArea)
        ->setSize(kReceiptW, std::max<qreal>(h - 225 - receipt.top(), 0));
    m_receiptArea->setPos(0, receipt.top());
    // There is no list before the first reset, yet _show lays out the screen before it restarts.
    if (_invoiceList) {
        _invoiceList->_regenerateList(receipt);
    }
    m_loadingText->setPos(0, receipt.top() + 20);
    _invoiceTotals->setPos(0, h - 62);
    m_catalogue->layOut();
    // The centre of the button row lies 30 above the stage's lower edge, whatever the height of
    // the buttons.
    const qreal by = h - 30 - Theme::touchTarget / 2;
    m_clear->setPos(Theme::spacing, by);
    m_finish->setPos(Theme::spacing * 2 + 64, by);
    m_finishNarrow->setPos(Theme::spacing * 2 + 64, by);
    m_save->setPos(Theme::spacing * 3 + 64 + 192, by);
}

// Show, restart, reset.

void ScreenInvoice::_show(const QVariantMap& params)
{
    setVisible(true);
    layOut();
    // Dialogs left open at the last visit are closed, so none of them covers the receipt shown
    // next.
    if (_printDialog) {
        _printDialog->_hide(true);
    }
    _noteDialog->_hide(true);
    _masterDiscountDialog->_hide(true);
    _partnerDialog->_hide(true);
    _lotNumberDialog->_hide(true);
    callOptionsMenu("_closeMenu", true, true);

    const bool orders = ordersMode();
    m_finish->setVisible(!orders);
    m_finishNarrow->setVisible(orders);
    m_save->setVisible(orders);
    m_header->setVisible(!orders);
    m_header2->setVisible(orders);
    m_position->setVisible(orders);
    // Blank in both modes, so no text of the previous receipt or mode remains; _resetInvoice
    // writes the ones that apply.
    m_header->setText({});
    m_header2->setText({});
    m_position->setText({});
    const QString finish = QStringLiteral("<b>") +
                           LangPack::tr(QStringLiteral("invoice_button_finish")) +
                           QStringLiteral("</b>");
    m_finish->_changeText(finish);
    m_finishNarrow->_changeText(finish);
    m_save->_changeText(LangPack::tr(QStringLiteral("invoice_button_save")));
    listenToOptionsMenu();

    const bool restart = params.value(QStringLiteral("restart")).toBool();
    if (orders) {
        // Stored before the restart, because _resetInvoice puts the position's title and note on
        // the screen.
        _positionID = ArtData::number(params.value(QStringLiteral("position_id")));
        _positionTitle = params.value(QStringLiteral("position_title")).toString();
        _positionNote = params.value(QStringLiteral("position_note")).toString();
        _orderID = params.value(QStringLiteral("order_id")).toString();
        if (restart) {
            _restart();
        }
        // An empty id or "new" means an order with nothing to load yet. Loading has to follow the
        // restart, since a reset cancels a running load and replaces the list.
        if (!_orderID.isEmpty() && _orderID != QLatin1String("new")) {
            loadOrder(_orderID);
        }
    } else {
        if (restart) {
            _restart();
        }
        // Also after the restart, because _resetInvoice empties _transferHead and
        // _transferContent.
        if (params.contains(QStringLiteral("data"))) {
            loadTransfer(params.value(QStringLiteral("data")).toMap());
        }
    }
}

// Only hides the slide: the receipt, the listeners and the barcode reader stay as they are until
// _restart or _clearMemory changes them.
void ScreenInvoice::_hide()
{
    setVisible(false);
}

// The catalogue is reset directly as well as the menu, because callOptionsMenu does nothing when
// no menu is registered. The reader is switched on last, when there is a new receipt for the scans
// to go to.
void ScreenInvoice::_restart()
{
    callOptionsMenu("_searchReset");
    m_catalogue->searchReset();
    _resetInvoice();
    m_catalogue->loadCategories();
    m_scanQueue->listen();
}

// Stops what reaches the screen from outside, scans and resizes, and leaves the receipt alone. The
// destructor calls it too, so it has to work when the reader is already off.
void ScreenInvoice::_clearMemory()
{
    m_scanQueue->stop();
    if (auto* stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE)) {
        stage->events().removeEventListener(Stage::RESIZE_SCREEN, this);
    }
}

void ScreenInvoice::showHeaderNumber()
{
    // The number the checkout takes next, read without taking it; a reset meanwhile replaces
    // the question, so a late answer never overwrites a newer header.
    if (m_headerNumbering) {
        m_headerNumbering->removeEventListener(QStringLiteral("numberPeeked"), this);
        m_headerNumbering->removeEventListener(QStringLiteral("numberError"), this);
    }
    m_headerNumbering = DocumentNumbering::create();
    // Used twice, without a number and with one. The text is rich text, so the number is escaped,
    // and the mode decides which of the two headers receives it.
    auto show = [this](const QString& number) {
        QString text = QStringLiteral("<b>") + LangPack::tr(QStringLiteral("invoice_doc"));
        if (!number.isEmpty()) {
            text += QStringLiteral(" ") + number.toHtmlEscaped();
        }
        text += QStringLiteral("</b>");
        (ordersMode() ? m_header2 : m_header)->setHtmlText(text);
    };
    // The heading appears at once without a number and stays like that if no answer comes.
    show({});
    m_headerNumbering->addEventListener(
        QStringLiteral("numberPeeked"), this, [show](const CustomEvent& e) {
            show(e.params().value(QStringLiteral("text")).toString());
        });
    m_headerNumbering->_peek(DocumentNumbering::Sequence::Invoices);
}

// Can be called during a load and before any list exists. The order matters: the old load is cut
// off first, so that its rows cannot land in the new list, and the data around the receipt is
// cleared at the end.
void ScreenInvoice::_resetInvoice()
{
    ++m_loadGeneration; // a load still running belongs to the receipt being replaced
    if (m_loadDb) {
        m_loadDb->removeAllListeners(this);
        m_loadDb.reset();
    }
    // The listeners just removed can no longer finish the load, so the loading flag and the touch
    // blocker are cleared here; otherwise the screen would stay blocked.
    if (m_loading) {
        m_loading = false;
        blocker(false);
    }
    if (_invoiceList) {
        delete _invoiceList;
        _invoiceList = nullptr;
    }
    m_loadingText->setVisible(false);
    // A new list has no listeners, so both subscriptions below are made again at each reset.
    _invoiceList = new InvoiceList(receiptBounds(), this, this);
    _invoiceList->setPos(receiptBounds().topLeft());
    // The list is the youngest child and would be drawn over the totals and the dialogs; this puts
    // it beneath the totals, and so beneath what was created after them.
    _invoiceList->stackBefore(_invoiceTotals);
    _invoiceList->_render();
    _invoiceList->addEventListener(InvoiceList::UPDATE_TOTALS, this,
                                   [this](const CustomEvent& e) { onTotals(e.params()); });
    _invoiceList->addEventListener(InvoiceList::MASTER_DISCOUNT_RESTART, this,
                                   [this](const CustomEvent&) { onMasterDiscountRestart(); });

    showHeaderNumber();
    if (ordersMode()) {
        // The title "Table 4" with the note "window" gives "Table 4 - window". A note without a
        // title is not shown.
        QString pos;
        if (!_positionTitle.isEmpty()) {
            pos = _positionTitle.toHtmlEscaped();
            if (!_positionNote.isEmpty()) {
                pos += QStringLiteral(" - ") + _positionNote.toHtmlEscaped();
            }
        }
        m_position->setHtmlText(pos);
    }
    _invoiceTotals->_restartTotals();
    // The partner is held twice, here and in the dialog, and both are emptied, or the next receipt
    // would open the dialog with the last customer.
    _partnerData = {};
    _partnerDialog->_restartPartner();
    // The new receipt starts at 0 percent, not marked as set by hand; the figure goes into the
    // data and into the totals bar, which shows it.
    m_masterDiscountManualSet = false;
    _masterDiscountData = 0;
    _invoiceTotals->_discountSet(0);
    _transferHead = {};
    _transferContent = {};
    setSaveEnabled(true);
}

// Options menu: its search events, and the calls the screen makes on it.

void ScreenInvoice::listenToOptionsMenu()
{
    auto* menu = qobject_cast<DisplayObject*>(GlobalStore::object(GlobalStore::OPTIONS_MENU));
    // _show calls this each time, so a menu already listened to is left alone; a second
    // subscription would run each search twice. When the menu object has been replaced, the
    // listeners move to the new one.
    if (!menu || menu == m_menu) {
        return;
    }
    if (m_menu) {
        m_menu->removeAllListeners(this);
    }
    m_menu = menu;
    menu->addEventListener(QStringLiteral("searchReset"), this,
                           [this](const CustomEvent&) { m_catalogue->searchReset(); });
    menu->addEventListener(QStringLiteral("searchGo"), this, [this](const CustomEvent& e) {
        m_catalogue->searchGo(e.params().value(QStringLiteral("search_query")).toString());
    });
}

// The menu is called by name, so `method` must be invokable through Qt's meta-object system and
// take one bool when withArg is true, or nothing otherwise. The direct connection runs it before
// this returns, which lets _restart rely on the menu's reset being done.
void ScreenInvoice::callOptionsMenu(const char* method, bool arg, bool withArg)
{
    QObject* menu = GlobalStore::object(GlobalStore::OPTIONS_MENU);
    if (!menu) {
        return;
    }
    if (withArg) {
        QMetaObject::invokeMethod(menu, method, Qt::DirectConnection, Q_ARG(bool, arg));
    } else {
        QMetaObject::invokeMethod(menu, method, Qt::DirectConnection);
    }
}

// The save button and the touch blocker, which every part sets.

void ScreenInvoice::setSaveEnabled(bool on)
{
    // Flag and button change together; setting only one of them would let the two disagree.
    m_saveEnabled = on;
    if (on) {
        m_save->_enable();
    } else {
        m_save->_disable();
    }
}

// The overlay comes from the global store and is shared, so code that switches it on must see that
// it is switched off again. Without an overlay the call does nothing.
void ScreenInvoice::blocker(bool on)
{
    auto* overlay = GlobalStore::objectAs<PreventTouchOverlay>(GlobalStore::PREVENT_TOUCH);
    if (!overlay) {
        return;
    }
    if (on) {
        overlay->_activate();
    } else {
        overlay->_deactivate();
    }
}
