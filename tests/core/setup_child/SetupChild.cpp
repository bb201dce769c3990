// What a first start does, then the creation of one more company unless it is there,
// on the database folder given: the test kills it at chosen moments and starts again.
// It is run with a lock folder of its own (FIREBIRD_LOCK), so that a kill cannot leave
// the engine's shared memory locked for other programs.
#include "core/session/engine/DBSetup.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <database folder> <db sql folder> [company name]\n", argv[0]);
        return 2;
    }
    kv::DbLocation location;
    location.folder = QString::fromLocal8Bit(argv[1]);
    int rc = 0;
    try {
        kv::DBSetup setup(location, QString::fromLocal8Bit(argv[2]));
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
    return rc;
}
