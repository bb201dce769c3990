/*
 * Loads the rows of one lot number, lets only a few of their fields be edited, and keeps the stock
 * and movement data sets tied to the current row. Filtrar prepares the query but leaves the data
 * set closed, so the caller opens it afterwards.
 */
#include "masterdata/articles/engine/FichaLotes.h"

#include "core/session/engine/MainModule.h"
#include "masterdata/MasterdataSql.h"
#include "platform/data/FibDataSet.h"

namespace kv {

TFichaLotes::TFichaLotes(TMyDM& dm, QObject* parent) : TRegistoDados(dm, dm.WorkDatabase(), kMenu, parent) {
    m_ds = newDataSet(QStringLiteral("ibtPrincipal"));
    m_ds->setSelectSql(MasterdataSql("FichaLotes.Principal"));
    m_ds->setCondition(QStringLiteral("LOTE"), QStringLiteral("LOTE = :LOTE"), true);
    // Starts disabled; Filtrar enables it when an article is given.
    m_ds->setCondition(QStringLiteral("ARTIGO"), QStringLiteral("CODIGO = :ARTIGO"), false);
    m_ds->applyConditions();
    m_ds->setKeyFields(QStringLiteral("ID"));
    // Lots come from stock postings: here they are only changed, on their own row.
    m_ds->setUpdateSql(MasterdataSql("FichaLotes.Actualizar"));
    m_ds->beforeInsert.add([](DataSet&) { throw Abort(); });
    m_ds->beforeDelete.add([](DataSet&) { throw Abort(); });
    // Only the observations and the dates are changed here.
    m_ds->afterOpen.add([](DataSet& ds) {
        for (int i = 0; i < ds.fieldCount(); ++i) {
            Field& f = ds.field(i);
            // Read-only unless the name matches one of the three, ignoring case.
            f.setReadOnly(f.name().compare(QLatin1String("OBS"), Qt::CaseInsensitive) != 0 &&
                          f.name().compare(QLatin1String("DATA_FABRICO"), Qt::CaseInsensitive) != 0 &&
                          f.name().compare(QLatin1String("DATA_VALIDADE"), Qt::CaseInsensitive) != 0);
        }
    });

    // Both keys are needed, since different articles can share a lot number.
    const QVector<TMasterDetailLink::Key> chaves{{QStringLiteral("LOTE"), QStringLiteral("MAS_LOTE")},
                                                 {QStringLiteral("CODIGO"), QStringLiteral("MAS_CODIGO")}};
    for (auto [nome, objecto, sql] :
         {std::tuple{"Stocks", "ibtStock_Armazens", "FichaLotes.Stocks"},
          std::tuple{"Movimentos", "ibtStock_Movimentos", "FichaLotes.Movimentos"}}) {
        // These names are the ones Stocks() and Movimentos() look up, so they must stay equal.
        FibDataSet* ds = addSatellite(QString::fromLatin1(nome), QString::fromLatin1(objecto), chaves, true);
        ds->setSelectSql(MasterdataSql(sql));
        // Both follow the lot from its opening on.
        Ligacao(QString::fromLatin1(nome)).SetActive(true);
    }
}

void TFichaLotes::Filtrar(const QString& lote, const QString& artigo) {
    m_ds->close();
    m_ds->setConditionEnabled(QStringLiteral("ARTIGO"), !artigo.trimmed().isEmpty());
    // The SQL is rebuilt before the parameters are set, because :ARTIGO exists only while its
    // condition is enabled. A blank article counts as none.
    m_ds->applyConditions();
    m_ds->setParam(QStringLiteral("LOTE"), lote.trimmed().toUpper());
    if (!artigo.trimmed().isEmpty()) m_ds->setParam(QStringLiteral("ARTIGO"), artigo.trimmed().toUpper());
}

} // namespace kv
