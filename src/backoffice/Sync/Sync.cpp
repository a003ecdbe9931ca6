/*
 * Drives a synchronisation run as a chain of callbacks over one shared state record: a connection
 * check, a sign-in if the client has none, then one synchroniser after another, each started by
 * the completion event of the one before. Listeners on the client and on the synchronisers share
 * one key, so that a run can drop them together. A started run ends through endRun, which clears
 * the state and returns the run's number, and only then does the final event go out under that
 * number.
 */
#include "backoffice/Sync/Sync.h"

#include "backoffice/Sync/SyncArticles.h"
#include "backoffice/Sync/SyncDeliveryOrders.h"
#include "backoffice/Sync/SyncDeposits.h"
#include "backoffice/Sync/SyncEmployees.h"
#include "backoffice/Sync/SyncInvoices.h"
#include "backoffice/Sync/SyncPartners.h"
#include "backoffice/Sync/SyncPositions.h"
#include "backoffice/Sync/SyncPrintTemplates.h"
#include "backoffice/Sync/SyncSettings.h"
#include "backoffice/Sync/SyncShifts.h"
#include "backoffice/Sync/SyncTransactions.h"
#include "backoffice/ZelvikAPI.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/Clock.h"

#include <vector>

namespace {

// `run` is the number of the run last started and `lastRun` the last number given out. They part
// when an empty list takes a number: with run 4 in progress, an empty list is answered as 5 while
// the events of the run still carry 4.
struct RunState
{
    bool inProgress = false;
    QStringList types;
    // Position in `types`; -1 before the first, since nextType steps forward before it reads.
    int index = -1;
    // Holds the synchronisers started so far, because they work on after _exec returns and
    // stopListening has to reach each of them.
    std::vector<std::shared_ptr<SyncStep>> classes;
    LangTable translates;
    int run = 0;
    int lastRun = 0;
};

RunState& rs()
{
    static RunState state;
    return state;
}

// The listener key of the run on the client and on its synchronisers.
const void* runKey()
{
    // The state lives as long as the process and its address belongs to no other object, which
    // makes it a stable, unique key.
    return &rs();
}

QString tr(const QString& key)
{
    // Until _init has taken a table with entries, texts are looked up in the language pack
    // directly.
    const RunState& s = rs();
    return s.translates.isEmpty() ? LangPack::tr(key) : s.translates.value(key);
}

// The number is passed in and not read from the state: authEnd, for one, sends two events after
// the run is cleared, and a handler of the first may already have started the next run.
void send(const QString& type, QVariantMap params, int run)
{
    params.insert(QStringLiteral("run"), run);
    Sync::dispatchEvent(CustomEvent(type, params));
}

void sendStatus(const QString& key, int run)
{
    send(QStringLiteral("syncStatus"),
         {{QStringLiteral("text"), tr(key)}, {QStringLiteral("text2"), QString()}}, run);
}

void stopListening()
{
    RunState& s = rs();
    for (const auto& step : s.classes) {
        step->removeAllListeners(runKey());
    }
    ZelvikAPI::removeAllListeners(runKey());
}

// Clears the run before its final event, so that a handler of it may start the next run.
int endRun()
{
    RunState& s = rs();
    // Has to come before the list is moved away, as it walks that list.
    stopListening();
    // A synchroniser may be ending inside its own dispatch: let it go after this turn.
    auto steps = std::move(s.classes);
    s.classes.clear();
    if (!steps.empty()) {
        // The posted call does nothing itself; the synchronisers it captured are released when the
        // call is destroyed.
        Clock::post([steps = std::move(steps)] {});
    }
    // From here on _exec accepts a new run, so callers send their final events only after this.
    s.inProgress = false;
    return s.run;
}

void authEnd()
{
    const int run = endRun();
    sendStatus(QStringLiteral("loading_auth_error"), run);
    send(QStringLiteral("syncAuthError"), {}, run);
}

// Declared ahead because runStep and nextType lead to each other.
void nextType();

void runStep(const QString& type)
{
    RunState& s = rs();
    // Not null here: nextType lets through only types that typeRuns accepts, and createStep knows
    // each of those. A type added to typeRuns has to be added there too, or the calls below would
    // dereference null.
    std::shared_ptr<SyncStep> step = Sync::createStep(type);
    s.classes.push_back(step);
    const int run = s.run;
    step->addEventListener(QStringLiteral("syncStatus"), runKey(), [run](const CustomEvent& e) {
        send(QStringLiteral("syncStatus"), e.params(), run);
    });
    step->addEventListener(QStringLiteral("syncComplete"), runKey(),
                           [](const CustomEvent&) { nextType(); });
    step->addEventListener(QStringLiteral("syncError"), runKey(), [](const CustomEvent& e) {
        const int ended = endRun();
        send(QStringLiteral("syncError"), e.params(), ended);
    });
    step->addEventListener(QStringLiteral("syncAuthError"), runKey(),
                           [](const CustomEvent&) { authEnd(); });
    // Started only after its listeners are in place, so that an event raised within the call is
    // not lost.
    step->_exec();
}

// Starts the next type that is switched on and returns; that step's completion event brings
// control back here. With "employees", "partners", "articles" and partners off, the index goes to
// 0, then through 1 to 2 in one call, then to 3, which ends the run. Switches are read at this
// moment, so a change made by an earlier step counts.
void nextType()
{
    RunState& s = rs();
    while (++s.index < s.types.size()) {
        const QString type = s.types.at(s.index);
        if (Sync::typeRuns(type)) {
            runStep(type);
            return;
        }
    }
    const int run = endRun();
    send(QStringLiteral("syncComplete"), {}, run);
}

void signIn()
{
    RunState& s = rs();
    sendStatus(QStringLiteral("loading_verifying_credentials"), s.run);
    // Reached both by the client's error event and by _connect returning false, so either way the
    // run ends with error 2.
    auto dataError = [] {
        const int run = endRun();
        sendStatus(QStringLiteral("sync_data_error"), run);
        send(QStringLiteral("syncError"), {{QStringLiteral("error"), 2}}, run);
    };
    ZelvikAPI::addEventListener(QStringLiteral("complete"), runKey(), [](const CustomEvent&) {
        // Dropped before the synchronisers begin to use the client, so that a later client event
        // is not taken for the answer to the sign-in.
        ZelvikAPI::removeAllListeners(runKey());
        nextType();
    });
    ZelvikAPI::addEventListener(QStringLiteral("error"), runKey(),
                                [dataError](const CustomEvent&) { dataError(); });
    ZelvikAPI::addEventListener(QStringLiteral("authError"), runKey(),
                                [](const CustomEvent&) { authEnd(); });
    if (!ZelvikAPI::_connect(Settings::secret(SettingsKeys::user),
                             Settings::secret(SettingsKeys::pass),
                             Settings::text(SettingsKeys::code))) {
        dataError();
    }
}

} // namespace

