#include "masterdata/TabelasEspeciaisRegistry.h"

#include <QHash>

// Stand-in until the openers' table keeps the runners: they are only recorded.
void RegisterTabelaEspecial(const QString& key, std::function<void(TMyDM&)> run) {
    static QHash<QString, std::function<void(TMyDM&)>> runners;
    runners.insert(key, std::move(run));
}
