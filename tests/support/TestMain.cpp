#include <QApplication>

#include <gtest/gtest.h>

// Every test executable runs inside a real Qt application on the offscreen platform.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Tests never touch the machine's keychain: credentials go to the private file store.
    qputenv("ZELVIK_SECRET_STORE", "file");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelvik-pos-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
