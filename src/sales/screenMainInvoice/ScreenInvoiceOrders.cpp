/*
 * Saves, deletes, prints and reloads the open order behind the receipt, and opens the cash drawer.
 * A save goes from _saveTapped to buildAndSave and saveOrder, or to a delete when a stored order
 * has lost its lines; its paths meet in saveEnded, which dispatches the event printOrder waits
 * for. A load starts in beginLoad and finishes in endLoad, through loadFailed on an error. Answers
 * come back as events, so listeners are added before the call that triggers them. _orderID is the
 * shared state: empty or "new" means no stored order, otherwise it is the id to replace, delete or
 * print.
 */
#include "sales/screenMainInvoice/ScreenInvoice.h"

#include "checkout/DocumentNumbering.h"
#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/OrderHandler.h"
#include "peripherals/Printing/Printing.h"
#include "platform/Clock.h"
#include "sales/screenMainInvoice/ArtData.h"
#include "sales/screenMainInvoice/InvoiceList.h"
#include "shell/CustomButton.h"
#include "shell/GlobalStore.h"
#include "ui/TextField.h"
#include "ui/Tween.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcSales)

// Print order: save whatever the receipt holds, then print the stored order.
void ScreenInvoice::printOrder()
{
    // Added before _saveTapped, because a save with nothing to store ends inside that call and
    // dispatches the event at once. If a save is already running, _saveTapped returns early and
    // this listener is served by the end of that one.
    addEventListener(ORDER_SAVE_SIMULATE_COMPLETE, &m_printOrderKey, [this](const CustomEvent&) {
        // Removed first so that a later plain save does not print.
        removeEventListener(ORDER_SAVE_SIMULATE_COMPLETE, &m_printOrderKey);
        // After a failed save the stored order is not what the receipt shows.
        if (m_saveFailed || _orderID.isEmpty() || _orderID == QLatin1String("new")) {
            return;
        }
        // saveEnded has already lifted the blocker by the time this runs, so it is raised again
        // here for the print. From here on, orderPrinted, orderPrintError or orderLoadError lowers
        // it.
        blocker(true);
        OrderHandler::addEventListener(
            QStringLiteral("orderReady"), &m_printOrderKey, [this](const CustomEvent&) {
                // Clears the orderLoadError listener too, which shares this key. The same key is
                // then used again for the two print results.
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
        // Loads the order from storage by its id; orderReady or orderLoadError answers. What gets
        // printed is therefore the stored order, not the lines on screen.
        OrderHandler::_setData(_orderID.toLongLong());
    });
    _saveTapped();
}

// Opens the cash drawer with the screen blocked until the printer answers. Success and failure
// share one handler, which removes both listeners, so the next run starts with none left over
// under m_drawerKey.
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

// Open orders: save.

void ScreenInvoice::_saveTapped()
{
    // A second tap during a save is ignored. m_saving is cleared in saveEnded, so a new path added
    // here has to end there too, or the button stays dead and the screen blocked.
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
    // No lines and nothing stored: there is nothing to write, yet the save still ends as a success
    // so that the button, the blocker and a waiting printOrder are served.
    if (!stored) {
        saveEnded(false);
        return;
    }
    // A stored order whose lines were all removed is deleted rather than saved empty. The id goes
    // back to "new" before saveEnded dispatches its event, so a waiting printOrder finds no stored
    // order and stops.
    OrderHandler::addEventListener(QStringLiteral("orderDeleted"), this,
                                   [this](const CustomEvent&) {
                                       OrderHandler::removeAllListeners(this);
                                       _orderID = QStringLiteral("new");
                                       callOptionsMenu("_ordersUpdateCount");
                                       saveEnded(false);
                                   });
    OrderHandler::addEventListener(QStringLiteral("orderDeleteError"), this,
                                   [this](const CustomEvent&) {
                                       OrderHandler::removeAllListeners(this);
                                       // _orderID keeps its value, so the next save with no lines
                                       // tries the same delete again.
                                       saveEnded(true);
                                   });
    OrderHandler::_orderDelete(_orderID.toLongLong(), true, true);
}

// Decides whether a document number is needed before the lines are written. A new order first
// takes one from the Orders sequence and goes on in saveOrder when it arrives; a stored order goes
// there directly.
void ScreenInvoice::buildAndSave()
{
    const bool isNew = _orderID.isEmpty() || _orderID == QLatin1String("new");
    if (!isNew) {
        // Saving a stored order again keeps its number and takes none.
        saveOrder({});
        return;
    }
    // Kept in a member so that the object outlives this call while the number is being taken.
    m_orderNumbering = DocumentNumbering::create();
    m_orderNumbering->addEventListener(
        QStringLiteral("numberTaken"), this, [this](const CustomEvent& e) {
            // The two answers exclude each other, so each handler removes the other's listener.
            m_orderNumbering->removeEventListener(QStringLiteral("numberError"), this);
            saveOrder(e.params());
        });
    m_orderNumbering->addEventListener(
        QStringLiteral("numberError"), this, [this](const CustomEvent&) {
            // Nothing was stored: the receipt may be saved again.
            m_orderNumbering->removeEventListener(QStringLiteral("numberTaken"), this);
            saveEnded(true);
        });
    m_orderNumbering->_take(DocumentNumbering::Sequence::Orders);
}

// Builds the head and lines of the order from the receipt and hands them to OrderHandler. `taken`
// holds the number and prefix of a new order and is empty for a stored one, which is then
// addressed by its numeric id.
void ScreenInvoice::saveOrder(const QVariantMap& taken)
{
    const QString nowText = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const bool isNew = !taken.isEmpty();
    QVariantMap head;
    head.insert(QStringLiteral("id"),
                isNew ? QVariant(QStringLiteral("new")) : QVariant(_orderID.toLongLong()));
    const qint64 number = taken.value(QStringLiteral("doc_number")).toLongLong();
    // Number, prefix, start and end times and the active flag are set just once, with the new
    // order. Saving it again leaves these keys out of the head and sends a fresh datetime_update.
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
    // The title decides whether there is a partner: without one, no partner fields go into the
    // head, even if other partner data is filled in.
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
        // Derived from the VAT number being filled in, not from a flag in the partner data.
        head.insert(QStringLiteral("partner_is_vat"), vatNum.isEmpty() ? 0 : 1);
    }
    if (_masterDiscountData != 0) {
        head.insert(QStringLiteral("master_discount"), _masterDiscountData);
    }
    QVariantList content;
    // Lines are numbered from 1 in receipt order, so three lines get 1, 2 and 3. loadOrder sorts
    // by this number to bring them back in the same order.
    int n = 1;
    for (const QVariantMap* line : _invoiceList->_getList()) {
        const QVariantMap& l = *line;
        // The receipt line's `id` is the article's id and becomes `art_id`; the stored line's own
        // id is "new". The price stored is the one without VAT (`price_novat`), with the rate from
        // `vat_calc` beside it.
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
    // isNew and number are captured by value because the answer may come after saveOrder has
    // returned.
    OrderHandler::addEventListener(
        QStringLiteral("orderSaved"), this, [this, isNew, number](const CustomEvent&) {
            OrderHandler::removeAllListeners(this);
            if (isNew) {
                // The sequence is raised after the order is stored, so a failed save does not get
                // this far. A stored order took no number and must not raise it.
                DocumentNumbering::_raise(DocumentNumbering::Sequence::Orders, number);
            }
            // Set before saveEnded, since printOrder reads _orderID from within the event
            // dispatched there. It also makes the next save replace this order instead of adding
            // another.
            _orderID = QString::number(OrderHandler::_getID());
            callOptionsMenu("_ordersUpdateCount");
            saveEnded(false);
        });
    OrderHandler::addEventListener(QStringLiteral("orderSaveError"), this,
                                   [this](const CustomEvent&) {
                                       // The stored order is as it was; the receipt may be saved
                                       // again.
                                       OrderHandler::removeAllListeners(this);
                                       saveEnded(true);
                                   });
    OrderHandler::_setData(head.value(QStringLiteral("id")), OrderData{head, content});
    OrderHandler::_orderSave();
}

void ScreenInvoice::saveEnded(bool failed)
{
    // State first, event last: listeners run inside dispatchEvent and read m_saveFailed, and
    // printOrder raises the blocker again there. Dispatching earlier would let the later lines
    // undo that.
    m_saving = false;
    m_saveFailed = failed;
    blocker(false);
    setSaveEnabled(failed);
    m_save->_changeText(LangPack::tr(QStringLiteral("invoice_button_save")));
    dispatchEvent(ORDER_SAVE_SIMULATE_COMPLETE);
}

// Open orders and transferred documents: loads. Neither merges lines.

void ScreenInvoice::loadOrder(const QString& id)
{
    // Save stays disabled until the lines are in, as saving a half-loaded receipt would replace
    // the stored order with fewer lines.
    setSaveEnabled(false);
    beginLoad([this, id] {
        m_loadDb = SQLite::create();
        m_loadDb->addEventListener(kSqlComplete, this, [this](const CustomEvent& e) {
            m_loadDb->removeAllListeners(this);
            const int p = ArtData::precision();
            for (const QVariant& v : e.params().value(QStringLiteral("data")).toList()) {
                const QVariantMap row = v.toMap();
                // Rows without a usable article id are passed over and do not reach the receipt.
                if (!ArtData::isArticleId(row.value(QStringLiteral("art_id")))) {
                    continue;
                }
                QVariantMap line = ArtData::fromStoredLine(row, p);
                line.insert(QStringLiteral("vat_id"), QVariant());
                _invoiceList->_addItem(line, false, false, false);
            }
            endLoad();
            setSaveEnabled(true);
        });
        m_loadDb->addEventListener(kSqlError, this, [this](const CustomEvent&) {
            m_loadDb->removeAllListeners(this);
            loadFailed();
        });
        // The LEFT JOIN keeps order lines whose article no longer exists; their bar code, VAT and
        // image columns come back null. An inner join would silently drop such lines, and the next
        // save would then lose them.
        m_loadDb->_sqlQuery(
            QStringLiteral("SELECT t1.*, t2.bar_code AS bar_code, t2.vat_percents AS "
                           "vat_percents, t2.vat_nontaxable_id AS vat_nontaxable_id, "
                           "t2.image_file_local AS image FROM orders_content t1 LEFT JOIN "
                           "articles t2 ON t2.id = t1.art_id WHERE t1.order_id = :id "
                           "ORDER BY t1.order_num ASC"),
            {{QStringLiteral("id"), id}});
    });
}

void ScreenInvoice::loadFailed()
{
    qCWarning(lcSales) << "a load of the receipt failed";
    // The stored order was not read: a save of this receipt must not replace or delete it.
    if (ordersMode()) {
        // With "new", the next save takes a fresh number and stores a separate order, and an empty
        // receipt ends the save without a delete.
        _orderID = QStringLiteral("new");
    }
    _transferHead = {};
    _transferContent = {};
    endLoad();
    setSaveEnabled(true);
}

void ScreenInvoice::beginLoad(std::function<void()> read)
{
    // Set at once, not after the delay: addArticle and scansAccepted test it, so no article slips
    // in between the lines being loaded.
    m_loading = true;
    blocker(true);
    m_loadingText->setText(LangPack::tr(QStringLiteral("loading")));
    m_loadingText->setVisible(true);
    const int generation = m_loadGeneration;
    Tween::delayedCall(
        0.1,
        [this, generation, read = std::move(read)] {
            // The generation is compared when the delay ends. If it was 4 at the start and is 5
            // now, the read is dropped. A dropped read does not reach endLoad, so the code that
            // moved the generation on must clear the loading state or start another load.
            if (generation == m_loadGeneration) {
                read();
            }
        },
        this);
}

void ScreenInvoice::endLoad()
{
    m_loading = false;
    m_loadingText->setVisible(false);
    blocker(false);
}
