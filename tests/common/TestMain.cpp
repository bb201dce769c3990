#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/db/Database.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

// Engine test programs run in an application without windows; KV_TEST_WIDGETS gives the
// windows' programs a widget application, offscreen unless told otherwise.
#ifdef KV_TEST_WIDGETS
#include "ModalWindows.h"
#include "analyses/windows/AnalysesWindows.h"
#include "platform/ui/QtTranslations.h"

#include <QApplication>
using TestApplication = QApplication;

namespace {
// A test's waits for modal windows end with it.
struct EndModalWaits : ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { kvtest::cancelModalWaits(); }
};
} // namespace
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Memory freed by a test stays with the process for the next one instead of going
    // back to the system: a fresh page costs a fault each time, and every test opens a
    // data module and reads its scripts anew (about a tenth of a short test's time).
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
#endif
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // Settings Qt keeps for itself (the file dialogs' last folders) stay with this run,
    // not in the user's configuration nor shared with the programs running beside it.
    const QTemporaryDir config(QDir::tempPath() + QStringLiteral("/kvtest-config-XXXXXX"));
    if (config.isValid()) qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    TestApplication app(argc, argv);
#ifdef KV_TEST_WIDGETS
    // As the program's start does: the grids export through the analyses.
    RegisterAnalyses();
    // Qt's own texts as the program shows them.
    kv::ui::InstallQtTranslations();
#endif
    ::testing::InitGoogleTest(&argc, argv);
#ifdef KV_TEST_WIDGETS
    ::testing::UnitTest::GetInstance()->listeners().Append(new EndModalWaits);
#endif
    const int rc = RUN_ALL_TESTS();
    kv::db::shutdownClient();
    return rc;
}
