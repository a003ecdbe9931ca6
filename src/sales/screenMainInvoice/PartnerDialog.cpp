/*
 * Runs a modal dialog with three panels, for finding, editing and viewing the partner of a
 * receipt. The panels share one record, m_partner: a pick or a completed save replaces it, tells
 * the listeners through a dialog action and moves on to the summary. _show switches the panels and
 * fills in their texts, so a button ends in _show, in _hide or in save. Searches and saves use the
 * same database object, so each first removes the listeners left on it, and a key release or a
 * save raises m_searchSeq to make earlier search results void.
 */
#include "sales/screenMainInvoice/PartnerDialog.h"

#include "backoffice/Sync/Sync.h"
#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/SQLite.h"
#include "sales/screenMainInvoice/ArtData.h"
#include "sales/screenMainInvoice/PartnerData.h"
#include "sales/screenMainInvoice/PartnerList.h"
#include "shell/CustomButton.h"
#include "shell/CustomLoginInput.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPartner, "zelvik.partner")

namespace {
// Inputs and texts that span the panel are 620 - 2 * 24 = 572 wide.
constexpr qreal kPanelW = 620;
constexpr qreal kPanelH = 470;
constexpr qreal kPad = 24;
constexpr qreal kButtonW = 176;
// The order here is the order of the inputs in the form, and index 0 gets the full-width row. The
// names are also keys into m_partner and into the placeholder table in _show, so a field added
// here needs an entry there and a place in the row that save writes.
const QStringList kEditFields = {"title", "title2", "address", "zip", "city", "vat_num", "tel"};
} // namespace

PartnerDialog::PartnerDialog(QGraphicsItem* parent)
    : ModalDialog(QStringLiteral("partner_dialog_mc"), QSizeF(kPanelW, kPanelH), parent)
{
    // The buttons of all three panels stand on this one row, a padding above the panel's lower
    // edge.
    const qreal by = kPanelH - kPad - Theme::touchTarget;
    const int neutral = static_cast<int>(CustomButton::Look::Neutral);
    const int primary = static_cast<int>(CustomButton::Look::Primary);
    const int danger = static_cast<int>(CustomButton::Look::Danger);

    DisplayObject* search = makePanel(QStringLiteral("partner_search"));
    m_search = new CustomLoginInput(QStringLiteral("search_input"), kPanelW - 2 * kPad,
                                    QPointF(kPad, 70), search);
    m_search->inputField()->addEventListener(QStringLiteral("keyUp"), this,
                                             [this](const CustomEvent&) { searchKeyReleased(); });
    makeButton(search, QStringLiteral("search_add"), kPad, by, kButtonW, primary)
        ->onClick(this, [this] {
            // The held partner is emptied first, so the form opens blank and save finds id 0 and
            // inserts.
            _restartPartner();
            _show(QStringLiteral("partner_edit"));
        });
    makeButton(search, QStringLiteral("search_cancel"), kPanelW - kPad - kButtonW, by, kButtonW,
               neutral)
        ->onClick(this, [this] { _hide(); });

    DisplayObject* edit = makePanel(QStringLiteral("partner_edit"));
    const qreal colW = (kPanelW - 2 * kPad - Theme::spacing * 2) / 2;
    for (int i = 0; i < kEditFields.size(); ++i) {
        const bool wide = i == 0;
        // Slot 1 is skipped because the title covers both columns. So i = 1 gives slot 2, column 0
        // of row 1; i = 2 gives slot 3, column 1 of the same row; and the last field, i = 6, gives
        // slot 7, column 1 of row 3.
        const int slot = i == 0 ? 0 : i + 1; // the title takes a whole row
        const qreal x = wide ? kPad : kPad + (slot % 2) * (colW + Theme::spacing * 2);
        const qreal y = 70 + (slot / 2) * (Theme::touchTarget + Theme::spacing);
        auto* input = new CustomLoginInput(QStringLiteral("edit_") + kEditFields[i],
                                           wide ? kPanelW - 2 * kPad : colW, QPointF(x, y), edit);
        m_edit.insert(kEditFields[i], input);
    }
    makeButton(edit, QStringLiteral("edit_confirm"), kPanelW - kPad - kButtonW, by, kButtonW,
               primary)
        ->onClick(this, [this] { save(); });
    makeButton(edit, QStringLiteral("edit_cancel"), kPad, by, kButtonW, neutral)
        ->onClick(this, [this] { _hide(); });

    DisplayObject* selected = makePanel(QStringLiteral("partner_selected"));
    m_summary = new TextField(selected);
    m_summary->setFontSize(Theme::fontBody);
    m_summary->setWordWrap(true);
    m_summary->setBox(kPanelW - 2 * kPad, 0);
    m_summary->setPos(kPad, 70);
    makeButton(selected, QStringLiteral("selected_clear"), kPad, by, kButtonW, danger)
        ->onClick(this, [this] {
            // Emptied before the action goes out, so a listener that asks _getPartner already gets
            // the blank record.
            _restartPartner();
            dispatchAction(QStringLiteral("cleared"));
            _hide();
        });
    makeButton(selected, QStringLiteral("selected_edit"), (kPanelW - kButtonW) / 2, by, kButtonW,
               neutral)
        ->onClick(this, [this] { _show(QStringLiteral("partner_edit")); });
    makeButton(selected, QStringLiteral("selected_close"), kPanelW - kPad - kButtonW, by, kButtonW,
               primary)
        ->onClick(this, [this] { _hide(); });

    // The record has all its keys from the start, so a first _show with the default panel reads id
    // 0 and opens the search.
    m_partner = PartnerData::empty();
    m_db = SQLite::create();
    setVisible(false);
}

