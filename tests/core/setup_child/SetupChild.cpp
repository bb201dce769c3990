// What a first start does, then the creation of one more company unless it is there,
// on the database folder given: the test kills it at chosen moments and starts again.
// It is run with a lock folder of its own (FIREBIRD_LOCK), so that a kill cannot leave
// the engine's shared memory locked for other programs.
// The moments are steps of the work, not times: at its end it prints "steps N", the number
// of steps the set-up reported; with KV_SETUP_STOP_AT=K it prints "stopped" at step K and
// waits there to be killed.
#include "core/session/engine/DBSetup.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <database folder> <db sql folder> [company name]\n", argv[0]);
        return 2;
    }
    kv::DbLocation location;
    location.folder = QString::fromLocal8Bit(argv[1]);
    const int stopAt = qEnvironmentVariableIntValue("KV_SETUP_STOP_AT");
    int steps = 0;
    int rc = 0;
    try {
        kv::DBSetup setup(location, QString::fromLocal8Bit(argv[2]));
        setup.setProgress([&](const QString&, int, int) {
            if (++steps != stopAt) return;
            std::printf("stopped\n");
            std::fflush(stdout);
            for (;;) ::pause();
        });
        setup.Prepare();
        if (argc > 3) {
            const QString name = QString::fromLocal8Bit(argv[3]);
            kv::db::Database system, general;
            system.attach(location.systemParams());
            general.attach(location.generalParams());
            bool registered = false;
            {
                kv::db::Transaction tr(general, kv::db::TransactionOptions::reading());
                kv::db::Query q(tr, QStringLiteral("SELECT 1 FROM EMPRESAS WHERE NOME = :NOME"));
                q.setParam(QStringLiteral("NOME"), name);
                q.execute();
                registered = q.next();
            }
            // A start after a crash tries the creation again.
            if (!registered) setup.CreateCompany(system, general, name, {});
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    kv::db::shutdownClient();
    std::printf("steps %d\n", steps);
    return rc;
}
