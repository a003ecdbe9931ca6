/*
 * Lets the user tick groups of data and runs a forced synchronisation of them under the preload
 * overlay. build() resets the boxes and starts background counts of unsynced invoices and delivery
 * orders. OK turns the ticks into a type list, opens the overlay and, once it is open, stores the
 * list and calls Sync. m_phase leads the run through opening, running, waiting for another run or
 * for a button and back to idle, and decides which events are heeded. Success clears the stored
 * list and logs out; a failure leaves it stored and, depending on the error, offers buttons on the
 * overlay.
 */
#include "options/UpdateOptions.h"

#include "backoffice/Sync/Sync.h"
#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "options/OptionsMenu.h"
#include "shell/CustomButton.h"
#include "shell/CustomCheckBox.h"
#include "shell/DbQuery.h"
#include "shell/GlobalStore.h"
#include "shell/Preload.h"
#include "shell/ScreenMain.h"
#include "shell/ScreenRequest.h"
#include "shell/ShellScreen.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {

const QString kComplete = QStringLiteral("syncComplete");
const QString kError = QStringLiteral("syncError");
const QString kAuthError = QStringLiteral("syncAuthError");
const QString kPartnersComplete = QStringLiteral("partners_complete");
// As text this sorts before any real date, so no partner change lies before it.
const QString kAllPartnersSince = QStringLiteral("0000-00-00 00:00:00");

constexpr qreal kRowX = Theme::padding * 1.5;
constexpr qreal kDownloadAllX = 360;
const QSizeF kButtonSize(200, Theme::touchTarget);

// The language key for print templates is singular, unlike the row name; the other rows use their
// name unchanged.
QString labelKey(const QString& row)
{
    if (row == QLatin1String("print_templates")) {
        return QStringLiteral("updates_options_print_template");
    }
    return QStringLiteral("updates_options_") + row;
}

QString label(const QString& key)
{
    return LangPack::escapeMarkup(LangPack::tr(key));
}

} // namespace

// The order of the rows on screen. "partners_complete" is left out because it shares the partners
// row, and the order of the run is set separately in syncTypesFor.
const QStringList UpdateOptions::kRows = {
    QStringLiteral("settings"),  QStringLiteral("employees"),       QStringLiteral("articles"),
    QStringLiteral("positions"), QStringLiteral("print_templates"), QStringLiteral("partners"),
    QStringLiteral("invoices"),  QStringLiteral("delivery_orders")};

UpdateOptions::UpdateOptions(QGraphicsItem* parent)
    : OptionSubScreen(QStringLiteral("update_options_mc"), QStringLiteral("updates_options_title"),
                      parent)
{
    for (const QString& row : kRows + QStringList{kPartnersComplete}) {
        m_boxes.insert(row, new CustomCheckBox(row + QStringLiteral("_mc"), 0, true, this));
    }
    for (const QString& row : {QStringLiteral("invoices"), QStringLiteral("delivery_orders")}) {
        auto* t = new TextField(this);
        t->setName(row + QStringLiteral("_pending_txt"));
        t->setFontSize(Theme::fontBody);
        t->setColor(Theme::accent);
        t->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        t->setMouseEnabled(false);
        m_pending.insert(row, t);
    }
    m_ok = new CustomButton(QStringLiteral("ok_btn"), kButtonSize, CustomButton::Look::Primary,
                            true, 4, this);
    m_cancel = new CustomButton(QStringLiteral("cancel_btn"), kButtonSize,
                                CustomButton::Look::Neutral, true, 4, this);
}

UpdateOptions::~UpdateOptions()
{
    // The synchroniser and the overlay outlive the screen.
    abandonCounts();
    listenSync(false);
    if (m_preload) {
        m_preload->removeAllListeners(this);
    }
}

// Ticking invoices and delivery_orders gives delivery_orders, shifts, deposits, invoices,
// transactions. "partners_complete" is no type of its own and adds nothing here.
QStringList UpdateOptions::syncTypesFor(const QSet<QString>& ticked)
{
    QStringList types;
    // Delivery orders go before the invoice group although their row stands below it.
    for (const QString& row :
         {QStringLiteral("settings"), QStringLiteral("employees"), QStringLiteral("articles"),
          QStringLiteral("positions"), QStringLiteral("print_templates"),
          QStringLiteral("partners"), QStringLiteral("delivery_orders")}) {
        if (ticked.contains(row)) {
            types << row;
        }
    }
    if (ticked.contains(QStringLiteral("invoices"))) {
        types << QStringLiteral("shifts") << QStringLiteral("deposits")
              << QStringLiteral("invoices") << QStringLiteral("transactions");
    }
    return types;
}

