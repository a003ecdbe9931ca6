#pragma once

#include "core/EventDispatcher.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

#include "ui/DisplayObject.h"

// The print service: renders a template for the configured printer and delivers it over the
// network, over Bluetooth, through the operating system's print job or to the card terminal's
// printer, with footer, paper cut and cash drawer. Every outcome is an event:
// "printComplete" {} or "printError" {type, error, msg}; also "testSuccess", "testError",
// "disconnectComplete" and the internal "connectComplete", "connectError",
// "telnetDisconnected".
//
// Jobs (documents, test page, drawer) wait in one queue: a job started while another is
// pending runs after it, and every job ends in exactly one outcome, in order.
class Printing : public StaticEventSource<Printing>
{
public:
    static inline const QString _btUUID = QStringLiteral("00001101-0000-1000-8000-00805F9B34FB");
    static constexpr int _printTimeout = 15000;
    // No connection to the network printer within this time is a failed connection.
    static constexpr int lanConnectTimeout = 10000;
    static constexpr int btSettleDelay = 2000;
    static constexpr int testSuccessDelay = 2000;

    static inline const QString footerAddress = QStringLiteral("www.zelvik.example");
    static inline const QString footerAddressPl = QStringLiteral("www.zelvik.example/pl");

    static void _init(DisplayObject* root);
    static void _printExec(const QString& markup, const QVariantMap& data, bool copy = false,
                           bool footer = true);
    static void _testPrint();
    // The one test of "a printer is set up": `printing_type` is neither empty nor "noprinter".
    static bool printerSetUp();
    static void _openDrawer();
    static QVariantList _bluetoothGetPairedDevices();
    static void _btPrinterDisconnect();

    static QByteArray wrapperSend2dCodeData(const QString& fn, const QString& cn,
                                            const QString& data = {}, const QString& m = {});
    static QByteArray intLowHigh(qint64 number, int count);
    static QString bytes2Hex(const QByteArray& bytes, bool colon = false);

    // The markup of the receipt footer and of the test page.
    static QString footerMarkup();
    static QString testPageMarkup();
    static QString testSampleValue();

    static DisplayObject* displayRoot() { return s_root; }
    // True while a job is being delivered.
    static bool busy() { return s_busy; }

    // Outcome of the job in progress: one per job; stale ones (after the guard) are dropped.
    using Outcome = std::function<void(const QString& type, const QVariantMap& params)>;

private:
    enum class Kind { Document, TestPage, Drawer };
    struct Job
    {
        Kind kind = Kind::Document;
        QString markup;
        QVariantMap data;
        bool footer = true;
    };

    static void enqueue(Job job);
    static void startNext();
    static void run(const Job& job, const Outcome& done);
    static void runDocument(const Job& job, const Outcome& done);
    static void runDrawer(const Outcome& done);
    static void finish(quint64 id, Kind kind, const QString& type, const QVariantMap& params);

    static inline QPointer<DisplayObject> s_root;
    static inline QList<Job> s_queue;
    static inline bool s_busy = false;
    static inline bool s_starting = false;
    static inline quint64 s_current = 0;
};
