/*
 * Lets the user pick the earlier documents a return refers to, on two slides of the print dialog.
 * A key press starts a delay, then search() queries the local database, and the sqlComplete
 * listener hands the rows to searchCompleted(), which builds a fresh results list; a tapped result
 * is added to the chosen list. The manual slide checks a typed document and passes it through the
 * dialog to the list slide as a record to insert. The chosen list's own records are the only store
 * of the selection, so showList() has to create that list before anything can be added.
 */
#include "checkout/ReturnReferences.h"

#include "checkout/CheckoutSlide.h"
#include "checkout/ManualReference.h"
#include "checkout/PrintDialog.h"
#include "checkout/PrintDialog/VoidPartList.h"
#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "shell/CustomLoginInput.h"
#include "ui/TextField.h"

namespace {
const QString kList = QStringLiteral("voidpart_list");
const QString kManual = QStringLiteral("voidpart_manual");
// The two lists stand side by side: results cover x 0 to 480, chosen references x 480 to 960, both
// y 156 to 456. The width equals VoidPartListItem::W.
const QRectF kResultsRect(0, 156, 480, 300);
const QRectF kChosenRect(480, 156, 480, 300);
} // namespace

// The dialog must already hold its list slide with the search field, because listeners are
// attached to them here. Only a reference to the dialog is kept, so it has to outlive this object.
ReturnReferences::ReturnReferences(PrintDialog& dialog) : m_dialog(dialog), m_db(SQLite::create())
{
    m_db->addEventListener(QStringLiteral("sqlComplete"), this, [this](const CustomEvent& e) {
        searchCompleted(e.params().value(QStringLiteral("data")).toList(), true);
    });
    m_db->addEventListener(QStringLiteral("sqlError"), this,
                           [this](const CustomEvent&) { searchCompleted({}, false); });
    CustomLoginInput* field =
        m_dialog.slide(kList)->child<CustomLoginInput>(QStringLiteral("search_input"));
    field->inputField()->addEventListener(QStringLiteral("keyUp"), this,
                                          [this](const CustomEvent&) { searchTyped(); });
}

ReturnReferences::~ReturnReferences()
{
    // The pending delay and the database listeners capture this; left in place, a late callback
    // would run on a destroyed object.
    if (m_timer != 0) {
        Clock::clearTimer(m_timer);
    }
    m_db->removeAllListeners(this);
}

// Builds one SELECT whose rows carry the field names that VoidPartReference::fromRecord reads. The
// LEFT JOIN with COALESCE keeps a document without lines, with a total of 0. With withText the
// caller must bind :q; search() does so under the same condition.
QString ReturnReferences::searchStatement(bool withDeliveryOrders, bool withText)
{
    QString s = QStringLiteral(
        "SELECT i.id AS id, 'invoice' AS type, i.doc_format AS doc_format, i.doc_number AS "
        "doc_number, i.doc_prefix AS doc_prefix, i.business_premise_prefix AS "
        "business_premise_prefix, i.pos_prefix AS pos_prefix, i.invoice_datetime AS doc_datetime, "
        "COALESCE(SUM(c.total_price), 0) AS total_price FROM invoices i LEFT JOIN "
        "invoices_content c ON c.invoice_id = i.id WHERE COALESCE(i.voided_full, 0) <> 1");
    // The number test applies only when the text is all digits, and compares as integers, so
    // "0042" finds number 42. Otherwise the text must equal a prefix or the whole joined number,
    // such as "BP1-POS1-42". AND binds tighter than OR, so the digit checks guard the number
    // comparison alone.
    if (withText) {
        s += QStringLiteral(
            " AND (CAST(i.doc_number AS INTEGER) = CAST(:q AS INTEGER) AND :q GLOB '[0-9]*' AND "
            ":q NOT GLOB '*[^0-9]*' OR i.pos_prefix = :q OR i.doc_prefix = :q OR "
            "i.business_premise_prefix = :q OR (i.business_premise_prefix || '-' || i.pos_prefix "
            "|| '-' || CAST(i.doc_number AS TEXT)) = :q)");
    }
    s += QStringLiteral(" GROUP BY i.id");
    // UNION ALL matches columns by position, so this half repeats the order of the invoice half,
    // with an empty premise prefix and format 1 as fillers. The joined number is ordered
    // differently here: device prefix, number, document prefix.
    if (withDeliveryOrders) {
        s += QStringLiteral(
            " UNION ALL SELECT d.id AS id, 'delivery_order' AS type, 1 AS doc_format, d.doc_number "
            "AS doc_number, d.doc_prefix AS doc_prefix, '' AS business_premise_prefix, "
            "d.pos_prefix AS pos_prefix, d.order_datetime AS doc_datetime, "
            "COALESCE(SUM(c.total_price), 0) AS total_price FROM delivery_orders d LEFT JOIN "
            "delivery_orders_content c ON c.delivery_order_id = d.id");
        if (withText) {
            s += QStringLiteral(
                " WHERE (CAST(d.doc_number AS INTEGER) = CAST(:q AS INTEGER) AND :q GLOB '[0-9]*' "
                "AND :q NOT GLOB '*[^0-9]*' OR d.pos_prefix = :q OR d.doc_prefix = :q OR "
                "(d.pos_prefix || '-' || CAST(d.doc_number AS TEXT) || '-' || d.doc_prefix) = :q)");
        }
        s += QStringLiteral(" GROUP BY d.id");
    }
    // Sorting and the limit apply to the merged rows, so the 50 newest are taken across both kinds
    // together. The date texts run from year to second, so text order is time order.
    s += QStringLiteral(" ORDER BY doc_datetime DESC, doc_number DESC LIMIT 50");
    return s;
}