// A count of 3 gives "(3 ...)" with the translated word; zero or less gives an empty text, so no
// "(0 ...)" appears.
QString UpdateOptions::pendingText(qint64 count)
{
    if (count <= 0) {
        return {};
    }
    return QStringLiteral("(") + QString::number(count) + QLatin1Char(' ') +
           LangPack::tr(QStringLiteral("updates_options_invoices_pending")) + QStringLiteral(")");
}

// Positions need exactly "1", the other optional rows anything but zero. build() and layOut() both
// ask here, so visibility and position follow the same rule.
bool UpdateOptions::rowShown(const QString& row) const
{
    using namespace SettingsKeys;
    if (row == QLatin1String("positions")) {
        return Settings::text(positions) == QLatin1String("1");
    }
    if (row == QLatin1String("partners") || row == kPartnersComplete) {
        return Settings::isNonZero(partners);
    }
    if (row == QLatin1String("delivery_orders")) {
        return Settings::isNonZero(delivery_orders);
    }
    return true;
}

void UpdateOptions::build()
{
    _opened = true;
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it) {
        it.value()->_changeText(label(labelKey(it.key())));
        it.value()->_uncheck();
        it.value()->setVisible(rowShown(it.key()));
    }
    for (TextField* t : std::as_const(m_pending)) {
        t->setText(QString());
    }
    // Only these four start ticked; the remaining rows wait for the user's choice.
    for (const QString& row : {QStringLiteral("settings"), QStringLiteral("employees"),
                               QStringLiteral("articles"), QStringLiteral("positions")}) {
        if (rowShown(row)) {
            m_boxes.value(row)->_check();
        }
    }
    m_ok->_changeText(label(QStringLiteral("updates_options_button_ok")));
    m_cancel->_changeText(label(QStringLiteral("updates_options_button_cancel")));
    m_ok->onClick(this, [this] { okTapped(); });
    m_cancel->onClick(this, [this] { _hide(); });

    // Answers from an earlier opening must not write into the fields just emptied.
    abandonCounts();
    startCount(QStringLiteral("invoices"), QStringLiteral("invoices"));
    if (rowShown(QStringLiteral("delivery_orders"))) {
        startCount(QStringLiteral("delivery_orders"), QStringLiteral("delivery_orders"));
    }
}

void UpdateOptions::layOut()
{
    qreal y = kFirstRowY;
    for (const QString& row : kRows) {
        CustomCheckBox* b = m_boxes.value(row);
        // A hidden row takes no height: without positions, print templates move up into its place.
        if (!rowShown(row)) {
            continue;
        }
        b->setPos(kRowX, y);
        if (row == QLatin1String("partners")) {
            m_boxes.value(kPartnersComplete)->setPos(kDownloadAllX, y);
        }
        // Only two rows have such a field; for the others the lookup gives null. The field starts
        // at the right edge of the box's content, so the label must have been set by build()
        // before.
        if (TextField* t = m_pending.value(row)) {
            t->setBox(240, Theme::touchTarget);
            t->setPos(kRowX + b->childrenBoundingRect().right() + Theme::spacing, y);
        }
        y += kRowStep;
    }
    m_ok->setPos(kRowX, y + kButtonsGap);
    m_cancel->setPos(kRowX + kButtonSize.width() + Theme::padding, y + kButtonsGap);
}

void UpdateOptions::_hide(bool immediate)
{
    // build() adds the click handlers at each opening. Removing them once per opening keeps one
    // tap from being handled twice after the screen is opened again.
    if (_opened) {
        _opened = false;
        m_ok->removeEventListener(DisplayObject::CLICK, this);
        m_cancel->removeEventListener(DisplayObject::CLICK, this);
    }
    OptionSubScreen::_hide(immediate);
}

