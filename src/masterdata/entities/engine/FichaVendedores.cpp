/*
 * Loads and saves one seller at a time, with notes, attachments, the list of sellers and a second
 * dataset over the same table for the spreadsheet import. The constructor sets up the datasets and
 * gives the main row its handler and its save rule. AbrirExcel prepares and opens the import's
 * dataset, so it has to run before rows are added through Excel().
 */
#include "masterdata/entities/engine/FichaVendedores.h"

#include "core/session/engine/MainModule.h"
#include "masterdata/MasterdataSql.h"
#include "platform/data/FibDataSet.h"

namespace kv {

TFichaVendedores::TFichaVendedores(TMyDM& dm, QObject* parent)
    : TRegistoDados(dm, dm.WorkDatabase(), kMenu, parent) {
    m_ds = newDataSet(QStringLiteral("ibtPrincipal"));
    m_ds->setSelectSql(MasterdataSql("FichaVendedores.Principal"));
    m_ds->setUpdateTableName(QStringLiteral("VENDEDORES"));
    m_ds->setKeyFields(QStringLiteral("ID"));
    // A new seller knows its code at once.
    m_ds->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_VENDEDORES_ID"));
    m_ds->setNeverWrittenFields(QStringLiteral("LASTCHANGE,NOME_1ST_CHAR"));
    NavegarPorChave(QStringLiteral("VENDEDORES"), QStringLiteral("ID"));
    // The main branch, always.
    m_ds->beforePost.add([](DataSet& ds) { ds.setValue(QStringLiteral("FILIAL"), QString()); });
    // The text key is the database's: read back, the notes hang from it at once.
    m_ds->setRefreshAfterPost(true);
    // The rule answers with the messages that refuse the row: ID 7 with VENDEDOR_ID 7 gives one,
    // and an empty list lets the row pass.
    AddRegra(*m_ds, [](const DataSet& row) {
        const QVariant outro = row.value(QStringLiteral("VENDEDOR_ID"));
        const QVariant id = row.value(QStringLiteral("ID"));
        // Nulls are ruled out first because a null converts to 0 and would otherwise equal an ID
        // of 0.
        if (!outro.isNull() && !id.isNull() && outro.toLongLong() == id.toLongLong())
            return QStringList{kLigadoAEleMesmo};
        return QStringList{};
    });

    // Notes and attachments differ in their names alone, so one loop sets up both. They hang from
    // the seller's PK, while their own key is ID.
    for (auto [nome, objecto, sql, tabela, gerador] :
         {std::tuple{"Notas", "ibtVendedoresNotas", "FichaVendedores.Notas", "VENDEDORES_NOTAS",
                     "GEN_VENDEDORES_NOTAS_ID"},
          std::tuple{"Anexos", "ibtAnexos", "FichaVendedores.Anexos", "VENDEDORES_ANEXOS",
                     "GEN_VENDEDORES_ANEXOS_ID"}}) {
        FibDataSet* n = addNotas(QString::fromLatin1(nome), QString::fromLatin1(objecto),
                                 {{QStringLiteral("PK"), QStringLiteral("PARENT_PK")}});
        n->setSelectSql(MasterdataSql(sql));
        n->setUpdateTableName(QString::fromLatin1(tabela));
        n->setKeyFields(QStringLiteral("ID"));
        n->setKeyGenerator(QStringLiteral("ID"), QString::fromLatin1(gerador));
        n->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    }
    addLista(QStringLiteral("Todos"), QStringLiteral("ibtTodos"), MasterdataSql("FichaVendedores.Todos"));

    // Separate from m_ds: the FILIAL handler and the self-link rule above are added to m_ds, not
    // to this dataset.
    m_excel = newDataSet(QStringLiteral("ibtVendedoresExcel"));
    m_excel->setSelectSql(MasterdataSql("FichaVendedores.Excel"));
    m_excel->setUpdateTableName(QStringLiteral("VENDEDORES"));
    m_excel->setKeyFields(QStringLiteral("ID"));
    m_excel->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_VENDEDORES_ID"));
    m_excel->setNeverWrittenFields(QStringLiteral("LASTCHANGE,NOME_1ST_CHAR"));
}

FibDataSet& TFichaVendedores::AbrirExcel() {
    // Closed first so that a second call starts again without the rows of the previous import.
    m_excel->close();
    generateStatements(*m_excel);
    m_excel->setParam(QStringLiteral("ID"), QVariant());
    m_excel->open();
    return *m_excel;
}

} // namespace kv
