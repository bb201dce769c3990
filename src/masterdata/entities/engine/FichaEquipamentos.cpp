/*
 * Builds the equipment record on the shared record base: one editable main row, two satellites for
 * notes and attachments, three analysis satellites and a list of all rows. The constructor only
 * describes the datasets by statement, table, key and generator; no dataset is opened there.
 * Satellites follow the main row's ID and are later fetched by the name given here, so those names
 * must match the header's accessors. Serial numbers are made apart from that, in a short
 * transaction of their own, and put in the row being edited.
 */
#include "masterdata/entities/engine/FichaEquipamentos.h"

#include "core/common/engine/Ean.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/MasterdataSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FieldCatalogue.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace kv {

TFichaEquipamentos::TFichaEquipamentos(TMyDM& dm, QObject* parent)
    : TRegistoDados(dm, dm.WorkDatabase(), kMenu, parent) {
    // The catalogue is a shared instance keyed by table and column, so the format is not tied to
    // this one dataset.
    for (const char* preco : {"PRECO_UN1", "PRECO_UN2", "PRECO_UN3"})
        FieldCatalogue::instance().set(QStringLiteral("EQUIPAMENTOS"), QLatin1String(preco),
                                       {.displayFormat = QStringLiteral("#,##0.00")});
    m_ds = newDataSet(QStringLiteral("ibtPrincipal"));
    m_ds->setSelectSql(MasterdataSql("FichaEquipamentos.Principal"));
    m_ds->setUpdateTableName(QStringLiteral("EQUIPAMENTOS"));
    m_ds->setKeyFields(QStringLiteral("ID"));
    m_ds->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_EQUIPAMENTOS_ID"));
    m_ds->setNeverWrittenFields(QStringLiteral("LASTCHANGE,NOME_1ST_CHAR"));
    NavegarPorChave(QStringLiteral("EQUIPAMENTOS"), QStringLiteral("ID"));

    // Both satellites are set up alike; they differ in the column that holds the equipment's ID,
    // EQUIPAMENTO_ID for notes and PARENT_ID for attachments.
    for (auto [nome, objecto, sql, tabela, chave] :
         {std::tuple{"Notas", "ibtEquipamentosNotas", "FichaEquipamentos.Notas", "EQUIPAMENTOS_NOTAS",
                     "EQUIPAMENTO_ID"},
          std::tuple{"Anexos", "ibtAnexos", "FichaEquipamentos.Anexos", "EQUIPAMENTOS_ANEXOS",
                     "PARENT_ID"}}) {
        FibDataSet* n = addNotas(QString::fromLatin1(nome), QString::fromLatin1(objecto),
                                 {{QStringLiteral("ID"), QString::fromLatin1(chave)}});
        n->setSelectSql(MasterdataSql(sql));
        n->setUpdateTableName(QString::fromLatin1(tabela));
        n->setKeyFields(QStringLiteral("ID"));
        // The generator's name comes from the table: EQUIPAMENTOS_NOTAS gives
        // GEN_EQUIPAMENTOS_NOTAS_ID.
        n->setKeyGenerator(QStringLiteral("ID"),
                           QStringLiteral("GEN_") + QString::fromLatin1(tabela) + QStringLiteral("_ID"));
        n->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    }
    // Profitability, maintenance and usage.
    const TMasterDetailLink::Key porEquipamento{QStringLiteral("ID"), QStringLiteral("EQUIPAMENTO_ID")};
    for (auto [nome, objecto, sql] : {std::tuple{"Info", "ibtEquipamentosInfo", "FichaEquipamentos.Info"},
                                      std::tuple{"Manutencoes", "ibqAnaliseCustos", "FichaEquipamentos.Manutencoes"},
                                      std::tuple{"Horas", "ibqAnaliseHoras", "FichaEquipamentos.Horas"}})
        addSatellite(QString::fromLatin1(nome), QString::fromLatin1(objecto), {porEquipamento}, true)
            ->setSelectSql(MasterdataSql(sql));
    addLista(QStringLiteral("Todos"), QStringLiteral("ibtTodos"), MasterdataSql("FichaEquipamentos.Todos"));
}

bool TFichaEquipamentos::GerarNumeroSerie() {
    if (!m_ds->active() || !m_ds->isEditing()) return false;
    // A number already there is kept; one made only of blanks counts as missing.
    if (!m_ds->value(QStringLiteral("NUMERO_SERIE")).toString().trimmed().isEmpty()) return false;
    db::Transaction tr(m_db, db::TransactionOptions::writing());
    db::Query q(tr, MasterdataSql("FichaEquipamentos.ProximoNumeroSerie"));
    q.execute();
    qint64 contador = q.next() ? q.value(0).toLongLong() : 0;
    q.close();
    // The counter is committed before the code is built, so cancelling the edit afterwards does
    // not give the number back and gaps can appear.
    tr.commit();
    const QString codigo = MakeEANCode(QStringLiteral("211"), contador);
    if (codigo.isEmpty()) return false;
    // Only the row in memory changes; the code is stored when the record itself is posted.
    m_ds->setValue(QStringLiteral("NUMERO_SERIE"), codigo);
    return true;
}

} // namespace kv
