#pragma once

#include "core/SQLite.h"
#include "core/Settings.h"
#include "documents/InvoiceHandler.h"

#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// A fresh data directory with the full schema and settings, and helpers to read the file back
// through a connection of its own.
class DocumentsFixture : public ::testing::Test
{
public:
    static QVariantMap line(int orderNum, const QString& title, double qty, double price,
                            double vat, double total, int nontax = 0);
    static QVariantMap payment(int orderNum, int type, double amount,
                               const QString& reference = {});
    static QVariantMap reference(int orderNum, int docNumber, const QString& datetime);
    static InvoiceData sampleInvoice(int lines = 3, bool withReferences = true);

protected:
    void SetUp() override;
    void TearDown() override;

    // Runs one statement on the checking connection; nothing on "sqlError".
    std::optional<QVariantList> sql(const QString& statement, const QVariantMap& values = {});
    QVariantList rows(const QString& statement, const QVariantMap& values = {});
    qint64 count(const QString& table, const QString& where = QStringLiteral("1"),
                 const QVariantMap& values = {});

    // Runs the handler's operation and waits for the first of `finals`.
    std::optional<CustomEvent> runOn(const std::shared_ptr<InvoiceHandler>& handler,
                                     const std::function<void()>& call, const QStringList& finals);

    std::unique_ptr<TempDataDir> m_dir;
    std::shared_ptr<SQLite> m_check;
};

// Every event a handler sends, for ordering checks.
extern const QStringList kHandlerEvents;