// The delayed call and the database listeners both hold this dialog's pointer. They are cut here
// because the database object is shared and may outlive the dialog, and a late answer would then
// run on a destroyed object.
PartnerDialog::~PartnerDialog()
{
    if (m_pendingSearch) {
        m_pendingSearch->kill();
    }
    if (m_db) {
        m_db->removeAllListeners(this);
    }
}

// Panel and title are stored under the same name, the one that _show takes. A new panel is not
// hidden here: the dialog as a whole stays hidden until _show, which hides all the panels and then
// reveals one.
DisplayObject* PartnerDialog::makePanel(const QString& name)
{
    auto* p = new DisplayObject(panel());
    p->setName(name);
    auto* title = new TextField(p);
    title->setFontSize(Theme::fontTitle);
    title->setBold(true);
    title->setPos(kPad, kPad);
    m_titles.insert(name, title);
    m_panels.insert(name, p);
    return p;
}

// The look travels as an int because the header only forward-declares CustomButton, and a nested
// enum of an incomplete class cannot be named there. The button is stored by name, which is how
// _show finds it to set its text.
CustomButton* PartnerDialog::makeButton(DisplayObject* p, const QString& name, qreal x, qreal y,
                                        qreal w, int look)
{
    auto* b = new CustomButton(name, QSizeF(w, Theme::touchTarget),
                               static_cast<CustomButton::Look>(look), true, 4, p);
    b->setPos(x, y);
    m_buttons.insert(name, b);
    return b;
}

