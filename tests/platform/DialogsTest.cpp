#include "platform/ui/Dialogs.h"
#include "TestSupport.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

// Save dialogs start in the last folder the kind was saved in, else Documents, else
// home; a folder gone since is passed over, and each kind keeps its own.
TEST(SaveFolders, LastOfTheKindElseDocumentsElseHome) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString fallback = QDir(documents).exists() ? documents : QDir::homePath();
    EXPECT_EQ(kv::SaveFolderFor(QStringLiteral("teste-a")), fallback);
    QString gone;
    {
        kvtest::TempDir dir;
        kv::RememberSaveFolder(QStringLiteral("teste-a"), dir.file(QStringLiteral("lista.pdf")));
        EXPECT_EQ(kv::SaveFolderFor(QStringLiteral("teste-a")), QDir(dir.path()).absolutePath());
        EXPECT_EQ(kv::SaveFolderFor(QStringLiteral("teste-b")), fallback);
        kv::RememberSaveFolder(QStringLiteral("teste-a"), QString()); // a cancelled dialog changes nothing
        EXPECT_EQ(kv::SaveFolderFor(QStringLiteral("teste-a")), QDir(dir.path()).absolutePath());
    }
    EXPECT_EQ(kv::SaveFolderFor(QStringLiteral("teste-a")), fallback);
}