void Sync::_init()
{
    rs().translates = LangPack::_translates();
}

int Sync::_exec(const QStringList& types)
{
    RunState& s = rs();
    if (types.isEmpty()) {
        // Answered at once, also beside a run in progress, under a number of its own.
        send(QStringLiteral("syncComplete"), {}, ++s.lastRun);
        return s.lastRun;
    }
    if (s.inProgress) {
        dispatchEvent(CustomEvent(QStringLiteral("syncAlreadyRunning")));
        return 0;
    }
    // Set before the first event goes out, so that a handler of "syncBegin" that calls _exec is
    // turned away instead of overwriting this run.
    s.inProgress = true;
    s.run = ++s.lastRun;
    s.types = types;
    s.index = -1;
    // Copied before any event is sent: the run may fail within this call and a handler may start
    // another, yet the caller must get the number of its own run.
    const int run = s.run;
    send(QStringLiteral("syncBegin"), {}, run);
    sendStatus(QStringLiteral("loading_check_connection"), run);
    // These listeners go in before the check starts, and the success handler removes them again
    // before sign-in registers its own under the same key.
    ZelvikAPI::addEventListener(QStringLiteral("checkConnectionOK"), runKey(),
                                [](const CustomEvent&) {
                                    ZelvikAPI::removeAllListeners(runKey());
                                    if (ZelvikAPI::_loged_in()) {
                                        nextType();
                                    } else {
                                        signIn();
                                    }
                                });
    ZelvikAPI::addEventListener(
        QStringLiteral("checkConnectionError"), runKey(), [](const CustomEvent&) {
            const int ended = endRun();
            sendStatus(QStringLiteral("loading_no_connection"), ended);
            send(QStringLiteral("syncError"), {{QStringLiteral("error"), 1}}, ended);
        });
    ZelvikAPI::_check_connection();
    return run;
}

