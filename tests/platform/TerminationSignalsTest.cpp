#include "TestSupport.h"

#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

// A logout's SIGTERM, or SIGINT, reaches the program's own handler with the database
// engine still up: the engine's handler, installed at the first attachment, does not
// shut it down under the open windows.
TEST(TerminationSignals, ReachTheProgramWithTheEngineStillUp) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        kvtest::TempDir dir;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD_LOCK"), dir.file(QStringLiteral("lock")));
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(KV_SIGNAL_CHILD), {dir.path()});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray out;
        while (!out.contains("pronto") && child.waitForReadyRead(60000)) out += child.readAllStandardOutput();
        ASSERT_TRUE(out.contains("pronto")) << child.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(child.processId()), signal);
        ASSERT_TRUE(child.waitForFinished(60000));
        out += child.readAllStandardOutput();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        EXPECT_TRUE(out.contains("consulta ok")) << out.toStdString();
    }
}