// `which` must be one of the three panel names, or "default" or empty to choose by the partner
// held: id 0 opens the search, another id the summary. With reset false, text already typed stays
// in the inputs; the labels are looked up again on each call.
void PartnerDialog::_show(const QString& which, bool reset)
{
    QString panelName = which;
    if (panelName == QLatin1String("default") || panelName.isEmpty()) {
        panelName = ArtData::number(m_partner.value(QStringLiteral("id"))) != 0
                        ? QStringLiteral("partner_selected")
                        : QStringLiteral("partner_search");
    }
    _screenCurr = panelName;
    for (DisplayObject* p : std::as_const(m_panels)) {
        p->setVisible(false);
    }
    const auto tr = [](const char* key) { return LangPack::tr(QLatin1String(key)); };
    if (panelName == QLatin1String("partner_search")) {
        m_titles.value(panelName)->setText(tr("partner_dialog_search_title"));
        m_search->_changeOverlayText(tr("partner_dialog_query"));
        m_buttons.value(QStringLiteral("search_add"))->_changeText(QStringLiteral("+"));
        m_buttons.value(QStringLiteral("search_cancel"))
            ->_changeText(tr("partner_dialog_button_cancel"));
        if (reset) {
            m_search->_setInputValue({});
        }
        // Earlier results go even when the typed text is kept; the next completed search builds a
        // new list.
        delete _partnerList;
        _partnerList = nullptr;
    } else if (panelName == QLatin1String("partner_edit")) {
        m_titles.value(panelName)->setText(tr("partner_dialog_edit_title"));
        const QHash<QString, const char*> placeholders{
            {"title", "partner_dialog_edit_company_title"},
            {"title2", "partner_dialog_edit_company_title2"},
            {"address", "partner_dialog_edit_company_address"},
            {"zip", "partner_dialog_edit_company_zip"},
            {"city", "partner_dialog_edit_company_city"},
            {"vat_num", "partner_dialog_edit_company_vat_num"},
            {"tel", "partner_dialog_edit_company_tel"}};
        for (const QString& f : kEditFields) {
            m_edit.value(f)->_changeOverlayText(tr(placeholders.value(f)));
            if (reset) {
                // The form works on copies of the held values, so edits live only in the inputs
                // until save succeeds, and cancelling leaves m_partner as it was.
                m_edit.value(f)->_setInputValue(m_partner.value(f).toString());
            }
        }
        m_buttons.value(QStringLiteral("edit_confirm"))
            ->_changeText(tr("partner_dialog_edit_button_confirm"));
        m_buttons.value(QStringLiteral("edit_cancel"))
            ->_changeText(tr("partner_dialog_edit_button_cancel"));
    } else {
        m_titles.value(panelName)->setText(tr("partner_dialog_selected_title"));
        m_buttons.value(QStringLiteral("selected_close"))
            ->_changeText(tr("partner_dialog_selected_button_close"));
        m_buttons.value(QStringLiteral("selected_edit"))
            ->_changeText(tr("partner_dialog_selected_button_edit"));
        m_buttons.value(QStringLiteral("selected_clear"))
            ->_changeText(tr("partner_dialog_selected_button_clear"));
        showSummary();
    }
    m_panels.value(panelName)->setVisible(true);
    // Changing panels inside an open dialog only raises it; openDialog is run just when the dialog
    // was closed.
    if (_dialogOpened()) {
        bringToFront();
    } else {
        openDialog();
    }
}

// The summary is rich text, so each value is escaped first; an ampersand or angle bracket in a
// name would otherwise be read as markup. The second title gets a line only when there is one,
// while the other fields keep their place even when empty.
void PartnerDialog::showSummary()
{
    const auto esc = [this](const char* f) {
        return m_partner.value(QLatin1String(f)).toString().toHtmlEscaped();
    };
    QString s = QStringLiteral("<b>") + esc("title") + QStringLiteral("</b><br>");
    if (!m_partner.value(QStringLiteral("title2")).toString().isEmpty()) {
        s += QStringLiteral("<b>") + esc("title2") + QStringLiteral("</b><br>");
    }
    s += esc("address") + QStringLiteral("<br>") + esc("zip") + QStringLiteral(" ") + esc("city") +
         QStringLiteral("<br><br>") + esc("vat_num") + QStringLiteral("<br>") + esc("tel") +
         QStringLiteral("<br>");
    m_summary->setHtmlText(s);
}

// Takes over a partner without sending an action or redrawing a panel. It also drops the
// transferred mark, so markTransferred has to be called after this, not before.
void PartnerDialog::_setPartner(const QVariantMap& record)
{
    m_transferred = false;
    m_partner = PartnerData::from(record);
}

QVariantMap PartnerDialog::_getPartner() const
{
    return m_partner;
}

// Sends no action; a caller whose listeners must know dispatches one itself, as the clear button
// does.
void PartnerDialog::_restartPartner()
{
    m_transferred = false;
    m_partner = PartnerData::empty();
}

// Search: 0.3 s after the last key, three characters or more; a result that arrives after a
// newer key is dropped.

void PartnerDialog::searchKeyReleased()
{
    // Old results are removed at the key, not when new ones arrive, so a row that no longer fits
    // the text cannot be tapped meanwhile.
    delete _partnerList;
    _partnerList = nullptr;
    // Raised even when the text is now too short to search, because a query for the longer text
    // may still be running.
    ++m_searchSeq;
    if (m_pendingSearch) {
        m_pendingSearch->kill();
        m_pendingSearch.reset();
    }
    // Typing "nov" starts the delay; an "a" 0.2 s later kills that call and starts a new one, so
    // one query runs, for "nova". Deleting down to "no" leaves no call waiting.
    if (m_search->_getInputValue().size() >= 3) {
        m_pendingSearch = Tween::delayedCall(
            0.3, [this] { runSearch(); }, this);
    }
}

