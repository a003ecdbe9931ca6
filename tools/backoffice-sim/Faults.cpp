/*
 * Keeps a table of fault switches, one per action key. Text switches are parsed into a Fault and
 * go through the same checks as ones set directly. Each request then takes its switch, and a
 * counted switch removes itself with its last use.
 */
#include "Faults.h"

#include <QJsonObject>

QStringList Faults::kinds()
{
    return {
        QStringLiteral("not_json"),    QStringLiteral("drop"),       QStringLiteral("drop_after"),
        QStringLiteral("delay"),       QStringLiteral("refuse"),     QStringLiteral("expired"),
        QStringLiteral("no_data"),     QStringLiteral("no_ack"),     QStringLiteral("fyear0"),
        QStringLiteral("new_version"), QStringLiteral("data_error"), QStringLiteral("no_eor"),
        QStringLiteral("drip"),        QStringLiteral("huge")};
}

bool Faults::parseAndSet(const QString& text, QString& error)
{
    // An index of 0 means an empty action, so it is refused like a missing "=".
    const int eq = text.indexOf(QLatin1Char('='));
    if (eq <= 0) {
        error = QStringLiteral("fault \"%1\": expected ACTION=KIND[:PARAM][*TIMES]").arg(text);
        return false;
    }
    QString rest = text.mid(eq + 1);
    Fault f;
    // The count is searched for after the "=", so the action "*" is not mistaken for it:
    // "*=drip:1/1000*2" gives kind drip, param 1/1000 and times 2.
    const int star = rest.lastIndexOf(QLatin1Char('*'));
    if (star >= 0) {
        bool ok = false;
        f.times = rest.mid(star + 1).toInt(&ok);
        if (!ok || f.times <= 0) {
            error = QStringLiteral("fault \"%1\": bad count").arg(text);
            return false;
        }
        rest = rest.left(star);
    }
    const int colon = rest.indexOf(QLatin1Char(':'));
    f.kind = colon >= 0 ? rest.left(colon) : rest;
    f.param = colon >= 0 ? rest.mid(colon + 1) : QString();
    return set(text.left(eq), f, error);
}

bool Faults::set(const QString& action, const Fault& fault, QString& error)
{
    if (action.isEmpty()) {
        error = QStringLiteral("fault without an action");
        return false;
    }
    // Kind "none" or an empty kind removes the switch and succeeds, even if none was set.
    if (fault.kind == QLatin1String("none") || fault.kind.isEmpty()) {
        clear(action);
        return true;
    }
    if (!kinds().contains(fault.kind)) {
        error = QStringLiteral("unknown fault \"%1\" (known: %2)")
                    .arg(fault.kind, kinds().join(QStringLiteral(", ")));
        return false;
    }
    if (fault.times == 0) {
        error = QStringLiteral("a fault count must be above 0");
        return false;
    }
    m_faults.insert(action, fault);
    return true;
}

void Faults::clear(const QString& action)
{
    m_faults.remove(action);
}

Fault Faults::take(const QString& action, const QString& subAction)
{
    QStringList keys;
    if (!subAction.isEmpty()) {
        keys << action + QLatin1Char('.') + subAction;
    }
    // The order of the keys makes the specific switch win; one request uses up one switch at most.
    keys << action << QStringLiteral("*");
    for (const QString& key : keys) {
        auto it = m_faults.find(key);
        if (it == m_faults.end()) {
            continue;
        }
        Fault f = it.value();
        // The copy is taken before the count drops, because erase invalidates the iterator. With
        // times 2 the second take erases the entry; -1 skips the countdown and stays.
        if (it->times > 0 && --it->times == 0) {
            m_faults.erase(it);
        }
        return f;
    }
    return {};
}

QJsonArray Faults::toJson() const
{
    QJsonArray list;
    for (auto it = m_faults.cbegin(); it != m_faults.cend(); ++it) {
        list.append(QJsonObject{{QStringLiteral("action"), it.key()},
                                {QStringLiteral("fault"), it->kind},
                                {QStringLiteral("param"), it->param},
                                {QStringLiteral("times"), it->times}});
    }
    return list;
}
