#pragma once

#include "options/OptionSubScreen.h"

class CustomButton;
class TextField;

// The About screen: product, version, system, company and the activation code masked but
// for its last four characters; for a manager on Linux-class and Windows devices the export
// of the local database into the user's documents.
class AboutOptions : public OptionSubScreen
{
    Q_OBJECT
public:
    static inline const QString kProductTitle = QStringLiteral("Zelvik POS");
    static inline const QString kExportFolder = QStringLiteral("ZelvikPOS");

    explicit AboutOptions(QGraphicsItem* parent = nullptr);
    ~AboutOptions() override;

    static QString osText(const QString& osClass);
    static QString maskedCode(const QString& code);
    // The day's export file name for `date` ("YYYY-MM-DD").
    static QString exportFileName(const QString& date);

    TextField* line(const QString& name) const;
    CustomButton* exportButton() const { return m_export; }
    TextField* resultField() const { return m_result; }

protected:
    void build() override;
    void layOut() override;

private:
    void exportDatabase();

    QList<TextField*> m_lines;
    CustomButton* m_export = nullptr;
    TextField* m_result = nullptr;
};