// Replaces the chosen list with an empty one, which discards the selection. The QPointer turns
// null when the old list is deleted, and the new one hangs on the list slide.
void ReturnReferences::newChosenList()
{
    if (m_chosen) {
        delete m_chosen.data();
    }
    m_chosen = new VoidPartList(kChosenRect, m_dialog.slide(kList));
    m_chosen->setName(QStringLiteral("chosen_list"));
    m_chosen->_render();
}

void ReturnReferences::dropResults()
{
    if (m_results) {
        delete m_results.data();
    }
}

void ReturnReferences::showList(bool restart, const QVariantMap& autoInsert)
{
    CheckoutSlide* s = m_dialog.slide(kList);
    s->child<TextField>(QStringLiteral("loading_txt"))->setVisible(false);
    s->child<TextField>(QStringLiteral("no_results_txt"))->setVisible(false);
    // The first showing starts afresh even without restart, as there is no chosen list yet. The
    // fields are emptied before search() because it reads the search field; the empty text then
    // lists the newest documents at once, without the typing delay.
    if (restart || !m_chosen) {
        s->child<CustomLoginInput>(QStringLiteral("search_input"))->_setInputValue(QString());
        s->child<CustomLoginInput>(QStringLiteral("reason_input"))->_setInputValue(QString());
        newChosenList();
        search();
    }
    if (!autoInsert.isEmpty()) {
        const VoidPartReference add = VoidPartReference::fromRecord(autoInsert);
        // A typed reference has no id, so duplicates are found by number and prefixes.
        for (const VoidPartReference& r : chosen()) {
            if (r.sameDocument(add)) {
                return;
            }
        }
        m_chosen->_addItem(add.toRecord(), true, true, true);
    }
}

// Old results go at the first key press, and each further key restarts the delay. Keys at 0, 200
// and 400 ms therefore cause one search, at about 700 ms.
void ReturnReferences::searchTyped()
{
    CheckoutSlide* s = m_dialog.slide(kList);
    dropResults();
    s->child<TextField>(QStringLiteral("loading_txt"))->setVisible(true);
    s->child<TextField>(QStringLiteral("no_results_txt"))->setVisible(false);
    if (m_timer != 0) {
        Clock::clearTimer(m_timer);
    }
    m_timer = Clock::setTimeout(
        kSearchDelayMs,
        [this] {
            // The timer has fired, so its id is forgotten first; the next key press or the
            // destructor must not clear a finished timer.
            m_timer = 0;
            search();
        },
        m_dialog.slide(kList));
}

void ReturnReferences::search()
{
    dropResults();
    const QString text = m_dialog.slide(kList)
                             ->child<CustomLoginInput>(QStringLiteral("search_input"))
                             ->_getInputValue();
    const bool withDelivery = Settings::isNonZero(SettingsKeys::delivery_orders);
    ++m_generation;
    QVariantMap values;
    if (!text.isEmpty()) {
        values.insert(QStringLiteral("q"), text);
    }
    m_db->_sqlQuery(searchStatement(withDelivery, !text.isEmpty()), values);
}

