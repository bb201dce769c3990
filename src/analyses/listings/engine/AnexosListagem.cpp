#include "analyses/listings/engine/AnexosListagem.h"

#include "analyses/AnalysesSql.h"
#include "core/common/engine/Anexos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

using namespace kv;

bool AbrirAnexoDaListagem(AnexosService& servico, db::Database& db, const QString& tabela, const QVariant& id,
                          const QString& ficheiro) {
    if (id.isNull() || !id.isValid()) return false;
    const QString falha = QStringLiteral("Não foi possivel abrir o ficheiro: ") + ficheiro;
    QVariant dados;
    try {
        dados = AnexoBlobTableOwn(db, tabela).read(id);
    } catch (const db::DbError& e) {
        // The stored name may be a file of another machine, or another file of this one:
        // it is not opened in place of the content that could not be read.
        ReportError(e.message() + QLatin1Char('\n') + falha);
        return false;
    } catch (const std::invalid_argument&) {
        ReportError(falha);
        return false;
    }
    const QByteArray conteudo = dados.isNull() ? QByteArray() : dados.toByteArray();
    QString nome = ficheiro;
    if (!conteudo.isEmpty()) {
        if (!servico.DBBLOBToFile(conteudo, nome)) {
            ReportError(falha);
            return false;
        }
    } else if (nome.trimmed().isEmpty()) {
        ReportError(falha);
        return false;
    }
    // A link opens only an existing regular file that is not a program (AbrirFicheiro
    // refuses the rest and says so).
    return servico.AbrirFicheiro(nome);
}

LookupList UtilizadoresDasListagens(TMyDM& dm) {
    LookupList lista;
    db::Transaction tr(dm.MainDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, AnalysesSql("Listagens.Utilizadores"));
    q.execute();
    while (q.next()) lista.add(q.value(0), q.value(1).toString());
    return lista;
}
