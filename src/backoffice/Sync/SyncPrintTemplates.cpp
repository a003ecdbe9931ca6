/*
 * Asks for the invoice template and, where orders or delivery orders are switched on, for theirs,
 * then stores the reply's texts.
 */
#include "backoffice/Sync/SyncPrintTemplates.h"

#include "backoffice/Sync/SyncValues.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"

void SyncPrintTemplates::_exec()
{
    status(QStringLiteral("sync_pos_data"));
    QVariantMap fields{{QStringLiteral("invoice"), 1}};
    if (Settings::isOn(SettingsKeys::orders)) {
        fields.insert(QStringLiteral("order"), 1);
    }
    if (Settings::isOn(SettingsKeys::delivery_orders)) {
        fields.insert(QStringLiteral("delivery_order"), 1);
    }
    pull(QStringLiteral("get_print_templates"), fields, Expect::Object,
         [this](const QVariant& data) {
             status(QStringLiteral("sync_print_template_updating"));
             const QVariantMap templates = data.toMap();
             using namespace SettingsKeys::PrintTemplate;
             // A kind that was not asked for is written too, from whatever the reply holds under
             // its name, so its earlier template does not stay.
             for (const QString& kind : {invoice, order, delivery_order}) {
                 Settings::_writeLocalPrintTemplates(kind, SyncValues::text(templates.value(kind)));
             }
             complete();
         });
}
