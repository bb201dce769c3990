/*
 * Sets up the employee record on the shared record base and formats the month labels of its chart.
 * The main row carries the satellites for pay per unit, notes, attachments, monthly records and
 * hours, all linked by the employee's ID. Two handlers guard the data: one fixes the branch on
 * every post, the other refuses new pay lines while the main row is being edited. Nothing is
 * opened by the constructor itself.
 */
#include "masterdata/entities/engine/FichaPessoal.h"

#include "core/session/engine/MainModule.h"
#include "masterdata/MasterdataSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FieldCatalogue.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace kv {

// Months count from 1, so the table is read at mes - 1: month 3 takes the entry at index 2. The
// range test comes first and keeps any other number out of the table.
QString AnoMes(int ano, int mes) {
    static const char* const meses[] = {"Janeiro",  "Fevereiro", "Março",    "Abril",
                                        "Maio",     "Junho",     "Julho",    "Agosto",
                                        "Setembro", "Outubro",   "Novembro", "Dezembro"};
    const QString m = mes >= 1 && mes <= 12 ? QString::fromUtf8(meses[mes - 1]) : QString::number(mes);
    // The year is padded with zeros to four digits, so 24 becomes "0024".
    return QStringLiteral("%1, %2").arg(ano, 4, 10, QLatin1Char('0')).arg(m);
}

TFichaPessoal::TFichaPessoal(TMyDM& dm, QObject* parent)
    : TRegistoDados(dm, dm.WorkDatabase(), kMenu, parent) {
    // The salary's format goes to the shared catalogue under table and column, not to the dataset
    // below.
    FieldCatalogue::instance().set(QStringLiteral("PESSOAL"),
                                   {{"SALARIO", {.displayFormat = QStringLiteral("#,##0.00")}}});
    m_ds = newDataSet(QStringLiteral("ibtPrincipal"));
    m_ds->setSelectSql(MasterdataSql("FichaPessoal.Principal"));
    m_ds->setUpdateTableName(QStringLiteral("PESSOAL"));
    m_ds->setKeyFields(QStringLiteral("ID"));
    m_ds->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_PESSOAL_ID"));
    m_ds->setNeverWrittenFields(QStringLiteral("LASTCHANGE,NOME_1ST_CHAR"));
    // The row is read again after each post, so values the database fills in are shown as stored.
    m_ds->setRefreshAfterPost(true);
    NavegarPorChave(QStringLiteral("PESSOAL"), QStringLiteral("ID"));
    // The main branch, always.
    m_ds->beforePost.add([](DataSet& ds) { ds.setValue(QStringLiteral("FILIAL"), QString()); });

    const TMasterDetailLink::Key porPessoa{QStringLiteral("ID"), QStringLiteral("PESSOAL_ID")};
    FibDataSet* unidades =
        addSatellite(QStringLiteral("Unidades"), QStringLiteral("ibtPessoalUnidades"), {porPessoa});
    unidades->setSelectSql(MasterdataSql("FichaPessoal.Unidades"));
    unidades->setUpdateTableName(QStringLiteral("PESSOAL_UNIDADES"));
    unidades->setKeyFields(QStringLiteral("ID"));
    unidades->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_PESSOAL_UNIDADES_ID"));
    unidades->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    // The pay per unit waits while the employee is being changed.
    unidades->beforeInsert.add([this](DataSet&) {
        // With the main row at rest the insert goes on. The test looks at the employee's row, not
        // at the pay line, and only inserting is held back by this handler.
        if (!m_ds->isEditing()) return;
        // The user is told the reason first, because Abort itself carries no text.
        ReportWarning(TMasterDetailLink::MasterNotSavedText());
        throw Abort();
    });

    for (auto [nome, objecto, sql, tabela, chave] :
         {std::tuple{"Notas", "ibtPessoalNotas", "FichaPessoal.Notas", "PESSOAL_NOTAS", "PESSOAL_ID"},
          std::tuple{"Anexos", "ibtAnexos", "FichaPessoal.Anexos", "PESSOAL_ANEXOS", "PARENT_ID"}}) {
        // The linking column differs: PESSOAL_ID for notes, PARENT_ID for attachments.
        FibDataSet* n = addNotas(QString::fromLatin1(nome), QString::fromLatin1(objecto),
                                 {{QStringLiteral("ID"), QString::fromLatin1(chave)}});
        n->setSelectSql(MasterdataSql(sql));
        n->setUpdateTableName(QString::fromLatin1(tabela));
        n->setKeyFields(QStringLiteral("ID"));
        // PESSOAL_NOTAS gives GEN_PESSOAL_NOTAS_ID; a table added to this loop needs a generator
        // named the same way.
        n->setKeyGenerator(QStringLiteral("ID"),
                           QStringLiteral("GEN_") + QString::fromLatin1(tabela) + QStringLiteral("_ID"));
        n->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    }

    // The monthly records and the hours.
    addSatellite(QStringLiteral("Info"), QStringLiteral("ibtPessoalInfo"), {porPessoa}, true)
        ->setSelectSql(MasterdataSql("FichaPessoal.Info"));
    addSatellite(QStringLiteral("Horas"), QStringLiteral("ibqAnaliseHoras"), {porPessoa}, true)
        ->setSelectSql(MasterdataSql("FichaPessoal.Horas"));
    addLista(QStringLiteral("Todos"), QStringLiteral("ibtTodos"), MasterdataSql("FichaPessoal.Todos"));
}

// A null supplier gives an empty name without a query, and a null result turns into an empty text
// as well.
QString TFichaPessoal::NomeFornecedor(const QVariant& id) const {
    if (id.isNull()) return {};
    return PrimeiroValor(MasterdataSql("FichaPessoal.NomeFornecedor"), QStringLiteral("ID"), id).toString();
}

} // namespace kv
