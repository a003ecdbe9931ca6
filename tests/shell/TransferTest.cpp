/*
 * Drives the transfer server with JSON messages and checks both the reply and what the shell does
 * with it: the user, the current slide and the shift dialog. Most cases go through transfer(),
 * which opens a fresh connection for each message, and replies are compared as whole objects, so
 * an extra key fails too. The sender check is tested directly with a table, then once end to end
 * by dispatching an arrival event that carries a real connection number. Refused transfers are
 * also expected to leave the user and the slide as they were.
 */
#include "ShellAppFixture.h"

#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/ShiftDialog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

// Invoices handed over on the transfer server, over a real socket on loopback.
class Transfers : public ShellApp
{
protected:
    // Returns an empty object when the connection is not made within 5 s or no complete object
    // arrives within 10 s. The expected answers all have keys, so either case shows up as a failed
    // comparison.
    QJsonObject transfer(const QByteArray& message)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, SyncSocketServer::serverPort());
        if (!pump([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000)) {
            return {};
        }
        socket.write(message);
        socket.flush();
        QByteArray reply;
        pump(
            [&] {
                // The reply can come in several pieces. They are joined until the text parses as
                // an object, which is the only end-of-message mark used here.
                reply += socket.readAll();
                return QJsonDocument::fromJson(reply).isObject();
            },
            10000);
        return QJsonDocument::fromJson(reply).object();
    }
    // Takes a QVariant so the id can travel as a JSON string or as a number: invoiceOf("2") sends
    // "2" in quotes, invoiceOf(2) sends a bare 2.
    static QByteArray invoiceOf(const QVariant& employeeId)
    {
        QJsonObject head{{"employee_id", QJsonValue::fromVariant(employeeId)},
                         {"doc_title", "Naročilo 17"}};
        return QJsonDocument(QJsonObject{{"head", head}, {"content", QJsonArray()}})
            .toJson(QJsonDocument::Compact);
    }
    // Expected for input that is not JSON, for a sender that is not allowed and for a transfer
    // during the shift dialog.
    static QJsonObject general()
    {
        return {{"status", 0}, {"error_code", 1}, {"error_msg", "General error"}};
    }
    // Expected when the id matches no employee, which includes a message with no head at all.
    static QJsonObject unknown()
    {
        return {{"status", 0}, {"error_code", 2}, {"error_msg", "Unknown employee"}};
    }
};

TEST_F(Transfers, AcceptedUnknownAndMalformedTransfers)
{
    startToPin({"--set", "shifts=0"});
    ASSERT_TRUE(SyncSocketServer::isListening());

    // The refused messages go first: the accepted one signs Marko in, and the checks before it
    // need an empty user and the pin slide.
    EXPECT_EQ(transfer("not json"), general());
    EXPECT_EQ(transfer(invoiceOf("abc")), unknown());
    EXPECT_EQ(transfer(invoiceOf(0)), unknown());
    EXPECT_EQ(transfer(invoiceOf(77)), unknown());
    EXPECT_EQ(transfer(R"({"content":[]})"), unknown());
    EXPECT_EQ(screenMain()->_slideCurrent, "pin");
    EXPECT_TRUE(user().isEmpty());

    // Employee 2 (Marko) from the device itself, while the PIN screen shows.
    EXPECT_EQ(transfer(invoiceOf("2")), (QJsonObject{{"status", 1}}));
    EXPECT_EQ(user().value("name"), "Marko");
    EXPECT_FALSE(user().contains("pin_num"));
    EXPECT_EQ(screenMain()->_slideCurrent, "invoice");
    EXPECT_TRUE(screenMain()->_screenInvoice->isVisible());
}