void PartnerDialog::runSearch()
{
    m_pendingSearch.reset();
    // As typed: the text is a bound parameter, and names are stored with their apostrophes.
    const QString t = m_search->_getInputValue();
    // Checked again because the field can change during the delay without a key release, for
    // instance when _show empties it.
    if (t.size() < 3) {
        return;
    }
    // The listener keeps the number that was current at the start. If it is 5 here and a key makes
    // it 6 before the answer comes, 5 no longer equals m_searchSeq and the rows are ignored.
    const int seq = m_searchSeq;
    m_db->removeAllListeners(this);
    m_db->addEventListener(QStringLiteral("sqlComplete"), this, [this, seq](const CustomEvent& e) {
        if (seq != m_searchSeq) {
            return;
        }
        m_db->removeAllListeners(this);
        QVariantList records;
        for (const QVariant& v : e.params().value(QStringLiteral("data")).toList()) {
            QVariantMap row = v.toMap();
            // The table has two telephone columns and the partner record one: tel1 wins, and tel2
            // steps in when it is empty. This has to happen before the row enters the list,
            // because pick passes it to PartnerData::from, which reads only "tel".
            const QString tel1 = row.value(QStringLiteral("tel1")).toString();
            row.insert(QStringLiteral("tel"),
                       tel1.isEmpty() ? row.value(QStringLiteral("tel2")).toString() : tel1);
            records << row;
        }
        delete _partnerList;
        // A child of the search panel, so the results vanish with it when another panel is shown.
        _partnerList = new PartnerList(QRectF(kPad, 140, kPanelW - 2 * kPad, 240),
                                       m_panels.value(QStringLiteral("partner_search")));
        _partnerList->setPos(kPad, 140);
        _partnerList->_populateList(records);
        _partnerList->_render();
        _partnerList->addEventListener(QStringLiteral("itemSelected"), this,
                                       [this](const CustomEvent& ev) { pick(ev.params()); });
    });
    m_db->addEventListener(QStringLiteral("sqlError"), this, [this](const CustomEvent&) {
        m_db->removeAllListeners(this);
        qCWarning(lcPartner) << "partner search failed";
    });
    // For "Nova" the patterns are Nova%, SINova%, %nova%, %NOVA% and %Nova%. By default SQLite's
    // LIKE ignores case only for ASCII letters, so the lower and upper case forms help to find
    // names with other letters. The columns code and vat_num are matched from their start, the
    // rest anywhere in the text.
    m_db->_sqlQuery(
        QStringLiteral(
            "SELECT * FROM partners WHERE code LIKE :begins OR vat_num LIKE :begins OR "
            "vat_num LIKE :si OR title LIKE :lo OR title LIKE :up OR title2 LIKE :lo OR "
            "title2 LIKE :up OR address LIKE :lo OR address LIKE :up OR address2 LIKE :lo "
            "OR address2 LIKE :up OR zip LIKE :lo OR zip LIKE :up OR city LIKE :lo OR "
            "city LIKE :up OR tel1 LIKE :contains OR tel2 LIKE :contains OR email LIKE "
            ":contains LIMIT 30"),
        {{QStringLiteral("begins"), t + QStringLiteral("%")},
         {QStringLiteral("si"), QStringLiteral("SI") + t + QStringLiteral("%")},
         {QStringLiteral("lo"), QStringLiteral("%") + t.toLower() + QStringLiteral("%")},
         {QStringLiteral("up"), QStringLiteral("%") + t.toUpper() + QStringLiteral("%")},
         {QStringLiteral("contains"), QStringLiteral("%") + t + QStringLiteral("%")}});
}

// The table row is reduced to the partner fields before the action is sent, so listeners get the
// same shape after a pick as after a save. Showing the summary only hides the result list, which
// is still sending its event at this point.
void PartnerDialog::pick(const QVariantMap& row)
{
    m_transferred = false;
    m_partner = PartnerData::from(row);
    dispatchAction(QStringLiteral("selected"), _getPartner());
    _show(QStringLiteral("partner_selected"));
}

