/*
 * Loads and saves six rich texts as columns of one settings row. Ler and Gravar both walk the list
 * from Colunas, so the index of a text is what ties it to its column.
 */
#include "output/texteditor/engine/CabecalhosRodapes.h"

#include "core/session/engine/MainModule.h"
#include "output/OutputSql.h"
#include "platform/db/Db.h"
#include "platform/db/UnitOfWork.h"

#include <stdexcept>

namespace kv {

const QStringList& TCabecalhosRodapes::Colunas() {
    static const QStringList colunas = {QStringLiteral("DOC_CABECALHO1"), QStringLiteral("DOC_RODAPE1"),
                                        QStringLiteral("DOC_CABECALHO2"), QStringLiteral("DOC_RODAPE2"),
                                        QStringLiteral("DOC_CABECALHO3"), QStringLiteral("DOC_RODAPE3")};
    return colunas;
}

QList<QVariant> TCabecalhosRodapes::Ler(TMyDM& dm) {
    QList<QVariant> out;
    for (const QString& c : Colunas()) out << dm.GetTabGeralField(c);
    return out;
}

void TCabecalhosRodapes::Gravar(TMyDM& dm, const QList<QByteArray>& textos) {
    if (textos.size() != kCount) throw std::invalid_argument("six texts expected");
    int linhas = 0;
    db::runWithRetry(dm.WorkDatabase(), [&](db::Transaction& tr) {
        db::Query q(tr, OutputSql("CabecalhosRodapes.Gravar"));
        for (int i = 0; i < kCount; ++i) q.setParam(Colunas()[i], textos[i]);
        q.setParam(QStringLiteral("FILIAL"), dm.Filial());
        q.execute();
        // Assigned, not added up, so a repeated attempt leaves only its own count.
        linhas = q.rowsAffected();
    });
    // Tested once the unit of work has returned, so this refusal is not raised inside the retried
    // block.
    if (linhas == 0)
        throw std::runtime_error(QStringLiteral("As definições da empresa não têm a linha da filial \"%1\".")
                                     .arg(dm.Filial())
                                     .toStdString());
}

} // namespace kv
