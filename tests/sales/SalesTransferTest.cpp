/*
 * Sends JSON documents to the running application's transfer server over a local TCP connection
 * and checks both the reply and what the sales slide shows afterwards. The fixture registers the
 * sales slide, the base class starts the shell, and each document goes out on a connection of its
 * own. The reply can come before the lines are loaded, so the tests wait for the slide to stop
 * loading before they read the receipt. For a refused document they check that the slide or the
 * receipt is still the one from before.
 */
#include "shell/ShellAppFixture.h"

#include "sales/screenMainInvoice/InvoiceList.h"
#include "sales/screenMainInvoice/ScreenInvoice.h"
#include "shell/ModalDialog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

// Documents handed over on the transfer server, over a real socket, into the real sales slide.
class SalesTransfers : public ShellApp
{
protected:
    void SetUp() override
    {
        // Comes before the base class sets up the shell; each test then asserts that `sales()` is
        // not null, which is how a late or lost registration would show.
        ScreenInvoice::registerSlides();
        ShellApp::SetUp();
    }
    // Gives an empty object when the connection is not up within 5 s or no whole reply comes
    // within 10 s, so a lost answer fails the caller's comparison instead of hanging the test.
    QJsonObject transfer(const QJsonObject& document)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, SyncSocketServer::serverPort());
        if (!pump([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000)) {
            return {};
        }
        socket.write(QJsonDocument(document).toJson(QJsonDocument::Compact));
        socket.flush();
        QByteArray reply;
        pump(
            [&] {
                // The reply may arrive in pieces. A partial text does not parse as an object, so
                // the bytes add up here until the closing brace is in.
                reply += socket.readAll();
                return QJsonDocument::fromJson(reply).isObject();
            },
            10000);
        return QJsonDocument::fromJson(reply).object();
    }
    // The price is net and the tax rate a fraction: 10 at 0.22 stands on the receipt as 12.2.
    // Price and quantity are JSON values so that a number, a numeric text or plain nonsense can be
    // sent alike.
    static QJsonObject line(const QJsonValue& price, const QJsonValue& quantity, int art = 9)
    {
        return {{"art_id", art}, {"title", "Espresso"},  {"price", price},
                {"vat", "0.22"}, {"quantity", quantity}, {"discount", 0}};
    }
    static QJsonObject document(const QJsonArray& content)
    {
        return {{"head", QJsonObject{{"employee_id", 2}, {"doc_title", "Naročilo 17"}}},
                {"content", content}};
    }
    ScreenInvoice* sales() const
    {
        return qobject_cast<ScreenInvoice*>(screenMain()->_screenInvoice);
    }
    QList<double> quantities() const
    {
        QList<double> out;
        for (const QVariantMap* r : sales()->_invoiceList->_getList()) {
            out << r->value("quantity").toDouble();
        }
        return out;
    }
};

// The three transfers build on one another: the refused one leaves the shell on the pin slide, the
// accepted one brings up the sales slide, and the last one must leave the accepted lines as they
// are.
TEST_F(SalesTransfers, AcceptedRefusedAndKeptApart)
{
    startToPin({"--set", "shifts=0"});
    ASSERT_TRUE(SyncSocketServer::isListening());
    ASSERT_TRUE(sales()) << "the sales slide is registered";
    const QJsonObject ok{{"status", 1}};
    const QJsonObject general{{"status", 0}, {"error_code", 1}, {"error_msg", "General error"}};

    // A line whose price is no number: refused, nothing changes.
    EXPECT_EQ(transfer(document({line(10, 2), line("x", 1)})), general);
    EXPECT_EQ(screenMain()->_slideCurrent, "pin");

    // Accepted: the lines load as sent, two return lines of one article stay two.
    EXPECT_EQ(transfer(document({line(10, 2), line("1.5", -1), line("1.5", -1)})), ok);
    EXPECT_EQ(screenMain()->_slideCurrent, "invoice");
    ASSERT_TRUE(pump(
        [this] { return !sales()->isLoading() && sales()->_invoiceList->_getList().size() == 3; },
        20000));
    EXPECT_EQ(quantities(), (QList<double>{2, -1, -1}));
    EXPECT_DOUBLE_EQ(sales()->_invoiceList->_getList().first()->value("price").toDouble(), 12.2);
    EXPECT_EQ(sales()->_transferHead.value("doc_title").toString(), "Naročilo 17");

    // While the checkout is open the receipt is frozen: a transfer is refused.
    QMetaObject::invokeMethod(sales()->_printDialog.data(), "_show", Qt::DirectConnection);
    // The checkout was opened by a direct call, which has returned by now, so the frozen state can
    // be checked without a wait.
    ASSERT_TRUE(sales()->receiptFrozen());
    EXPECT_EQ(transfer(document({line(1, 1)})), general);
    EXPECT_EQ(quantities(), (QList<double>{2, -1, -1}));
}

TEST_F(SalesTransfers, WithoutAHeadTheEmployeeIsUnknownAndALineWithoutDiscountHasNone)
{
    startToPin({"--set", "shifts=0"});
    ASSERT_TRUE(SyncSocketServer::isListening());
    ASSERT_TRUE(sales()) << "the sales slide is registered";
    const QJsonObject unknown{{"status", 0}, {"error_code", 2}, {"error_msg", "Unknown employee"}};
    const QJsonArray content{line(10, 2)};
    // Comparing the compact texts makes a mismatch print both documents. Keys are kept sorted in a
    // QJsonObject, so equal objects give equal texts.
    const auto text = [](const QJsonObject& o) {
        return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
    };
    struct Case
    {
        const char* name;
        QJsonObject document;
    };
    // Each way for the head not to be an object. A bare 2 is refused too, although 2 is the
    // employee that `document` puts in a proper head.
    const QList<Case> headless = {
        {"no head", {{"content", content}}},
        {"head a text", {{"head", "2"}, {"content", content}}},
        {"head a number", {{"head", 2}, {"content", content}}},
        {"head a list", {{"head", QJsonArray{2}}, {"content", content}}},
        {"head null", {{"head", QJsonValue::Null}, {"content", content}}},
    };
    for (const Case& c : headless) {
        EXPECT_EQ(text(transfer(c.document)), text(unknown)) << c.name;
        EXPECT_EQ(screenMain()->_slideCurrent, "pin") << c.name;
    }

    // A line without a discount has none; the document is taken whole.
    QJsonObject plain = line(10, 2);
    plain.remove("discount");
    // The second line carries a discount of 10, so the 0 expected for the first cannot come from
    // discounts being ignored altogether.
    QJsonObject discounted = line("1.5", 1);
    discounted["discount"] = 10;
    EXPECT_EQ(text(transfer(document({plain, discounted}))), text({{"status", 1}}));
    ASSERT_TRUE(pump(
        [this] { return !sales()->isLoading() && sales()->_invoiceList->_getList().size() == 2; },
        20000));
    QList<double> discounts;
    for (const QVariantMap* r : sales()->_invoiceList->_getList()) {
        discounts << r->value("discount").toDouble();
    }
    EXPECT_EQ(discounts, (QList<double>{0, 10}));
    EXPECT_EQ(quantities(), (QList<double>{2, 1}));
}
