/*
 * Sets up the data sets behind the task list and the task editor, and fills in the fields the task
 * commands write. Both data sets share one write set-up, in which a handler run before each post
 * completes the creator. The list is filtered by two named conditions, visibility and view, so
 * either can be replaced without touching the other. The user's id lives both in condition
 * parameters and in a property of the data set, and a change of user has to renew both. The list
 * must be prepared before its user changes.
 */
#include "output/agenda/engine/Tarefas.h"

#include "output/OutputSql.h"
#include "platform/data/FibDataSet.h"

namespace kv::agenda {

namespace {

const QString kVisiveis = QStringLiteral("Visiveis");
const QString kVista = QStringLiteral("Vista");

// Kept as a property of the data set, not captured by the handler, so a change of user needs no
// second handler.
void AntesDeGuardar(FibDataSet& ds, int userId) {
    ds.setProperty("kvUtilizadorTarefas", userId);
}

} // namespace

QStringList EstadosTarefa() {
    return {QStringLiteral("Não iniciada"), QStringLiteral("Em curso"), QStringLiteral("Concluída"),
            QStringLiteral("À espera de outra pessoa"), QStringLiteral("Diferida")};
}

QStringList PrioridadesTarefa() {
    return {QStringLiteral("Baixa"), QStringLiteral("Normal"), QStringLiteral("Alta")};
}

QString LegendaVista(VistaTarefas vista) {
    switch (vista) {
    case VistaTarefas::AtribuidasAMim:
        return QStringLiteral("Eu");
    case VistaTarefas::AtribuidasAAlguem:
        return QStringLiteral("Alguém");
    case VistaTarefas::NaoAtribuidas:
        return QStringLiteral("Não Atribuídas");
    case VistaTarefas::Atrasadas:
        return QStringLiteral("Concluída = Não e Data para Conclusão < Hoje");
    case VistaTarefas::Prioritarias:
        return QStringLiteral("Prioridade = Alta");
    case VistaTarefas::Concluidas:
        return QStringLiteral("Concluída = Sim");
    case VistaTarefas::Todas:
        break;
    }
    return {};
}

// Each call adds another handler to beforePost, so a data set goes through here once. Both callers
// set the select text first.
static void PrepararEscrita(FibDataSet& ds, int userId) {
    ds.setUpdateTableName(QStringLiteral("USER_TAREFAS"));
    ds.setKeyFields(QStringLiteral("TAREFA_ID"));
    ds.setKeyGenerator(QStringLiteral("TAREFA_ID"), QStringLiteral("GEN_USER_TAREFAS_ID"));
    ds.setNeverWrittenFields(QStringLiteral("NOME_ATRIBUIDO_A"));
    ds.prepareFields();
    ds.generateModifySql();
    AntesDeGuardar(ds, userId);
    // Whoever saves a task without its creator is its creator.
    ds.beforePost.add([&ds](DataSet&) {
        // The property is read at the moment of posting, so the creator is whoever is the user
        // then.
        if (ds.value(QStringLiteral("USER_ID")).isNull())
            ds.setValue(QStringLiteral("USER_ID"), ds.property("kvUtilizadorTarefas"));
    });
}

void PrepararListaTarefas(FibDataSet& ds, int userId) {
    ds.setSelectSql(OutputSql("Tarefas.Lista"));
    ds.setOrderClause(QStringLiteral("T.DATA_CONCLUSAO, T.TAREFA_ID"));
    // A null PRIVADO counts as public.
    ds.setCondition(kVisiveis,
                    QStringLiteral("(T.PRIVADO = 0 OR T.PRIVADO IS NULL OR T.USER_ID = :VIS_USER "
                                   "OR T.ATRIBUIDO_A = :VIS_USER)"),
                    true, {{QStringLiteral("VIS_USER"), userId}});
    // Registered without text and switched off, so the list starts out unfiltered, as in Todas.
    ds.setCondition(kVista, QString(), false);
    ds.applyConditions();
    PrepararEscrita(ds, userId);
    ds.setRefreshAfterPost(true);
}

void UtilizadorDasTarefas(FibDataSet& ds, int userId) {
    // The condition is dereferenced unchecked, so PrepararListaTarefas must have registered it.
    ds.setConditionText(kVisiveis, ds.condition(kVisiveis)->text, {{QStringLiteral("VIS_USER"), userId}});
    AntesDeGuardar(ds, userId);
    // A view that names the user follows it.
    if (const FibDataSet::Condition* c = ds.condition(kVista);
        c && c->params.contains(QStringLiteral("VISTA_USER"))) {
        // The stored parameters are const, so a copy is changed and handed back with the same
        // text.
        QVariantMap p = c->params;
        p[QStringLiteral("VISTA_USER")] = userId;
        ds.setConditionText(kVista, c->text, p);
    }
    if (ds.active()) ds.refresh();
}

void AplicarVistaTarefas(FibDataSet& ds, VistaTarefas vista, int userId, const QDate& hoje) {
    QString texto;
    QVariantMap p;
    switch (vista) {
    case VistaTarefas::AtribuidasAMim:
        texto = QStringLiteral("T.ATRIBUIDO_A = :VISTA_USER");
        p.insert(QStringLiteral("VISTA_USER"), userId);
        break;
    case VistaTarefas::AtribuidasAAlguem:
        texto = QStringLiteral("T.ATRIBUIDO_A IS NOT NULL");
        break;
    case VistaTarefas::NaoAtribuidas:
        texto = QStringLiteral("T.ATRIBUIDO_A IS NULL");
        break;
    case VistaTarefas::Atrasadas:
        // A null CONCLUIDO counts as not completed, and a task without a due date never matches.
        // With hoje on 10 March, a task due on the 9th is listed and one due on the 10th is not.
        texto = QStringLiteral("COALESCE(T.CONCLUIDO, 0) = 0 AND T.DATA_CONCLUSAO < :VISTA_HOJE");
        p.insert(QStringLiteral("VISTA_HOJE"), hoje);
        break;
    case VistaTarefas::Prioritarias:
        texto = QStringLiteral("T.PRIORIDADE = 2");
        break;
    case VistaTarefas::Concluidas:
        texto = QStringLiteral("T.CONCLUIDO = 1");
        break;
    case VistaTarefas::Todas:
        break;
    }
    // Todas leaves the text empty, which switches the condition off.
    ds.setCondition(kVista, texto, !texto.isEmpty(), p);
    if (ds.active()) ds.refresh();
}

void PrepararTarefa(FibDataSet& ds, int userId) {
    ds.setSelectSql(OutputSql("Tarefas.Uma"));
    ds.setParam(QStringLiteral("TAREFA_ID"), 0);
    PrepararEscrita(ds, userId);
}

bool AbrirTarefa(FibDataSet& ds, int tarefaId) {
    // Closed first, so that the select runs again with the new id.
    ds.close();
    ds.setParam(QStringLiteral("TAREFA_ID"), tarefaId);
    ds.open();
    return !ds.isEmpty();
}

// Nothing is posted here. ESTADO 0 is "Não iniciada" and PRIORIDADE 1 is "Normal", by their
// positions in the lists above.
void ValoresNovaTarefa(DataSet& ds, int userId, const QDate& hoje) {
    ds.setValue(QStringLiteral("USER_ID"), userId);
    ds.setValue(QStringLiteral("DATA"), hoje);
    ds.setValue(QStringLiteral("CONCLUIDO"), 0);
    ds.setValue(QStringLiteral("PRIVADO"), 0);
    ds.setValue(QStringLiteral("PER_COMPLETO"), 0);
    ds.setValue(QStringLiteral("ESTADO"), 0);
    ds.setValue(QStringLiteral("PRIORIDADE"), 1);
    ds.setValue(QStringLiteral("TIPO"), 0);
}

void MarcarConcluida(DataSet& ds, const QDateTime& agora) {
    ds.edit();
    ds.setValue(QStringLiteral("CONCLUIDO"), 1);
    ds.setValue(QStringLiteral("DATA_CONCLUIDO"), agora);
    ds.post();
}

// Whoever held the task before is replaced without a check.
void AceitarTarefa(DataSet& ds, int userId, const QDateTime& agora) {
    ds.edit();
    ds.setValue(QStringLiteral("ATRIBUIDO_A"), userId);
    ds.setValue(QStringLiteral("ATRIBUIDO_EM"), agora);
    ds.post();
}

} // namespace kv::agenda
