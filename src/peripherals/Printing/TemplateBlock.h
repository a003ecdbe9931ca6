#pragma once

#include <QMap>
#include <QString>

#include <memory>

// One block of the print-template markup: its tag, the raw text between its tags and the
// attributes of its opening tag.
struct TemplateBlock
{
    // The attributes the renderers read, with their defaults.
    enum class Kind { Text, NewLine, Barcode, Other };
    enum class Align { Left, Center, Right, Other };
    enum class Size { Normal, Big, Small, Other };
    struct Attrs
    {
        Kind kind = Kind::Other;
        Align alignKind = Align::Left;
        Size sizeKind = Size::Normal;
        bool bold = false;
        int cols = 0;
        QString align = QStringLiteral("left");
        QString style;
        QString size = QStringLiteral("normal");
        QString fill = QStringLiteral(" ");
        bool hideEmpty = false; // empty="false"
        int type = 1;
        int codeSize = 4;
    };

    QString tag;
    QString value;
    QMap<QString, QString> args;
    // True when an attribute holds a placeholder.
    bool argsHavePlaceholders = false;

    QString arg(const QString& name, const QString& fallback = {}) const
    {
        return args.value(name, fallback);
    }
    // A whole-number attribute from its leading digits; absent, zero or unreadable is `fallback`.
    int number(const QString& name, int fallback) const;
    // Read once from `args`; call argsChanged() after changing them.
    const Attrs& attrs() const;
    void argsChanged() { m_attrs.reset(); }

private:
    mutable std::shared_ptr<const Attrs> m_attrs;
};