// The table name is joined into the SQL unbound, so it has to be a fixed name from the code, as in
// build().
void UpdateOptions::startCount(const QString& table, const QString& row)
{
    auto db = SQLite::create();
    // This entry marks the count as current. The callback only compares the raw address with it
    // and doesn't dereference it, so clearing or replacing the entry is enough to drop an older
    // answer.
    m_counts.insert(row, db);
    DbQuery::query(
        db, this,
        QStringLiteral("SELECT COUNT(id) AS pending_count FROM ") + table +
            QStringLiteral(" WHERE synced=0;"),
        {}, [this, row, raw = db.get()](bool ok, const QVariantList& rows) {
            // An abandoned count (OK tapped, or the screen opened again) is dropped.
            if (m_counts.value(row).get() != raw) {
                return;
            }
            m_counts.remove(row);
            // A failed count leaves the field empty, and an empty result reads as 0 with the same
            // effect.
            if (!ok) {
                return;
            }
            const qint64 n =
                rows.value(0).toMap().value(QStringLiteral("pending_count")).toLongLong();
            m_pending.value(row)->setText(pendingText(n));
        });
}

void UpdateOptions::abandonCounts()
{
    m_counts.clear();
}

void UpdateOptions::okTapped()
{
    // One run at a time from this screen; the overlay covers the screen meanwhile.
    if (m_phase != Phase::Idle) {
        return;
    }
    abandonCounts();
    QSet<QString> ticked;
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        // isVisibleTo(this) asks about the box within this screen, so a row hidden by the settings
        // can't contribute a tick.
        if (it.value()->isVisibleTo(this) && it.value()->_checked()) {
            ticked.insert(it.key());
        }
    }
    _syncTypes = syncTypesFor(ticked);
    // Setting the last partner sync back makes the coming run ask from the beginning. The second
    // box has an effect only together with partners.
    if (ticked.contains(QStringLiteral("partners")) && ticked.contains(kPartnersComplete)) {
        Settings::_writeLocalSettings(SettingsKeys::last_sync_partners, kAllPartnersSince);
    }
    if (_syncTypes.isEmpty()) {
        return;
    }
    Preload* p = overlay();
    if (!p) {
        return;
    }
    // The phase changes before the overlay is asked to open, so a second tap on OK is turned away
    // from here on.
    m_phase = Phase::Opening;
    p->addEventListener(Preload::PRELOAD_OPENED, this, [this, p](const CustomEvent&) {
        // Removed at the first event, so a later opening of the overlay doesn't start another run.
        p->removeEventListener(Preload::PRELOAD_OPENED, this);
        overlayOpened();
    });
    p->_screenShow(2);
}

void UpdateOptions::overlayOpened()
{
    // The list is stored before the run starts, so it is still there if the run fails or is cut
    // short.
    writeForced();
    startRun();
}

void UpdateOptions::writeForced()
{
    Settings::_writeLocalSettings(SettingsKeys::sync_force, QStringLiteral("1"));
    // Types are joined with a bar, such as "settings|articles".
    Settings::_writeLocalSettings(SettingsKeys::sync_force_types,
                                  _syncTypes.join(QLatin1Char('|')));
}

void UpdateOptions::startRun()
{
    // Listening has to begin before _exec, since the run may end within that call.
    listenSync(true);
    m_phase = Phase::Running;
    m_run = 0;
    // Until _exec returns, the run's number is unknown, so this flag lets onSyncEnd accept its
    // events. If the call returns 12, later events count only with run 12.
    m_inExec = true;
    const int run = Sync::_exec(_syncTypes);
    m_inExec = false;
    if (m_phase != Phase::Running) {
        // The run ended within the call and was handled as this screen's.
        return;
    }
    if (run == 0) {
        // "syncAlreadyRunning": another run holds the synchroniser and our list was dropped.
        m_phase = Phase::WaitingForOther;
        return;
    }
    m_run = run;
}

void UpdateOptions::listenSync(bool on)
{
    // startRun() may come here while already listening, after waiting for another run; a second
    // registration would handle each end twice.
    if (on == m_listeningSync) {
        return;
    }
    m_listeningSync = on;
    if (!on) {
        Sync::removeAllListeners(this);
        return;
    }
    for (const QString& type : {kComplete, kError, kAuthError}) {
        Sync::addEventListener(type, this, [this](const CustomEvent& e) { onSyncEnd(e); });
    }
}

