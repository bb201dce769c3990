/*
 * Gathers what the backup engine needs from the data module into one BackupsContext. Paths and
 * server settings are read once, when the context is built. The company list, the closing and
 * opening of connections and the rights check are callbacks, so they see the data module as it is
 * when they run.
 */
#include "core/backups/engine/BackupsSetup.h"

#include "core/CoreSql.h"

#include "core/common/engine/Environment.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"

using namespace kv;
using namespace kv::db;

// The callbacks hold dm by reference: the data module must outlive the returned context and
// whatever keeps a copy of it.
BackupsContext BackupsContextOf(TMyDM& dm) {
    BackupsContext c;
    c.generalFile = dm.Location().generalFile();
    c.reportsDir = dm.ReportsDir;
    c.backupsDir = dm.MainDir + QStringLiteral("/copias");
    c.rules.computerName = GetComputerNameUpper();
    c.rules.serverComum = dm.ServerComum;
    c.rules.mainDBServer = dm.MainDBServer;
    c.rules.mainDBDir = dm.MainDBDir;
    c.rules.serverLinux = dm.ServerLinux;
    c.companies = [&dm] {
        QList<BackupCompany> out;
        Transaction tr(dm.MainDatabase(), TransactionOptions::reading());
        Query q(tr, CoreSql("BackupsSetup.SelectEmpresas"));
        q.execute();
        while (q.next())
            out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt(),
                        q.value(4).toString()});
        return out;
    };
    c.closeGeneral = [&dm] { dm.MainDatabase().detach(); };
    c.openGeneral = [&dm] { dm.MainDatabase().attach(dm.Location().generalParams()); };
    c.closeCompany = [&dm] { dm.WorkDatabase().detach(); };
    // The company comes back through the normal opening (its upgrade and settings).
    c.openCompany = [&dm] {
        // With no zone name there is no company to bring back, so nothing is opened.
        if (!dm.NomeZona.isEmpty()) dm.InitEmpresa(dm.NomeZona);
    };
    c.allowed = [](int right) { return UserAcessos().Acede(right); };
    return c;
}
