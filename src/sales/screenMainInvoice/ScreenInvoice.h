#pragma once

#include "checkout/ReceiptSource.h"
#include "sales/screenMainInvoice/InvoiceListItem.h"
#include "shell/ShellSlide.h"

#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>

class ArtList;
class CatalogueBrowser;
class CatsList;
class CustomButton;
class DocumentNumbering;
class InvoiceList;
class InvoiceTotals;
class LotNumberDialog;
class MasterDiscountDialog;
class ModalDialog;
class NoteDialog;
class PartnerDialog;
class ScanQueue;
class SQLite;
class TextField;

// The sales slide: category tabs, the article grid or search rows, the receipt under its
// document-number header, the totals panel and the finish, clear and (open orders) save
// buttons. Articles arrive by tap, search row or barcode scan. While the checkout is open the
// receipt is frozen: scans are dropped and transfers refused.
//
// Where each job lives, all in this folder:
//   ScreenInvoice.cpp           building, layout, show/restart/reset, header number, the options
//                               menu's calls, the save button and the touch blocker
//   ScreenInvoiceReceipt.cpp    receipt lines: what the checkout reads, adding an article, totals,
//                               document discount, partner, finish, the checkout's freeze and
//                               whether a scan may reach the receipt
//   ScreenInvoiceTransfers.cpp  transferred documents: the check, the look-ups and the lines
//   ScreenInvoiceOrders.cpp     open orders: save, load, print order; the cash drawer
//   CatalogueBrowser            (own class) category tabs, the article grid and search rows
//   ScanQueue                   (own class) barcode scans, queued, one look-up at a time
class ScreenInvoice : public ShellSlide, public InvoiceHost, public ReceiptSource
{
    Q_OBJECT
public:
    static inline const QString ORDER_SAVE_SIMULATE_COMPLETE =
        QStringLiteral("orderSaveSimulateComplete");

    explicit ScreenInvoice(QGraphicsItem* parent = nullptr);
    ~ScreenInvoice() override;

    // Public fields the checkout, the totals panel and the open-orders screen use.
    InvoiceList* _invoiceList = nullptr;
    InvoiceTotals* _invoiceTotals = nullptr;
    QVariantMap _partnerData;
    double _masterDiscountData = 0;
    double _positionID = 0;
    QString _positionTitle;
    QString _positionNote;
    QString _orderID;
    QVariantMap _transferHead;
    QVariantList _transferContent;
    QPointer<ModalDialog> _printDialog;
    NoteDialog* _noteDialog = nullptr;
    MasterDiscountDialog* _masterDiscountDialog = nullptr;
    PartnerDialog* _partnerDialog = nullptr;
    LotNumberDialog* _lotNumberDialog = nullptr; // held; no control opens it

    void _show(const QVariantMap& params = {}) override;
    void _hide() override;
    void _restart();
    void _resetInvoice();
    void _saveTapped();
    void _clearMemory() override;
    bool hasOpenDialog() const override;
    bool acceptsTransfer(const QVariantMap& document) const override;

    // The checkout: opened by the finish buttons on a receipt with lines. The screen makes
    // its own; tests may put another in its place.
    void setPrintDialog(ModalDialog* dialog);

    // ReceiptSource: what the checkout reads.
    QVariantList receiptLines() const override;
    QVariantMap partnerData() const override { return _partnerData; }
    void setPartner(const QVariantMap& partner) override;
    double positionID() const override { return _positionID; }
    QString positionTitle() const override { return _positionTitle; }
    QString positionNote() const override { return _positionNote; }
    QString orderID() const override { return _orderID; }
    QVariantMap transferHead() const override { return _transferHead; }

