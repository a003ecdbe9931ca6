#pragma once

#include <QHash>
#include <QJsonArray>
#include <QString>
#include <QStringList>

// One fault switch: what the service does wrong for an action.
//   not_json    the reply is an HTML error page instead of JSON
//   drop        the connection is closed before the request is handled
//   drop_after  the request is handled (and stored), then the connection is closed unanswered
//   delay       the request is handled and answered after `param` ms (default 3000)
//   refuse      `status` 0 with `error` `param` (default 2)
//   expired     the session is signed out; `status` 0 with `error` 1
//   no_data     `status` 1 without `data`
//   no_ack      set_data: `data` without the acknowledgement list `param` (all lists when empty)
//   fyear0      get_settings: `fyear` 0
//   new_version get_settings: `req_app_version` above any application version
//   data_error  the payload reports a refusal (fiscal refusal, mobile-payment error `param`,
//               registration or activation refused)
//   no_eor      invoice_furs_confirm: a payload without a refusal and without `eor` (PARAM
//               "empty": with an empty `eor`)
//   drip        the request is handled; the reply's body comes `param` "BYTES/MS" at a time
//               (default "1/1000": a byte a second)
//   huge        the request is handled; the reply is a chunked JSON object of `param` MiB
//               (default 200), made as the client reads it
struct Fault
{
    QString kind;
    QString param;
    int times = -1; // requests left that it applies to; -1 until cleared

    bool isNone() const { return kind.isEmpty(); }
};

// Fault switches by action. A key is an action name, "moneta.SUBACTION" for one mobile-payment
// step, or "*" for every action; the most specific switch wins.
class Faults
{
public:
    static QStringList kinds();

    // "ACTION=KIND[:PARAM][*TIMES]"; false with `error` when it cannot be read.
    bool parseAndSet(const QString& text, QString& error);
    bool set(const QString& action, const Fault& fault, QString& error);
    void clear(const QString& action);
    void clearAll() { m_faults.clear(); }

    // The switch that applies to this request; counts one use of it.
    Fault take(const QString& action, const QString& subAction);
    QJsonArray toJson() const;

private:
    QHash<QString, Fault> m_faults;
};
