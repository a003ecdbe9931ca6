#include "sales/screenMainInvoice/ScreenInvoice.h"

#include "backoffice/ArticleSearchIndex.h"
#include "checkout/DocumentNumbering.h"
#include "checkout/PrintDialog.h"
#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/OrderHandler.h"
#include "peripherals/Barcode.h"
#include "peripherals/Printing/Printing.h"
#include "platform/Clock.h"
#include "sales/screenMainInvoice/ArtData.h"
#include "sales/screenMainInvoice/ArtList.h"
#include "sales/screenMainInvoice/ArtListItem.h"
#include "sales/screenMainInvoice/CatsList.h"
#include "sales/screenMainInvoice/InvoiceList.h"
#include "sales/screenMainInvoice/InvoiceTotals.h"
#include "sales/screenMainInvoice/LotNumberDialog.h"
#include "sales/screenMainInvoice/MasterDiscountDialog.h"
#include "sales/screenMainInvoice/NoteDialog.h"
#include "sales/screenMainInvoice/PartnerDialog.h"
#include "sales/screenMainOrdersList/ScreenOrdersList.h"
#include "shell/CustomButton.h"
#include "shell/GlobalStore.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/ModalDialog.h"
#include "shell/OptionsMenuLayer.h"
#include "shell/PreventTouchOverlay.h"
#include "shell/ScreenMain.h"
#include "ui/RectShape.h"
#include "ui/Stage.h"
#include "ui/TextField.h"
#include "ui/Theme.h"
#include "ui/Tween.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcSales, "zelvik.sales")

namespace {

constexpr qreal kTopBar = OptionsMenuLayer::kTopBarHeight;
constexpr qreal kHeaderH = 51;
constexpr qreal kReceiptW = 480;

const QString kSqlComplete = QStringLiteral("sqlComplete");
const QString kSqlError = QStringLiteral("sqlError");

bool ordersMode()
{
    return Settings::text(SettingsKeys::orders) == QLatin1String("1");
}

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
    _masterDiscountDialog->setCurrentSource([this] { return _masterDiscountData; });
    _masterDiscountDialog->addEventListener(ModalDialog::DIALOG_ACTION, this,
                                            [this](const CustomEvent& e) { onDiscountDialog(e); });
    _lotNumberDialog = new LotNumberDialog(this);
    _partnerDialog = new PartnerDialog(this);
    _partnerDialog->addEventListener(ModalDialog::DIALOG_ACTION, this,
                                     [this](const CustomEvent& e) { onPartnerDialog(e); });

    setPrintDialog(new PrintDialog(this, this));

    setVisible(false);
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
        QPointer<ScreenMain> host(main);
        orders->setSlideSwitcher([host](const QString& slide, const QVariantMap& params) {
            if (host) {
                host->_switchSlide(slide, params);
            }
        });
        return orders;
    });
}

QVariantList ScreenInvoice::receiptLines() const
{
    QVariantList out;
    if (_invoiceList) {
        for (const QVariantMap* r : _invoiceList->_getList()) {
            out << *r;
        }
    }
    return out;
}

void ScreenInvoice::setPartner(const QVariantMap& partner)
{
    _partnerData = partner;
    _partnerDialog->_setPartner(partner);
    _invoiceTotals->_partnerSet(partner.isEmpty() ? QVariant() : QVariant(partner));
}

bool ScreenInvoice::acceptsTransfer(const QVariantMap& document) const
{
    return acceptsTransfer() && transferValid(document);
}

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
    if (m_scanDb) {
        m_scanDb->removeAllListeners(this);
    }
    dropArticleStatements();
    if (m_catsDb) {
        m_catsDb->removeAllListeners(this);
    }
}

// Layout.

QRectF ScreenInvoice::receiptBounds() const
{
    const qreal h = GlobalStore::rescaleStageHeight();
    // The receipt ends 225 above the stage's bottom, above the totals and buttons.
    return QRectF(0, kTopBar + kHeaderH, kReceiptW,
                  std::max<qreal>(h - 225 - kTopBar - kHeaderH, kHeaderH));
}

QRectF ScreenInvoice::articleBounds() const
{
    const qreal w = GlobalStore::rescaleStageWidth();
    const qreal h = GlobalStore::rescaleStageHeight();
    // Up to the tabs, so that search rows keep their prices clear of them.
    return QRectF(kReceiptW + 1, kTopBar, std::max<qreal>(w - 540, 0), h - 1 - kTopBar);
}

QRectF ScreenInvoice::catsBounds() const
{
    const qreal w = GlobalStore::rescaleStageWidth();
    const qreal h = GlobalStore::rescaleStageHeight();
    return QRectF(w - 58, kTopBar, 58, h - kTopBar);
}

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
    if (_invoiceList) {
        _invoiceList->_regenerateList(receipt);
    }
    m_loadingText->setPos(0, receipt.top() + 20);
    _invoiceTotals->setPos(0, h - 62);
    if (m_arts) {
        m_arts->_regenerateList(articleBounds());
    }
    if (m_cats) {
        m_cats->_regenerateList(catsBounds());
    }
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
    m_params = params;
    layOut();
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
        _positionID = ArtData::number(params.value(QStringLiteral("position_id")));
        _positionTitle = params.value(QStringLiteral("position_title")).toString();
        _positionNote = params.value(QStringLiteral("position_note")).toString();
        _orderID = params.value(QStringLiteral("order_id")).toString();
        if (restart) {
            _restart();
        }
        if (!_orderID.isEmpty() && _orderID != QLatin1String("new")) {
            loadOrder(_orderID);
        }
    } else {
        if (restart) {
            _restart();
        }
        if (params.contains(QStringLiteral("data"))) {
            loadTransfer(params.value(QStringLiteral("data")).toMap());
        }
    }
}

