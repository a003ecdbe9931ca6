/*
 * Runs the include check on two trees: the project's own src folder, which must give no findings,
 * and a small made-up tree in a temporary folder, which mixes allowed and forbidden includes. The
 * second test compares the whole list, so it pins the wording, the line numbers, the order and the
 * silence on allowed includes. The included headers need not exist, since violations() reads only
 * the text of the include lines.
 */
#include "build/IncludeLayers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Parent folders are made first because opening a file for writing does not create them. A failed
// ASSERT_TRUE leaves only this helper, not the calling test. The file is closed on return, so its
// text is on disk before violations() reads it.
void writeFile(const QTemporaryDir& root, const QString& path, const QByteArray& text)
{
    QDir(root.path()).mkpath(QFileInfo(root.filePath(path)).path());
    QFile file(root.filePath(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

TEST(IncludeLayers, NoIncludeUnderSrcPointsUpALayer)
{
    const QStringList found = IncludeLayers::violations(QStringLiteral(ZELVIK_SOURCE_DIR "/src"));
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST(IncludeLayers, UpwardIncludesAreNamedWithFileAndLine)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    writeFile(root, "platform/Clock.h", "#pragma once\n\n#include \"core/CustomEvent.h\"\n");
    // The first three includes pass: own layer, a lower layer and angle brackets. The fourth shows
    // that spaces around the # do not hide an include.
    writeFile(root, "core/Settings.cpp",
              "#include \"core/Settings.h\"\n#include \"platform/Clock.h\"\n#include <QString>\n"
              "  #  include \"ui/Stage.h\"\n");
    // Local.h is taken as ui/Local.h, which is on the same layer as the file and passes.
    writeFile(root, "ui/Stage.cpp", "#include \"Local.h\"\n#include \"core/Settings.h\"\n");
    writeFile(root, "documents/Invoice.cpp",
              "#include \"backoffice/Api.h\"\n#include \"shell/GlobalStore.h\"\n");
    writeFile(root, "peripherals/Printing/Printer.cpp", "\n#include \"sales/Basket.h\"\n");
    // sales shares layer 4 with checkout and documents lies below, so only the third include is
    // reported.
    writeFile(
        root, "checkout/Pay.cpp",
        "#include \"sales/Basket.h\"\n#include \"documents/Invoice.h\"\n#include \"app/x.h\"\n");
    writeFile(root, "app/main.cpp", "#include \"options/Menu.h\"\n#include \"vendor/lib.h\"\n");
    // This file has no includes, yet it is reported because of its folder, and its finding carries
    // no line number.
    writeFile(root, "misc/Thing.h", "#pragma once\n");
    // Within the subsystems: client and peripherals, then documents, then the synchronisers.
    writeFile(root, "peripherals/Printing/Page.cpp",
              "#include \"documents/FursCode.h\"\n#include \"backoffice/ZelvikAPI.h\"\n");
    // ApiResponse.h and the peripherals header stay at rank 0 like the file itself; the header in
    // Sync has rank 2 and is reported.
    writeFile(root, "backoffice/ZelvikAPI.cpp",
              "#include \"ApiResponse.h\"\n#include \"backoffice/Sync/SyncStep.h\"\n"
              "#include \"peripherals/Barcode.h\"\n");
    writeFile(root, "documents/Handler.cpp",
              "#include \"backoffice/ZelvikAPI.h\"\n#include \"backoffice/Sync/Sync.h\"\n");
    // Nothing is expected from this file: documents ranks below the synchronisers, and SyncStep.h
    // resolves into the same Sync folder.
    writeFile(root, "backoffice/Sync/SyncInvoices.cpp",
              "#include \"documents/Handler.h\"\n#include \"SyncStep.h\"\n");

    // The findings follow the sorted paths, not the order in which the files were written above.
    EXPECT_EQ(IncludeLayers::violations(root.path()),
              (QStringList{
                  "app/main.cpp:2: includes \"vendor/lib.h\", a folder that has no layer",
                  "backoffice/ZelvikAPI.cpp:2: includes \"backoffice/Sync/SyncStep.h\", from "
                  "backoffice up to backoffice/Sync within the subsystems",
                  "checkout/Pay.cpp:3: includes \"app/x.h\", from checkout (layer 4) up to app "
                  "(layer 5)",
                  "core/Settings.cpp:4: includes \"ui/Stage.h\", from core (layer 1) up to ui "
                  "(layer 2)",
                  "documents/Handler.cpp:2: includes \"backoffice/Sync/Sync.h\", from documents up "
                  "to backoffice/Sync within the subsystems",
                  "documents/Invoice.cpp:2: includes \"shell/GlobalStore.h\", from documents "
                  "(layer 3) up to shell (layer 4)",
                  "misc/Thing.h: folder misc has no layer",
                  "peripherals/Printing/Page.cpp:1: includes \"documents/FursCode.h\", from "
                  "peripherals up to documents within the subsystems",
                  "peripherals/Printing/Printer.cpp:2: includes \"sales/Basket.h\", from "
                  "peripherals (layer 3) up to sales (layer 4)",
                  "platform/Clock.h:3: includes \"core/CustomEvent.h\", from platform (layer 0) up "
                  "to core (layer 1)",
              }));
}