// On failure or no rows the method leaves before building a list, so m_results stays null after
// the drop in search().
void ReturnReferences::searchCompleted(const QVariantList& rows, bool ok)
{
    CheckoutSlide* s = m_dialog.slide(kList);
    s->child<TextField>(QStringLiteral("loading_txt"))->setVisible(false);
    if (!ok || rows.isEmpty()) {
        s->child<TextField>(QStringLiteral("no_results_txt"))->setVisible(true);
        return;
    }
    dropResults();
    m_results = new VoidPartList(kResultsRect, s);
    m_results->setName(QStringLiteral("results_list"));
    m_results->_populateList(rows, false);
    m_results->_render();
    m_results->addEventListener(QStringLiteral("itemSelected"), this,
                                [this](const CustomEvent& e) { resultSelected(e.params()); });
}

void ReturnReferences::resultSelected(const QVariantMap& record)
{
    const VoidPartReference add = VoidPartReference::fromRecord(record);
    for (const VoidPartReference& r : chosen()) {
        // Ids are counted per table, so invoice 5 and delivery order 5 are different documents and
        // the type has to be compared too.
        if (r.type == add.type && r.id == add.id) {
            return;
        }
    }
    m_chosen->_addItem(record, true, true, true);
}

void ReturnReferences::clear()
{
    newChosenList();
}

// Converts the list's records on every call, so rows the user has removed are gone from the answer
// without further bookkeeping. Without a list the result is empty.
QList<VoidPartReference> ReturnReferences::chosen() const
{
    QList<VoidPartReference> out;
    if (m_chosen) {
        for (const QVariant& r : m_chosen->_getList()) {
            out.append(VoidPartReference::fromRecord(r.toMap()));
        }
    }
    return out;
}

bool ReturnReferences::anyDeliveryOrder() const
{
    for (const VoidPartReference& r : chosen()) {
        if (r.type == QLatin1String("delivery_order")) {
            return true;
        }
    }
    return false;
}

void ReturnReferences::showManual(bool restart)
{
    CheckoutSlide* s = m_dialog.slide(kManual);
    if (restart) {
        s->child<CustomLoginInput>(QStringLiteral("number_input"))->_setInputValue(QString());
        s->child<CustomLoginInput>(QStringLiteral("datetime_input"))->_setInputValue(QString());
    }
    // The hint shows the last stored number in the form expected. The prefixes are free text from
    // the settings, so they are escaped before entering the HTML.
    const QString example =
        FormatHelper::_formatDocNumber(Settings::integer(SettingsKeys::doc_last_number), QVariant(),
                                       QStringList{Settings::text(SettingsKeys::bp_prefix),
                                                   Settings::text(SettingsKeys::doc_prefix)},
                                       false);
    s->child<TextField>(QStringLiteral("number_note_txt"))
        ->setHtmlText(LangPack::tr(QStringLiteral("print_dialog_voidpart_manual_doc_number_note")) +
                      QStringLiteral(" <b>") + LangPack::escapeMarkup(example) +
                      QStringLiteral("</b>"));
    // Date and time are formatted from one reading of the clock, so they cannot fall on two sides
    // of midnight.
    const QString now = FormatHelper::_getNow(true);
    s->child<TextField>(QStringLiteral("datetime_note_txt"))
        ->setHtmlText(LangPack::tr(QStringLiteral("print_dialog_voidpart_manual_datetime_note")) +
                      QStringLiteral(" <b>") + FormatHelper::_formatDateAsString(now) +
                      QLatin1Char(' ') + FormatHelper::_formatTimeAsString(now, true) +
                      QStringLiteral("</b>"));
}

bool ReturnReferences::manualConfirm()
{
    CheckoutSlide* s = m_dialog.slide(kManual);
    auto* number = s->child<CustomLoginInput>(QStringLiteral("number_input"));
    auto* datetime = s->child<CustomLoginInput>(QStringLiteral("datetime_input"));
    const auto r = ManualReference::check(number->_getInputValue(), datetime->_getInputValue());
    if (r.failed == ManualReference::Field::Number) {
        number->_showError();
        return false;
    }
    if (r.failed == ManualReference::Field::DateTime) {
        datetime->_showError();
        return false;
    }
    // restart is false because showList() with true would empty the chosen list and lose the
    // references picked so far.
    m_dialog._show(kList, {{QStringLiteral("restart"), false},
                           {QStringLiteral("autoinsert_doc"), r.reference.toRecord()}});
    return true;
}
