#pragma once

#include <QString>
#include <QVariantMap>

// What an issuing chain needs of the checkout dialog that runs it.
class IssueHost
{
public:
    virtual ~IssueHost() = default;
    // Touch blocked and the step's text (a language key) on the OK button in view.
    virtual void issueProgress(const QString& langKey) = 0;
    // An error or question slide of the chain.
    virtual void issueShow(const QString& slide, const QVariantMap& params = {}) = 0;
    // The chain has ended: "invoiceReset", close, background synchronisation.
    virtual void issueEnd() = 0;
};