void ScreenInvoice::_hide()
{
    setVisible(false);
}

void ScreenInvoice::_restart()
{
    callOptionsMenu("_searchReset");
    searchReset();
    _resetInvoice();
    loadCategories();
    Barcode::_activate();
    if (!m_scanListening) {
        m_scanListening = true;
        Barcode::addEventListener(Barcode::BARCODE_SCAN, this, [this](const CustomEvent& e) {
            onScan(e.params().value(QStringLiteral("code")).toString());
        });
    }
}

void ScreenInvoice::_clearMemory()
{
    if (m_scanListening) {
        Barcode::_deactivate();
        Barcode::removeEventListener(Barcode::BARCODE_SCAN, this);
        m_scanListening = false;
    }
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
    auto show = [this](const QString& number) {
        QString text = QStringLiteral("<b>") + LangPack::tr(QStringLiteral("invoice_doc"));
        if (!number.isEmpty()) {
            text += QStringLiteral(" ") + number.toHtmlEscaped();
        }
        text += QStringLiteral("</b>");
        (ordersMode() ? m_header2 : m_header)->setHtmlText(text);
    };
    show({});
    m_headerNumbering->addEventListener(
        QStringLiteral("numberPeeked"), this, [show](const CustomEvent& e) {
            show(e.params().value(QStringLiteral("text")).toString());
        });
    m_headerNumbering->_peek(DocumentNumbering::Sequence::Invoices);
}

