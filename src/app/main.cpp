#include "platform/AppPaths.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelvik-pos"));
    QApplication::setApplicationVersion(QStringLiteral(ZELVIK_VERSION));
    AppPaths::initFromArguments(QApplication::arguments());

    QLabel placeholder(QStringLiteral("Zelvik POS"));
    placeholder.resize(960, 720);
    placeholder.show();
    return QApplication::exec();
}