// Already false inside the handlers of a run's final event, because endRun clears the flag first.
bool Sync::_syncInProgress()
{
    return rs().inProgress;
}

// A type runs when its switch reads as a number other than 0, the rule its callers apply too
// (the checkout asks for "transactions" so).
bool Sync::typeRuns(const QString& type)
{
    using namespace SettingsKeys;
    if (type == QLatin1String("settings") || type == QLatin1String("employees") ||
        type == QLatin1String("articles") || type == QLatin1String("print_templates") ||
        type == QLatin1String("invoices")) {
        return true;
    }
    if (type == QLatin1String("partners")) {
        return Settings::isNonZero(partners);
    }
    if (type == QLatin1String("positions")) {
        return Settings::isNonZero(positions);
    }
    if (type == QLatin1String("shifts")) {
        return Settings::isNonZero(shifts);
    }
    if (type == QLatin1String("deposits")) {
        return Settings::isNonZero(cash_deposit);
    }
    if (type == QLatin1String("transactions")) {
        // One of the two switches is enough.
        return Settings::isNonZero(payment_bankart) || Settings::isNonZero(payment_moneta);
    }
    if (type == QLatin1String("delivery_orders")) {
        return Settings::isNonZero(delivery_orders);
    }
    // An unknown type is passed over by nextType without an event or an error.
    return false;
}

std::shared_ptr<SyncStep> Sync::createStep(const QString& type)
{
    if (type == QLatin1String("settings")) {
        return std::make_shared<SyncSettings>();
    }
    if (type == QLatin1String("employees")) {
        return std::make_shared<SyncEmployees>();
    }
    if (type == QLatin1String("articles")) {
        return std::make_shared<SyncArticles>();
    }
    if (type == QLatin1String("partners")) {
        return std::make_shared<SyncPartners>();
    }
    if (type == QLatin1String("positions")) {
        return std::make_shared<SyncPositions>();
    }
    if (type == QLatin1String("print_templates")) {
        return std::make_shared<SyncPrintTemplates>();
    }
    if (type == QLatin1String("shifts")) {
        return std::make_shared<SyncShifts>();
    }
    if (type == QLatin1String("deposits")) {
        return std::make_shared<SyncDeposits>();
    }
    if (type == QLatin1String("invoices")) {
        return std::make_shared<SyncInvoices>();
    }
    if (type == QLatin1String("transactions")) {
        return std::make_shared<SyncTransactions>();
    }
    if (type == QLatin1String("delivery_orders")) {
        return std::make_shared<SyncDeliveryOrders>();
    }
    return nullptr;
}

// The order here is the order of running. Switches are not looked at; nextType leaves out the
// types that are off when their turn comes.
QStringList Sync::fullList()
{
    return {QStringLiteral("employees"),       QStringLiteral("articles"),
            QStringLiteral("partners"),        QStringLiteral("positions"),
            QStringLiteral("print_templates"), QStringLiteral("shifts"),
            QStringLiteral("deposits"),        QStringLiteral("invoices"),
            QStringLiteral("transactions"),    QStringLiteral("delivery_orders")};
}