void UpdateOptions::onSyncEnd(const CustomEvent& e)
{
    const int run = e.params().value(QStringLiteral("run")).toInt();
    switch (m_phase) {
    case Phase::Running:
        // Events within the _exec call belong to the run it starts; after it, only its number.
        if (m_inExec || run == m_run) {
            m_run = run;
            onOwnEnd(e);
        }
        return;
    case Phase::WaitingForOther:
        // The other run has ended; an answer beside it (an empty list's) leaves it running.
        if (!Sync::_syncInProgress()) {
            // The same type list is tried again, and may once more have to wait if yet another run
            // got in first.
            startRun();
        }
        return;
    default:
        return;
    }
}

void UpdateOptions::onOwnEnd(const CustomEvent& e)
{
    // State is reset before the outcome is looked at, because waitForButtons() below sets a new
    // phase.
    listenSync(false);
    m_phase = Phase::Idle;
    m_run = 0;
    Preload* p = overlay();
    if (e.type() == kComplete) {
        // The forced list is cleared only here, on success, so an unfinished one remains for the
        // next start.
        Settings::_writeLocalSettings(SettingsKeys::sync_force, QStringLiteral("0"));
        Settings::_writeLocalSettings(SettingsKeys::sync_force_types, QString());
        // Only the first ten characters are kept, the length of a yyyy-mm-dd date.
        Settings::_writeLocalSettings(SettingsKeys::sync_last_date,
                                      FormatHelper::_getNow(false).left(10));
        if (p) {
            p->_screenHide();
        }
        if (auto* menu = GlobalStore::objectAs<OptionsMenu>(GlobalStore::OPTIONS_MENU)) {
            menu->_logout();
        }
        return;
    }
    // Asks the current screen to change to activation; the forced list stays stored.
    if (e.type() == kAuthError) {
        if (auto* screen = GlobalStore::objectAs<ShellScreen>(GlobalStore::SCREEN_CURRENT)) {
            screen->dispatchEvent(ShellScreen::CHANGE_SCREEN,
                                  ScreenRequest::activate(QStringLiteral("activate"), true));
        }
        return;
    }
    switch (e.params().value(QStringLiteral("error")).toInt()) {
    case 1:
        // Cancel is offered only if a last sync date is stored; otherwise Retry is the one button
        // shown.
        waitForButtons(true, !Settings::text(SettingsKeys::sync_last_date).isEmpty());
        return;
    case 4:
        // No way on from here: the overlay stays with its Update button.
        if (p) {
            p->_buttonUpdateShow();
        }
        return;
    default:
        // A failed request, sign-in or write (2) may pass at a second try, as may a missing
        // financial year (3) once the back office has one.
        waitForButtons(true, true);
        return;
    }
}

void UpdateOptions::waitForButtons(bool retry, bool cancel)
{
    // Without an overlay there are no buttons to wait for, so the phase stays Idle and OK can be
    // tapped again.
    Preload* p = overlay();
    if (!p) {
        return;
    }
    m_phase = Phase::WaitingForButton;
    p->addEventListener(Preload::BUTTON_PRESS, this, [this](const CustomEvent& e) { onButton(e); });
    p->_buttonsShow(retry, cancel);
}

void UpdateOptions::onButton(const CustomEvent& e)
{
    Preload* p = overlay();
    if (!p || m_phase != Phase::WaitingForButton) {
        return;
    }
    // Must go before a new run: if that fails too, waitForButtons() registers again, and one press
    // would be handled twice.
    p->removeEventListener(Preload::BUTTON_PRESS, this);
    p->_buttonsShow(false, false);
    // Any type other than "ok" counts as Cancel.
    if (e.params().value(QStringLiteral("type")).toString() == QLatin1String("ok")) {
        writeForced();
        startRun();
        return;
    }
    // The forced list stays stored, so the next start runs it.
    m_phase = Phase::Idle;
    p->_screenHide();
}

Preload* UpdateOptions::overlay()
{
    // Looked up at first use and then kept. A failed lookup is tried again at the next call, and
    // callers have to cope with null.
    if (!m_preload) {
        m_preload = GlobalStore::objectAs<Preload>(GlobalStore::PRELOAD);
    }
    return m_preload;
}
