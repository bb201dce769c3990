// Attaches to a database of its own in the folder given, takes SIGTERM and SIGINT for
// itself, says "pronto" and waits: a signal must reach its handler with the engine still
// up, which a query then shows ("consulta ok") before the program ends with 0.
#include "platform/db/Db.h"
#include "platform/ui/TerminationSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <functional>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    int rc = 3;
    std::function<void()> done;
    // As the program does: taken before the engine starts, and again once it has.
    kv::ui::HandleTerminationSignals([&] { done(); });
    kv::db::Database db;
    kv::db::ConnectParams params;
    params.database = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("sinal.fdb"));
    params.user = QStringLiteral("SYSDBA");
    try {
        db.create(params);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    done = [&] {
        try {
            kv::db::Transaction tr(db, kv::db::TransactionOptions::reading());
            kv::db::Query q(tr, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
            q.execute();
            if (q.next() && q.value(0).toInt() == 1) {
                std::printf("consulta ok\n");
                rc = 0;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            rc = 4;
        }
        std::fflush(stdout);
        QCoreApplication::quit();
    };
    kv::ui::HandleTerminationSignals(done);
    std::printf("pronto\n");
    std::fflush(stdout);
    app.exec();
    db.detach();
    kv::db::shutdownClient();
    return rc;
}