    // A transferred document is taken only when it is well formed: `head` an object,
    // `content` an array or absent, and in every line kept (a non-zero `art_id`) `price`,
    // `vat`, `quantity` and `discount` finite numbers or texts of them, with `vat` >= 0.
    static bool transferValid(const QVariant& document);
    // False while the receipt is frozen (checkout open) or a load runs.
    bool acceptsTransfer() const;
    // Registers the sales and open-orders slides with the main screen.
    static void registerSlides();
    // True while the checkout is open: the receipt must stay as the checkout totalled it.
    bool receiptFrozen() const;
    // True while a scan may reach the receipt: this slide in front, nothing over it.
    bool scansAccepted() const;
    bool isLoading() const { return m_loading; }
    // True while a category's articles are still being read (the grid may show its first
    // page meanwhile).
    bool articlesLoading() const;

    // InvoiceHost
    double masterDiscount() const override { return _masterDiscountData; } // also ReceiptSource
    NoteDialog* noteDialog() const override { return _noteDialog; }

    // For tests and the layout.
    CatsList* catsList() const;
    ArtList* artList() const;
    TextField* headerField() const { return m_header; }
    TextField* header2Field() const { return m_header2; }
    TextField* positionField() const { return m_position; }
    TextField* loadingField() const { return m_loadingText; }
    CustomButton* finishButton() const { return m_finish; }
    CustomButton* finishNarrowButton() const { return m_finishNarrow; }
    CustomButton* saveButton() const { return m_save; }
    CustomButton* clearButton() const { return m_clear; }
    bool saveEnabled() const { return m_saveEnabled; }
    int pendingScans() const;

private:
    static inline const QString kSqlComplete = QStringLiteral("sqlComplete");
    static inline const QString kSqlError = QStringLiteral("sqlError");
    static bool ordersMode();

    // ScreenInvoice.cpp
    void layOut();
    QRectF receiptBounds() const;
    void showHeaderNumber();
    void listenToOptionsMenu();
    void callOptionsMenu(const char* method, bool arg = false, bool withArg = false);
    void setSaveEnabled(bool on);
    void blocker(bool on);

    // ScreenInvoiceReceipt.cpp
    void addArticle(const QVariantMap& record);
    void finishTapped();
    void onTotals(const QVariantMap& totals);
    void onMasterDiscountRestart();
    void applyMasterDiscount(double percent, bool manual);
    void onDiscountDialog(const CustomEvent& e);
    void onPartnerDialog(const CustomEvent& e);

    // ScreenInvoiceTransfers.cpp
    void loadTransfer(const QVariantMap& document);
    void transferLookup(int index);
    void transferLines();

    // ScreenInvoiceOrders.cpp
    void printOrder();
    void openDrawer();
    void buildAndSave();
    void saveOrder(const QVariantMap& taken);
    // A failed save leaves the receipt savable again; a stored one has nothing left to save.
    void saveEnded(bool failed);
    void loadOrder(const QString& id);
    void loadFailed();
    // Shows the receipt as loading and runs `read` a moment later, unless the receipt was
    // restarted meanwhile; endLoad() ends it.
    void beginLoad(std::function<void()> read);
    void endLoad();

    bool m_masterDiscountManualSet = false;
    bool m_saveEnabled = true;
    bool m_loading = false;
    bool m_saving = false;
    bool m_saveFailed = false; // the last save ended without storing the receipt
    int m_loadGeneration = 0;
    std::shared_ptr<SQLite> m_loadDb;
    std::unique_ptr<CatalogueBrowser> m_catalogue;
    std::unique_ptr<ScanQueue> m_scanQueue;
    std::shared_ptr<DocumentNumbering> m_headerNumbering;
    std::shared_ptr<DocumentNumbering> m_orderNumbering;
    TextField* m_header = nullptr;
    TextField* m_header2 = nullptr;
    TextField* m_position = nullptr;
    TextField* m_loadingText = nullptr;
    CustomButton* m_finish = nullptr;
    CustomButton* m_finishNarrow = nullptr;
    CustomButton* m_save = nullptr;
    CustomButton* m_clear = nullptr;
    DisplayObject* m_receiptArea = nullptr;
    QPointer<DisplayObject> m_menu;
    char m_printOrderKey = 0; // listener keys of the print-order and drawer runs
    char m_drawerKey = 0;
};
