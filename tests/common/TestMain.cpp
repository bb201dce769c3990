#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include "analyses/windows/AnalysesWindows.h"
#include "platform/db/Database.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    QApplication app(argc, argv);
    // As the program's start does: the grids export through the analyses.
    RegisterAnalyses();
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    kv::db::shutdownClient();
    return rc;
}