// Save: a new partner is inserted, an existing one updated in the columns the dialog edits.

void PartnerDialog::save()
{
    // Set until the database answers, so a second tap on confirm cannot insert the same partner
    // twice.
    if (m_saving) {
        return;
    }
    const QString title = m_edit.value(QStringLiteral("title"))->_getInputValue();
    // The title is the one field that must be filled; an empty one is marked and nothing is
    // written.
    if (title.isEmpty()) {
        m_edit.value(QStringLiteral("title"))->_showError();
        return;
    }
    QString vatNum = m_edit.value(QStringLiteral("vat_num"))->_getInputValue();
    // "si 123 456" is stored as "SI123456", and the telephone "041/123-456" below as "041123456".
    vatNum.remove(QLatin1Char(' '));
    vatNum = vatNum.toUpper();
    QString tel = m_edit.value(QStringLiteral("tel"))->_getInputValue();
    for (const char* c : {" ", "/", "-"}) {
        tel = FormatHelper::_strReplace(QLatin1String(c), QString(), tel);
    }
    const qint64 id = static_cast<qint64>(ArtData::number(m_partner.value(QStringLiteral("id"))));
    // An id from a transferred document may belong to a different partner in this database, so it
    // counts as new although it is not 0.
    const bool isNew = id == 0 || m_transferred;
    // The keys here are table columns, so the telephone goes to tel1, while the held record calls
    // it "tel".
    QVariantMap row{{QStringLiteral("id"), isNew ? QVariant(QStringLiteral("new")) : QVariant(id)},
                    {QStringLiteral("code"),
                     isNew ? QString() : m_partner.value(QStringLiteral("code")).toString()},
                    {QStringLiteral("title"), title},
                    {QStringLiteral("is_vat"), 1},
                    {QStringLiteral("vat_num"), vatNum},
                    {QStringLiteral("tel1"), tel},
                    {QStringLiteral("synced"), 0},
                    {QStringLiteral("sync_last_change"), FormatHelper::_getNow(true)}};
    for (const char* f : {"title2", "address", "zip", "city"}) {
        row.insert(QLatin1String(f), m_edit.value(QLatin1String(f))->_getInputValue());
    }
    // The coming record is prepared beside m_partner and takes its place only on success, so a
    // failed save leaves the held partner unchanged.
    QVariantMap next = m_partner;
    for (const char* f : {"title", "title2", "address", "zip", "city", "vat_num"}) {
        next.insert(QLatin1String(f), row.value(QLatin1String(f)));
    }
    next.insert(QStringLiteral("tel"), tel);
    // Without this, a transferred partner saved as new would keep the code, discount and email of
    // the record it came with.
    if (isNew) {
        next.insert(QStringLiteral("code"), QString());
        next.insert(QStringLiteral("discount"), 0.0);
        next.insert(QStringLiteral("email"), QString());
    }
    m_saving = true;
    m_db->removeAllListeners(this);
    ++m_searchSeq; // a search result still on its way no longer belongs here
    m_db->addEventListener(QStringLiteral("sqlComplete"), this, [this, next](const CustomEvent& e) {
        m_db->removeAllListeners(this);
        m_saving = false;
        m_transferred = false;
        m_partner = next;
        // For a new partner `next` still holds 0 or the transferred id, so the id reported by the
        // database has to replace it before listeners see the record.
        m_partner.insert(QStringLiteral("id"),
                         e.params().value(QStringLiteral("last_id")).toDouble());
        dispatchAction(QStringLiteral("selected"), _getPartner());
        _show(QStringLiteral("partner_selected"));
        Sync::_exec({QStringLiteral("partners")});
    });
    // The edit panel stays open with its inputs, and clearing m_saving lets the user confirm
    // again.
    m_db->addEventListener(QStringLiteral("sqlError"), this, [this](const CustomEvent&) {
        m_db->removeAllListeners(this);
        m_saving = false;
        qCWarning(lcPartner) << "the partner could not be saved";
    });
    m_db->_sqlAutoInsert(QStringLiteral("partners"), {row});
}