void ScreenInvoice::_resetInvoice()
{
    ++m_loadGeneration; // a load still running belongs to the receipt being replaced
    if (m_loadDb) {
        m_loadDb->removeAllListeners(this);
        m_loadDb.reset();
    }
    if (m_loading) {
        m_loading = false;
        blocker(false);
    }
    if (_invoiceList) {
        delete _invoiceList;
        _invoiceList = nullptr;
    }
    m_loadingText->setVisible(false);
    _invoiceList = new InvoiceList(receiptBounds(), this, this);
    _invoiceList->setPos(receiptBounds().topLeft());
    _invoiceList->stackBefore(_invoiceTotals);
    _invoiceList->_render();
    _invoiceList->addEventListener(InvoiceList::UPDATE_TOTALS, this,
                                   [this](const CustomEvent& e) { onTotals(e.params()); });
    _invoiceList->addEventListener(InvoiceList::MASTER_DISCOUNT_RESTART, this,
                                   [this](const CustomEvent&) { onMasterDiscountRestart(); });

    showHeaderNumber();
    if (ordersMode()) {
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
    _partnerData = {};
    _partnerDialog->_restartPartner();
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
    if (!menu || menu == m_menu) {
        return;
    }
    if (m_menu) {
        m_menu->removeAllListeners(this);
    }
    m_menu = menu;
    menu->addEventListener(QStringLiteral("searchReset"), this,
                           [this](const CustomEvent&) { searchReset(); });
    menu->addEventListener(QStringLiteral("searchGo"), this, [this](const CustomEvent& e) {
        searchGo(e.params().value(QStringLiteral("search_query")).toString());
    });
}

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

// Catalogue.

void ScreenInvoice::loadCategories()
{
    if (m_cats) {
        delete m_cats;
        m_cats = nullptr;
    }
    if (m_catsDb) {
        m_catsDb->removeAllListeners(this);
    }
    m_catsDb = SQLite::create();
    SQLite* db = m_catsDb.get();
    db->addEventListener(kSqlComplete, this, [this](const CustomEvent& e) {
        m_catsDb->removeAllListeners(this);
        QVariantList records;
        for (const QVariant& v : e.params().value(QStringLiteral("data")).toList()) {
            const QVariantMap row = v.toMap();
            records << QVariantMap{{QStringLiteral("cat_id"), row.value(QStringLiteral("id"))},
                                   {QStringLiteral("title"), row.value(QStringLiteral("title"))},
                                   {QStringLiteral("color"), row.value(QStringLiteral("color"))}};
        }
        m_cats = new CatsList(catsBounds(), this);
        m_cats->setPos(catsBounds().topLeft());
        if (m_arts) {
            m_arts->stackBefore(m_cats);
        }
        m_cats->_populateList(records, true);
        m_cats->_render();
        m_cats->addEventListener(CatsList::UPDATE_ART_LIST, this, [this](const CustomEvent& ev) {
            loadArticles(ev.params().value(QStringLiteral("cat_id")));
        });
        if (!records.isEmpty()) {
            loadArticles(records.first().toMap().value(QStringLiteral("cat_id")));
        }
    });
    db->addEventListener(kSqlError, this, [this](const CustomEvent&) {
        m_catsDb->removeAllListeners(this);
        qCWarning(lcSales) << "categories could not be read";
    });
    db->_sqlQuery(QStringLiteral("SELECT t1.* FROM categories t1 ORDER BY t1.order_num ASC"));
}

void ScreenInvoice::removeArtList()
{
    if (m_arts) {
        delete m_arts;
        m_arts = nullptr;
    }
}

void ScreenInvoice::dropArticleStatements()
{
    if (m_artsDb) {
        m_artsDb->removeAllListeners(this);
        m_artsDb.reset();
    }
    if (m_searchDb) {
        m_searchDb->removeAllListeners(this);
        m_searchDb.reset();
    }
}

QString ScreenInvoice::categoryArticlesStatement(bool firstPage)
{
    QStringList columns;
    for (const QString& c : ArtData::recordColumns()) {
        columns << QStringLiteral("t2.") + c;
    }
    // Link id after order_num: the order the index gives, stated, so both pages agree on it.
    return QStringLiteral("SELECT %1 FROM categories_links t1 LEFT JOIN articles t2 ON t2.id = "
                          "t1.art_id WHERE t1.cat_id = :cat ORDER BY t1.order_num ASC, t1.id ASC "
                          "%2")
        .arg(columns.join(QStringLiteral(", ")),
             firstPage ? QStringLiteral("LIMIT :n") : QStringLiteral("LIMIT -1 OFFSET :n"));
}

int ScreenInvoice::firstPageSize() const
{
    // The tiles of the viewport and of two more below it, which a picture of a drag shows.
    const QRectF bounds = articleBounds();
    const int perRow = std::max(1, static_cast<int>(bounds.width() / ArtListItem::W));
    const int rows = static_cast<int>(std::ceil(3 * bounds.height() / ArtListItem::H)) + 1;
    return perRow * rows;
}

void ScreenInvoice::loadArticles(const QVariant& catId)
{
    dropArticleStatements();
    m_artsDb = SQLite::create();
    // Two pages on one object, answered in turn: the first fills the screen and is shown at
    // once; the rest follows while the grid is already up. Only the record's columns are read,
    // as value lists, and each record is made with its tile.
    m_artsDb->addEventListener(kSqlComplete, this, [this](const CustomEvent& e) {
        const QVariantList rows = e.params().value(QStringLiteral("rows")).toList();
        if (m_artsFirstShown) {
            dropArticleStatements();
            if (m_arts) {
                m_arts->appendRows(rows);
            }
            return;
        }
        m_artsFirstShown = true;
        removeArtList();
        m_arts = new ArtList(articleBounds(), this);
        m_arts->setPos(articleBounds().topLeft());
        if (m_cats) {
            m_arts->stackBefore(m_cats);
        }
        m_arts->_populateRows(e.params().value(QStringLiteral("columns")).toStringList(), rows);
        m_arts->_render();
        m_arts->addEventListener(ArtList::UPDATE_INVOICE_LIST, this, [this](const CustomEvent& ev) {
            addArticle(ev.params().value(QStringLiteral("art_data")).toMap());
        });
    });
    m_artsDb->addEventListener(kSqlError, this, [this](const CustomEvent&) {
        dropArticleStatements();
        qCWarning(lcSales) << "articles of a category could not be read";
    });
    m_artsFirstShown = false;
    const int page = firstPageSize();
    const QVariantMap first{{QStringLiteral("cat"), catId}, {QStringLiteral("n"), page}};
    m_artsDb->_sqlQueryRows(categoryArticlesStatement(true), first);
    m_artsDb->_sqlQueryRows(categoryArticlesStatement(false), first);
    // Asked first, so the old grid is taken apart while the worker reads.
    removeArtList();
}

void ScreenInvoice::searchReset()
{
    removeArtList();
    if (m_cats) {
        m_cats->_unselectAll();
    }
    dropArticleStatements();
}

void ScreenInvoice::searchGo(const QString& text)
{
    searchReset();
    if (text.isEmpty()) {
        return;
    }
    m_searchDb = SQLite::create();
    m_searchDb->addEventListener(kSqlComplete, this, [this](const CustomEvent& e) {
        showSearchRows(e.params().value(QStringLiteral("data")).toList());
    });
    m_searchDb->addEventListener(kSqlError, this, [this](const CustomEvent&) {
        dropArticleStatements();
        qCWarning(lcSales) << "article search failed";
    });
    if (text.size() < ArticleSearchIndex::kMinLength) {
        plainSearch(text);
        return;
    }
    // The index when it matches the articles, else the plain scan with the same results.
    SQLite* db = m_searchDb.get();
    db->removeAllListeners(this);
    auto fallBack = [this, text] {
        m_searchDb->removeAllListeners(this);
        m_searchDb->addEventListener(kSqlComplete, this, [this](const CustomEvent& e) {
            showSearchRows(e.params().value(QStringLiteral("data")).toList());
        });
        m_searchDb->addEventListener(kSqlError, this, [this](const CustomEvent&) {
            dropArticleStatements();
            qCWarning(lcSales) << "article search failed";
        });
        plainSearch(text);
    };
    db->addEventListener(kSqlComplete, this, [this, text, fallBack](const CustomEvent& e) {
        if (e.params().value(QStringLiteral("data")).toList().isEmpty()) {
            fallBack();
            return;
        }
        m_searchDb->removeAllListeners(this);
        m_searchDb->addEventListener(kSqlComplete, this, [this](const CustomEvent& done) {
            showSearchRows(done.params().value(QStringLiteral("data")).toList());
        });
        m_searchDb->addEventListener(kSqlError, this,
                                     [fallBack](const CustomEvent&) { fallBack(); });
        m_searchDb->_sqlQuery(ArticleSearchIndex::searchStatement(),
                              ArticleSearchIndex::values(text));
    });
    db->addEventListener(kSqlError, this, [fallBack](const CustomEvent&) { fallBack(); });
    db->_sqlQuery(ArticleSearchIndex::freshStatement());
}

void ScreenInvoice::plainSearch(const QString& text)
{
    m_searchDb->_sqlQuery(ArticleSearchIndex::plainStatement(),
                          ArticleSearchIndex::plainValues(text));
}

void ScreenInvoice::showSearchRows(const QVariantList& rows)
{
    QVariantList records;
    for (const QVariant& v : rows) {
        records << ArtData::fromArticle(v.toMap(), ArtData::Source::SearchRow);
    }
    dropArticleStatements();
    removeArtList();
    m_arts = new ArtList(articleBounds(), this);
    m_arts->setPos(articleBounds().topLeft());
    if (m_cats) {
        m_arts->stackBefore(m_cats);
    }
    m_arts->_populateSearchList(records);
    m_arts->_render();
    m_arts->addEventListener(ArtList::UPDATE_INVOICE_LIST, this, [this](const CustomEvent& ev) {
        addArticle(ev.params().value(QStringLiteral("art_data")).toMap());
    });
}

void ScreenInvoice::addArticle(const QVariantMap& record)
{
    if (receiptFrozen() || m_loading || !_invoiceList) {
        return;
    }
    const QVariant price = record.value(QStringLiteral("price"));
    if (!ArtData::isArticleId(record.value(QStringLiteral("id"))) || !price.isValid() ||
        price.isNull()) {
        return;
    }
    _invoiceList->_addItem(record, true, true);
}

// Barcode: one lookup at a time on the kept statement object; later scans wait their turn.

bool ScreenInvoice::receiptFrozen() const
{
    return _printDialog && (_printDialog->_dialogOpened() || _printDialog->isVisible());
}

bool ScreenInvoice::hasOpenDialog() const
{
    return receiptFrozen() || _noteDialog->_dialogOpened() ||
           _masterDiscountDialog->_dialogOpened() || _partnerDialog->_dialogOpened();
}

bool ScreenInvoice::scansAccepted() const
{
    if (!isVisible() || hasOpenDialog() || m_loading) {
        return false;
    }
    const QVariant slide = GlobalStore::get(GlobalStore::SCREEN_SLIDE_CURRENT);
    if (slide.isValid() && slide.toString() != QLatin1String("invoice")) {
        return false;
    }
    if (auto* kb = GlobalStore::objectAs<KeyboardNumeric>(GlobalStore::VKEYBOARD_NUMERIC);
        kb && kb->isOpen()) {
        return false;
    }
    if (QObject* menu = GlobalStore::object(GlobalStore::OPTIONS_MENU)) {
        // The options layer is a slide of the main screen; a stand-in answers by name.
        bool open = false;
        if (auto* layer = qobject_cast<ShellSlide*>(menu)) {
            open = layer->hasOpenDialog();
        } else {
            QMetaObject::invokeMethod(menu, "hasOpenDialog", Qt::DirectConnection,
                                      Q_RETURN_ARG(bool, open));
        }
        if (open) {
            return false;
        }
    }
    return true;
}

void ScreenInvoice::onScan(const QString& code)
{
    if (code.isEmpty() || !scansAccepted()) {
        return;
    }
    m_scans << code;
    if (!m_scanBusy) {
        nextScan();
    }
}

void ScreenInvoice::nextScan()
{
    if (m_scans.isEmpty()) {
        m_scanBusy = false;
        return;
    }
    m_scanBusy = true;
    const QString code = m_scans.takeFirst();
    if (!m_scanDb) {
        m_scanDb = SQLite::create();
    }
    m_scanDb->removeAllListeners(this);
    m_scanDb->addEventListener(kSqlComplete, this, [this](const CustomEvent& e) {
        m_scanDb->removeAllListeners(this);
        const QVariantList rows = e.params().value(QStringLiteral("data")).toList();
        // The receipt may have been frozen while the lookup ran.
        if (!rows.isEmpty() && scansAccepted()) {
            addArticle(ArtData::fromArticle(rows.first().toMap(), ArtData::Source::Scan));
        }
        nextScan();
    });
    m_scanDb->addEventListener(kSqlError, this, [this](const CustomEvent&) {
        m_scanDb->removeAllListeners(this);
        qCWarning(lcSales) << "barcode lookup failed";
        nextScan();
    });
    m_scanDb->_sqlQuery(QStringLiteral("SELECT * FROM articles WHERE bar_code = :code"),
                        {{QStringLiteral("code"), code}});
}

// Finish, totals, document discount.

void ScreenInvoice::setPrintDialog(ModalDialog* dialog)
{
    if (_printDialog && _printDialog != dialog) {
        _printDialog->removeAllListeners(this);
        delete _printDialog.data();
    }
    _printDialog = dialog;
    if (dialog) {
        dialog->addEventListener(QStringLiteral("invoiceReset"), this,
                                 [this](const CustomEvent&) { _resetInvoice(); });
    }
}

void ScreenInvoice::finishTapped()
{
    if (!_invoiceList || _invoiceList->_getList().isEmpty() || !_printDialog) {
        return;
    }
    QMetaObject::invokeMethod(_printDialog.data(), "_show", Qt::DirectConnection);
}

void ScreenInvoice::onTotals(const QVariantMap& totals)
{
    _invoiceTotals->_updateTotals(totals);
    setSaveEnabled(true);
}

void ScreenInvoice::onMasterDiscountRestart()
{
    _masterDiscountData = 0;
    m_masterDiscountManualSet = false;
    _invoiceTotals->_discountSet(0);
}

void ScreenInvoice::applyMasterDiscount(double percent, bool manual)
{
    _masterDiscountData = ArtData::clampDiscount(percent);
    m_masterDiscountManualSet = manual;
    _invoiceTotals->_discountSet(_masterDiscountData);
    if (_invoiceList) {
        _invoiceList->_setMasterDiscount(_masterDiscountData);
    }
}

void ScreenInvoice::onDiscountDialog(const CustomEvent& e)
{
    setSaveEnabled(true);
    const QString type = e.params().value(QStringLiteral("type")).toString();
    if (type == QLatin1String("changed")) {
        applyMasterDiscount(ArtData::number(e.params().value(QStringLiteral("data"))), true);
    } else if (type == QLatin1String("cleared")) {
        applyMasterDiscount(0, false);
    }
}

// Print order: save whatever the receipt holds, then print the stored order.
void ScreenInvoice::printOrder()
{
    addEventListener(ORDER_SAVE_SIMULATE_COMPLETE, &m_printOrderKey, [this](const CustomEvent&) {
        removeEventListener(ORDER_SAVE_SIMULATE_COMPLETE, &m_printOrderKey);
        // After a failed save the stored order is not what the receipt shows.
        if (m_saveFailed || _orderID.isEmpty() || _orderID == QLatin1String("new")) {
            return;
        }
        blocker(true);
        OrderHandler::addEventListener(
            QStringLiteral("orderReady"), &m_printOrderKey, [this](const CustomEvent&) {
                OrderHandler::removeAllListeners(&m_printOrderKey);
                auto ended = [this](const CustomEvent&) {
                    OrderHandler::removeAllListeners(&m_printOrderKey);
                    blocker(false);
                };
                OrderHandler::addEventListener(QStringLiteral("orderPrinted"), &m_printOrderKey,
                                               ended);
                OrderHandler::addEventListener(QStringLiteral("orderPrintError"), &m_printOrderKey,
                                               ended);
                Tween::delayedCall(
                    0.1, [] { OrderHandler::_orderPrint(); }, this);
            });
        OrderHandler::addEventListener(QStringLiteral("orderLoadError"), &m_printOrderKey,
                                       [this](const CustomEvent&) {
                                           OrderHandler::removeAllListeners(&m_printOrderKey);
                                           blocker(false);
                                       });
        OrderHandler::_setData(_orderID.toLongLong());
    });
    _saveTapped();
}

void ScreenInvoice::openDrawer()
{
    blocker(true);
    // In place before the call: without a printer the answer comes within it.
    auto ended = [this](const CustomEvent&) {
        Printing::removeEventListener(QStringLiteral("printComplete"), &m_drawerKey);
        Printing::removeEventListener(QStringLiteral("printError"), &m_drawerKey);
        blocker(false);
    };
    Printing::addEventListener(QStringLiteral("printComplete"), &m_drawerKey, ended);
    Printing::addEventListener(QStringLiteral("printError"), &m_drawerKey, ended);
    Printing::_openDrawer();
}

void ScreenInvoice::onPartnerDialog(const CustomEvent& e)
{
    setSaveEnabled(true);
    const QString type = e.params().value(QStringLiteral("type")).toString();
    if (type == QLatin1String("selected")) {
        _partnerData = e.params().value(QStringLiteral("data")).toMap();
        _invoiceTotals->_partnerSet(_partnerData);
        if (!m_masterDiscountManualSet) {
            applyMasterDiscount(ArtData::number(_partnerData.value(QStringLiteral("discount"))),
                                false);
        }
    } else if (type == QLatin1String("cleared")) {
        if (!m_masterDiscountManualSet) {
            applyMasterDiscount(0, false);
        }
        _partnerData = {};
        _invoiceTotals->_partnerSet(QVariant());
    }
}

void ScreenInvoice::setSaveEnabled(bool on)
{
    m_saveEnabled = on;
    if (on) {
        m_save->_enable();
    } else {
        m_save->_disable();
    }
}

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

// Open orders: save.

void ScreenInvoice::_saveTapped()
{
    if (m_saving) {
        return;
    }
    m_saving = true;
    blocker(true);
    m_save->_changeText(LangPack::tr(QStringLiteral("invoice_button_saving")));
    const bool stored = !_orderID.isEmpty() && _orderID != QLatin1String("new");
    if (!_invoiceList->_getList().isEmpty()) {
        // The handler replaces a stored order's lines in the same transaction as its head.
        buildAndSave();
        return;
    }
    if (!stored) {
        saveFinished();
        return;
    }
    OrderHandler::addEventListener(QStringLiteral("orderDeleted"), this,
                                   [this](const CustomEvent&) {
                                       OrderHandler::removeAllListeners(this);
                                       _orderID = QStringLiteral("new");
                                       callOptionsMenu("_ordersUpdateCount");
                                       saveFinished();
                                   });
    OrderHandler::addEventListener(QStringLiteral("orderDeleteError"), this,
                                   [this](const CustomEvent&) {
                                       OrderHandler::removeAllListeners(this);
                                       saveFailed();
                                   });
    OrderHandler::_orderDelete(_orderID.toLongLong(), true, true);
}

void ScreenInvoice::saveFailed()
{
    m_saving = false;
    m_saveFailed = true;
    blocker(false);
    m_save->_changeText(LangPack::tr(QStringLiteral("invoice_button_save")));
    setSaveEnabled(true);
    dispatchEvent(ORDER_SAVE_SIMULATE_COMPLETE);
}

void ScreenInvoice::buildAndSave()
{
    const bool isNew = _orderID.isEmpty() || _orderID == QLatin1String("new");
    if (!isNew) {
        // Saving a stored order again keeps its number and takes none.
        saveOrder({});
        return;
    }
    m_orderNumbering = DocumentNumbering::create();
    m_orderNumbering->addEventListener(
        QStringLiteral("numberTaken"), this, [this](const CustomEvent& e) {
            m_orderNumbering->removeEventListener(QStringLiteral("numberError"), this);
            saveOrder(e.params());
        });
    m_orderNumbering->addEventListener(
        QStringLiteral("numberError"), this, [this](const CustomEvent&) {
            // Nothing was stored: the receipt may be saved again.
            m_orderNumbering->removeEventListener(QStringLiteral("numberTaken"), this);
            saveFailed();
        });
    m_orderNumbering->_take(DocumentNumbering::Sequence::Orders);
}

void ScreenInvoice::saveOrder(const QVariantMap& taken)
{
    const QString nowText = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const bool isNew = !taken.isEmpty();
    QVariantMap head;
    head.insert(QStringLiteral("id"),
                isNew ? QVariant(QStringLiteral("new")) : QVariant(_orderID.toLongLong()));
    const qint64 number = taken.value(QStringLiteral("doc_number")).toLongLong();
    if (isNew) {
        head.insert(QStringLiteral("doc_number"), number);
        head.insert(QStringLiteral("doc_prefix"), taken.value(QStringLiteral("doc_prefix")));
        head.insert(QStringLiteral("datetime_start"), nowText);
        head.insert(QStringLiteral("datetime_end"), nowText);
        head.insert(QStringLiteral("active"), 1);
    }
    head.insert(QStringLiteral("pos_id"), Settings::number(QStringLiteral("device_id")));
    head.insert(QStringLiteral("pos_title"), Settings::text(QStringLiteral("device_title")));
    head.insert(QStringLiteral("pos_prefix"), Settings::text(SettingsKeys::doc_prefix));
    head.insert(QStringLiteral("position_id"), _positionID);
    head.insert(QStringLiteral("position_title"), _positionTitle);
    head.insert(QStringLiteral("position_note"), _positionNote);
    head.insert(QStringLiteral("currency"), Settings::number(QStringLiteral("currency")));
    head.insert(QStringLiteral("lang"), GlobalStore::text(GlobalStore::LANG));
    const QVariantMap employee = GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap();
    head.insert(QStringLiteral("employee_id"), employee.value(QStringLiteral("id")));
    head.insert(QStringLiteral("employee_code"), employee.value(QStringLiteral("code")));
    head.insert(QStringLiteral("employee_title"),
                employee.value(QStringLiteral("name")).toString() + QStringLiteral(" ") +
                    employee.value(QStringLiteral("surname")).toString());
    head.insert(QStringLiteral("datetime_update"), nowText);
    const QString partnerTitle = _partnerData.value(QStringLiteral("title")).toString();
    if (!partnerTitle.isEmpty()) {
        const QString vatNum = _partnerData.value(QStringLiteral("vat_num")).toString();
        head.insert(QStringLiteral("partner_id"), 0);
        for (const char* f : {"code", "title", "address", "zip", "city", "vat_num"}) {
            head.insert(QStringLiteral("partner_") + QLatin1String(f),
                        _partnerData.value(QLatin1String(f)).toString());
        }
        head.insert(QStringLiteral("partner_address2"), QString());
        head.insert(QStringLiteral("partner_state"), QString());
        head.insert(QStringLiteral("partner_country"), QStringLiteral("Slovenija"));
        head.insert(QStringLiteral("partner_country_id"), 200);
        head.insert(QStringLiteral("partner_is_vat"), vatNum.isEmpty() ? 0 : 1);
    }
    if (_masterDiscountData != 0) {
        head.insert(QStringLiteral("master_discount"), _masterDiscountData);
    }
    QVariantList content;
    int n = 1;
    for (const QVariantMap* line : _invoiceList->_getList()) {
        const QVariantMap& l = *line;
        content << QVariantMap{
            {QStringLiteral("id"), QStringLiteral("new")},
            {QStringLiteral("art_id"), l.value(QStringLiteral("id"))},
            {QStringLiteral("code"), l.value(QStringLiteral("code")).toString()},
            {QStringLiteral("title"), l.value(QStringLiteral("title")).toString()},
            {QStringLiteral("short_desc"), l.value(QStringLiteral("short_desc")).toString()},
            {QStringLiteral("unit_mark"), l.value(QStringLiteral("unit_mark")).toString()},
            {QStringLiteral("unit_title"), l.value(QStringLiteral("unit_title")).toString()},
            {QStringLiteral("unit_id"), ArtData::number(l.value(QStringLiteral("unit_id")))},
            {QStringLiteral("quantity"), l.value(QStringLiteral("quantity"))},
            {QStringLiteral("price"), l.value(QStringLiteral("price_novat"))},
            {QStringLiteral("vat"), l.value(QStringLiteral("vat_calc"))},
            {QStringLiteral("discount"), l.value(QStringLiteral("discount"))},
            {QStringLiteral("total_price"), l.value(QStringLiteral("total_price"))},
            {QStringLiteral("currency"), Settings::number(QStringLiteral("currency"))},
            {QStringLiteral("order_num"), n++}};
    }
    OrderHandler::addEventListener(
        QStringLiteral("orderSaved"), this, [this, isNew, number](const CustomEvent&) {
            OrderHandler::removeAllListeners(this);
            if (isNew) {
                DocumentNumbering::_raise(DocumentNumbering::Sequence::Orders, number);
            }
            _orderID = QString::number(OrderHandler::_getID());
            callOptionsMenu("_ordersUpdateCount");
            saveFinished();
        });
    OrderHandler::addEventListener(QStringLiteral("orderSaveError"), this,
                                   [this](const CustomEvent&) {
                                       // The stored order is as it was; the receipt may be saved
                                       // again.
                                       OrderHandler::removeAllListeners(this);
                                       saveFailed();
                                   });
    OrderHandler::_setData(head.value(QStringLiteral("id")), OrderData{head, content});
    OrderHandler::_orderSave();
}

void ScreenInvoice::saveFinished()
{
    m_saving = false;
    m_saveFailed = false;
    blocker(false);
    setSaveEnabled(false);
    m_save->_changeText(LangPack::tr(QStringLiteral("invoice_button_save")));
    dispatchEvent(ORDER_SAVE_SIMULATE_COMPLETE);
}

// Open orders and transferred documents: loads. Neither merges lines.

void ScreenInvoice::loadOrder(const QString& id)
{
    m_loading = true;
    blocker(true);
    m_loadingText->setText(LangPack::tr(QStringLiteral("loading")));
    m_loadingText->setVisible(true);
    setSaveEnabled(false);
    const int generation = m_loadGeneration;
    Tween::delayedCall(
        0.1,
        [this, id, generation] {
            if (generation != m_loadGeneration) {
                return;
            }
            m_loadDb = SQLite::create();
            m_loadDb->addEventListener(kSqlComplete, this, [this](const CustomEvent& e) {
                m_loadDb->removeAllListeners(this);
                const int p = ArtData::precision();
                for (const QVariant& v : e.params().value(QStringLiteral("data")).toList()) {
                    const QVariantMap row = v.toMap();
                    if (!ArtData::isArticleId(row.value(QStringLiteral("art_id")))) {
                        continue;
                    }
                    const double vat = ArtData::number(row.value(QStringLiteral("vat")));
                    QVariantMap line{
                        {QStringLiteral("id"),
                         ArtData::number(row.value(QStringLiteral("art_id")))},
                        {QStringLiteral("title"), row.value(QStringLiteral("title")).toString()},
                        {QStringLiteral("short_desc"),
                         row.value(QStringLiteral("short_desc")).toString()},
                        {QStringLiteral("code"), row.value(QStringLiteral("code")).toString()},
                        {QStringLiteral("unit_id"),
                         ArtData::number(row.value(QStringLiteral("unit_id")))},
                        {QStringLiteral("unit_mark"),
                         row.value(QStringLiteral("unit_mark")).toString()},
                        {QStringLiteral("unit_title"),
                         row.value(QStringLiteral("unit_title")).toString()},
                        {QStringLiteral("vat_calc"), vat},
                        {QStringLiteral("bar_code"),
                         row.value(QStringLiteral("a_bar_code")).toString()},
                        {QStringLiteral("vat_percents"),
                         ArtData::number(row.value(QStringLiteral("a_vat_percents")))},
                        {QStringLiteral("vat_nontaxable_id"),
                         ArtData::number(row.value(QStringLiteral("a_vat_nontaxable_id")))},
                        {QStringLiteral("image"), row.value(QStringLiteral("a_image")).toString()},
                        {QStringLiteral("vat_id"), QVariant()},
                        {QStringLiteral("price"),
                         FormatHelper::_roundNum(
                             ArtData::number(row.value(QStringLiteral("price"))) * (1 + vat), p)},
                        {QStringLiteral("quantity"),
                         ArtData::number(row.value(QStringLiteral("quantity")))},
                        {QStringLiteral("discount"),
                         ArtData::clampDiscount(row.value(QStringLiteral("discount")))}};
                    _invoiceList->_addItem(line, false, false, false);
                }
                endLoad();
                setSaveEnabled(true);
            });
            m_loadDb->addEventListener(kSqlError, this, [this](const CustomEvent&) {
                m_loadDb->removeAllListeners(this);
                loadFailed();
            });
            m_loadDb->_sqlQuery(
                QStringLiteral("SELECT t1.*, t2.bar_code AS a_bar_code, t2.vat_percents AS "
                               "a_vat_percents, t2.vat_nontaxable_id AS a_vat_nontaxable_id, "
                               "t2.image_file_local AS a_image FROM orders_content t1 LEFT JOIN "
                               "articles t2 ON t2.id = t1.art_id WHERE t1.order_id = :id "
                               "ORDER BY t1.order_num ASC"),
                {{QStringLiteral("id"), id}});
        },
        this);
}

void ScreenInvoice::loadFailed()
{
    qCWarning(lcSales) << "a load of the receipt failed";
    // The stored order was not read: a save of this receipt must not replace or delete it.
    if (ordersMode()) {
        _orderID = QStringLiteral("new");
    }
    _transferHead = {};
    _transferContent = {};
    endLoad();
    setSaveEnabled(true);
}

void ScreenInvoice::endLoad()
{
    m_loading = false;
    m_loadingText->setVisible(false);
    blocker(false);
}

bool ScreenInvoice::acceptsTransfer() const
{
    return !receiptFrozen() && !m_loading;
}

bool ScreenInvoice::transferValid(const QVariant& document)
{
    if (document.typeId() != QMetaType::QVariantMap) {
        return false;
    }
    const QVariantMap doc = document.toMap();
    if (doc.value(QStringLiteral("head")).typeId() != QMetaType::QVariantMap) {
        return false;
    }
    if (!doc.contains(QStringLiteral("content"))) {
        return true;
    }
    const QVariant content = doc.value(QStringLiteral("content"));
    if (content.typeId() != QMetaType::QVariantList) {
        return false;
    }
    for (const QVariant& v : content.toList()) {
        if (v.typeId() != QMetaType::QVariantMap) {
            return false;
        }
        const QVariantMap line = v.toMap();
        if (!ArtData::isArticleId(line.value(QStringLiteral("art_id")))) {
            continue; // dropped at the load
        }
        for (const char* f : {"price", "vat", "quantity"}) {
            if (!ArtData::isNumber(line.value(QLatin1String(f)))) {
                return false;
            }
        }
        // A line without a discount has none.
        const QString discount = QStringLiteral("discount");
        if (line.contains(discount) && !ArtData::isNumber(line.value(discount))) {
            return false;
        }
        if (ArtData::number(line.value(QStringLiteral("vat"))) < 0) {
            return false;
        }
    }
    return true;
}

void ScreenInvoice::loadTransfer(const QVariantMap& document)
{
    m_loading = true;
    blocker(true);
    m_loadingText->setText(LangPack::tr(QStringLiteral("loading")));
    m_loadingText->setVisible(true);
    _transferHead = document.value(QStringLiteral("head")).toMap();
    _transferContent = document.value(QStringLiteral("content")).toList();
    const int generation = m_loadGeneration;
    Tween::delayedCall(
        0.1,
        [this, generation] {
            if (generation == m_loadGeneration) {
                m_loadDb = SQLite::create();
                transferLookup(0);
            }
        },
        this);
}

void ScreenInvoice::transferLookup(int index)
{
    while (
        index < _transferContent.size() &&
        !ArtData::isArticleId(_transferContent.at(index).toMap().value(QStringLiteral("art_id")))) {
        ++index;
    }
    if (index >= _transferContent.size()) {
        transferLines();
        return;
    }
    m_loadDb->removeAllListeners(this);
    m_loadDb->addEventListener(kSqlComplete, this, [this, index](const CustomEvent& e) {
        m_loadDb->removeAllListeners(this);
        QVariantMap line = _transferContent.at(index).toMap();
        const QVariantMap row = e.params().value(QStringLiteral("data")).toList().value(0).toMap();
        line.insert(QStringLiteral("vat_percents"),
                    ArtData::number(row.value(QStringLiteral("vat_percents"))));
        line.insert(QStringLiteral("vat_nontaxable_id"),
                    ArtData::number(row.value(QStringLiteral("vat_nontaxable_id"))));
        line.insert(QStringLiteral("image"),
                    row.value(QStringLiteral("image_file_local")).toString());
        _transferContent[index] = line;
        transferLookup(index + 1);
    });
    m_loadDb->addEventListener(kSqlError, this, [this](const CustomEvent&) {
        m_loadDb->removeAllListeners(this);
        loadFailed();
    });
    m_loadDb->_sqlQuery(
        QStringLiteral("SELECT vat_percents, vat_nontaxable_id, image_file_local "
                       "FROM articles WHERE id = :id"),
        {{QStringLiteral("id"),
          ArtData::number(_transferContent.at(index).toMap().value(QStringLiteral("art_id")))}});
}

void ScreenInvoice::transferLines()
{
    const QString title = _transferHead.value(QStringLiteral("partner_title")).toString();
    if (!title.isEmpty()) {
        _partnerData = QVariantMap{
            {QStringLiteral("id"),
             ArtData::number(_transferHead.value(QStringLiteral("partner_id")))},
            {QStringLiteral("code"),
             _transferHead.value(QStringLiteral("partner_code")).toString()},
            {QStringLiteral("title"), title},
            {QStringLiteral("title2"),
             _transferHead.value(QStringLiteral("partner_title2")).toString()},
            {QStringLiteral("address"),
             _transferHead.value(QStringLiteral("partner_address")).toString()},
            {QStringLiteral("zip"), _transferHead.value(QStringLiteral("partner_zip")).toString()},
            {QStringLiteral("city"),
             _transferHead.value(QStringLiteral("partner_city")).toString()},
            {QStringLiteral("vat_num"),
             _transferHead.value(QStringLiteral("partner_vat_num")).toString()},
            {QStringLiteral("tel"), _transferHead.value(QStringLiteral("partner_tel")).toString()},
            {QStringLiteral("email"),
             _transferHead.value(QStringLiteral("partner_email")).toString()},
            {QStringLiteral("discount"), 0}};
        _partnerDialog->_setPartner(_partnerData);
        // Its id is the sender's: an edit of it is saved as a new row of this device.
        _partnerDialog->markTransferred();
        _invoiceTotals->_partnerSet(_partnerData);
    }
    const int p = ArtData::precision();
    for (const QVariant& v : std::as_const(_transferContent)) {
        const QVariantMap c = v.toMap();
        const double vat = ArtData::number(c.value(QStringLiteral("vat")));
        const QVariantMap line{
            {QStringLiteral("id"), ArtData::number(c.value(QStringLiteral("art_id")))},
            {QStringLiteral("code"), c.value(QStringLiteral("code")).toString()},
            {QStringLiteral("title"), c.value(QStringLiteral("title")).toString()},
            {QStringLiteral("short_desc"), c.value(QStringLiteral("short_desc")).toString()},
            {QStringLiteral("unit_id"), ArtData::number(c.value(QStringLiteral("unit_id")))},
            {QStringLiteral("unit_mark"), c.value(QStringLiteral("unit_mark")).toString()},
            {QStringLiteral("unit_title"), c.value(QStringLiteral("unit_title")).toString()},
            {QStringLiteral("price"),
             FormatHelper::_roundNum(ArtData::number(c.value(QStringLiteral("price"))) * (1 + vat),
                                     p)},
            {QStringLiteral("bar_code"), QString()},
            {QStringLiteral("vat_id"), 0},
            {QStringLiteral("vat_calc"), vat},
            {QStringLiteral("vat_percents"),
             ArtData::number(c.value(QStringLiteral("vat_percents")))},
            {QStringLiteral("vat_nontaxable_id"),
             ArtData::number(c.value(QStringLiteral("vat_nontaxable_id")))},
            {QStringLiteral("image"), c.value(QStringLiteral("image")).toString()},
            {QStringLiteral("quantity"), ArtData::number(c.value(QStringLiteral("quantity")))},
            {QStringLiteral("discount"),
             ArtData::clampDiscount(c.value(QStringLiteral("discount")))}};
        _invoiceList->_addItem(line, false, false, false);
    }
    endLoad();
}