TEST_F(Transfers, SendersMustBeTheDeviceOrListed)
{
    struct Row
    {
        const char* address;
        const char* listed;
        bool allowed;
    };
    const QList<Row> rows = {
        {"127.0.0.1", "", true},
        {"127.3.4.5", "", true},
        {"::1", "", true},
        {"::ffff:127.0.0.1", "", true},
        {"192.168.1.20", "", false},
        {"192.168.1.20", "10.0.0.4|192.168.1.20", true},
        {"192.168.1.20", "10.0.0.4, 192.168.1.20", true},
        {"::ffff:192.168.1.20", "192.168.1.20", true},
        {"192.168.1.21", "192.168.1.20", false},
        {"", "", false},
        {"garbage", "garbage", false},
    };
    for (const Row& r : rows) {
        // Written for every row, the empty list included, so no row is judged by the list of the
        // row before it.
        Settings::_writeLocalSettings("transfer_allowed_senders", r.listed);
        EXPECT_EQ(ScreenMain::senderAllowed(r.address), r.allowed)
            << r.address << " / " << r.listed;
    }
}

TEST_F(Transfers, UnlistedSenderChangesNothing)
{
    startToPin({"--set", "shifts=0"});
    // A real connection whose arrival is reported as coming from another machine: a machine's
    // own tests can reach the server only over loopback.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, SyncSocketServer::serverPort());
    ASSERT_TRUE(pump([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000));
    // Zero means that no arrival has been seen yet; the wait below ends when the listener stores
    // another number.
    int connection = 0;
    SyncSocketServer::addEventListener("socketDataReceived", this, [&](const CustomEvent& e) {
        connection = e.params().value("connection").toInt();
    });
    // The probe is sent to make the server announce this connection, which gives the number that
    // the dispatched event needs for its reply to reach this socket.
    socket.write(R"({"probe":1})");
    ASSERT_TRUE(pump([&] { return connection != 0; }));
    // The listener writes to a local variable, so it must be gone before the test returns.
    SyncSocketServer::removeAllListeners(this);
    socket.readAll();
    QByteArray reply;
    // An answer to the probe is awaited for up to 3 s and thrown away, so that it is not taken for
    // the answer to the event dispatched next.
    pump(
        [&] {
            reply += socket.readAll();
            return !reply.isEmpty();
        },
        3000);
    reply.clear();
    // Employee 2 is accepted from loopback in the first test under the same settings, so
    // remote_address is what makes the difference here.
    SyncSocketServer::dispatchEvent(
        CustomEvent("socketDataReceived",
                    {{"data", QJsonDocument::fromJson(invoiceOf(2)).object().toVariantMap()},
                     {"remote_address", "192.168.1.20"},
                     {"connection", connection}}));
    ASSERT_TRUE(pump([&] {
        reply += socket.readAll();
        return QJsonDocument::fromJson(reply).isObject();
    }));
    EXPECT_EQ(QJsonDocument::fromJson(reply).object(), general());
    EXPECT_TRUE(user().isEmpty());
    EXPECT_EQ(screenMain()->_slideCurrent, "pin");
}

TEST_F(Transfers, RefusedDuringTheShiftDialogAndShiftCheckedForTheTransferredEmployee)
{
    startToPin();
    typePin("1234");
    ShiftDialog* shift = screenMain()->_shiftDialog;
    ASSERT_TRUE(pump([&] { return shift->_dialogOpened(); }));
    // The same message is accepted further down once the dialog has been cancelled, so the refusal
    // comes from the open dialog and not from the invoice.
    EXPECT_EQ(transfer(invoiceOf(2)), general());
    EXPECT_EQ(user().value("name"), "Ana") << "nothing replaced under the dialog";
    EXPECT_TRUE(shift->_dialogOpened());
    screenMain()->keypad()->_hide();
    settle(600);
    tap(shift->cancelButton());
    settle(600);

    // Marko has a shift of his own open; a transfer signs him in and the dialog learns it.
    insertRows("shifts",
               {QVariantMap{
                   {"id", "new"}, {"employee_id", 2}, {"datetime_start", "2026-03-14 07:00:00"}}});
    // The row is inserted with the id "new", so the id it really got is read back.
    const qint64 markosShift = dbRows("SELECT id FROM shifts WHERE employee_id = 2")
                                   .value(0)
                                   .toMap()
                                   .value("id")
                                   .toLongLong();
    // A dialog that the transfer left alone would still hold 999 and fail the last check.
    shift->_setShiftId(999);
    EXPECT_EQ(transfer(invoiceOf(2)), (QJsonObject{{"status", 1}}));
    EXPECT_EQ(user().value("name"), "Marko");
    EXPECT_EQ(shift->_shiftDbId, markosShift);
}
