/*
 * Sets up the record of a works and computes the figures of its summary page. The constructor ties
 * a set of satellites to the main row's ID: some editable, with their own defaults and permission
 * checks, the others listings for display. Those needed with the main row have their link turned
 * on at once, while the rest wait until their page asks for them. Resumo and Percentagem keep no
 * state: they turn a summary row handed to them into percentages, differences and colour flags.
 */
#include "masterdata/entities/engine/FichaObras.h"

#include "core/session/engine/MainModule.h"
#include "masterdata/MasterdataSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"

#include <QDate>
#include <QTime>

namespace kv {

namespace {

// Both the main row's key and the key of each satellite that writes rows.
const QString kIdObra = QStringLiteral("ID");

// A column absent from the row counts as 0, as does a null, so the sums in Resumo need no checks
// of their own.
double Num(const DataSet& ds, const char* campo) {
    const Field* f = ds.findField(QLatin1String(campo));
    return f ? f->value().toDouble() : 0.0;
}

} // namespace

// These names must stay equal to those in the constructor's last satellite loop, since pages are
// looked up by them.
const QStringList& TFichaObras::Paginas() {
    static const QStringList paginas{QStringLiteral("OrcamentosCli"), QStringLiteral("OrcamentosFor"),
                                     QStringLiteral("Custos"),        QStringLiteral("CustosPorRubrica"),
                                     QStringLiteral("Receitas"),      QStringLiteral("Controlo"),
                                     QStringLiteral("Pessoal"),       QStringLiteral("Equipamentos"),
                                     QStringLiteral("Fraccoes")};
    return paginas;
}

TFichaObras::TFichaObras(TMyDM& dm, QObject* parent) : TRegistoDados(dm, dm.WorkDatabase(), kMenu, parent) {
    m_ds = newDataSet(QStringLiteral("ibtPrincipal"));
    m_ds->setSelectSql(MasterdataSql("FichaObras.Principal"));
    m_ds->setUpdateTableName(QStringLiteral("OBRAS"));
    m_ds->setKeyFields(kIdObra);
    m_ds->setKeyGenerator(kIdObra, QStringLiteral("GEN_OBRAS_ID"));
    m_ds->setNeverWrittenFields(QStringLiteral("LASTCHANGE,NOME_1ST_CHAR"));
    NavegarPorChave(QStringLiteral("OBRAS"), kIdObra);

    const QVector<TMasterDetailLink::Key> porObra{{kIdObra, QStringLiteral("OBRA_ID")}};
    // Shared set-up for the editable satellites without special rules. The generator follows the
    // table's name: OBRAS_PROCESSOS gives GEN_OBRAS_PROCESSOS_ID. The dataset is returned so that
    // the caller can add handlers.
    auto lista = [this](const char* nome, const char* objecto, const char* tabela, const char* sql,
                        QVector<TMasterDetailLink::Key> chaves) {
        FibDataSet* ds = addSatellite(QLatin1String(nome), QLatin1String(objecto), std::move(chaves));
        ds->setSelectSql(MasterdataSql(sql));
        ds->setUpdateTableName(QLatin1String(tabela));
        ds->setKeyFields(kIdObra);
        ds->setKeyGenerator(kIdObra, QStringLiteral("GEN_") + QLatin1String(tabela) + QStringLiteral("_ID"));
        ds->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
        return ds;
    };
    FibDataSet* processos =
        lista("Processos", "ibtObrasProcessos", "OBRAS_PROCESSOS", "FichaObras.Processos", porObra);
    processos->onNewRecord.add(
        [](DataSet& ds) { ds.setValue(QStringLiteral("DATA"), QDate::currentDate()); });
    lista("Contactos", "ibtObrasContactos", "OBRAS_CONTACTOS", "FichaObras.Contactos", porObra);

    // The progress log: made and changed only for a stored works, and its own question
    // before an entry goes.
    FibDataSet* evolucao =
        addSatellite(QStringLiteral("Evolucao"), QStringLiteral("ibtObrasEvolucao"), porObra, true);
    // The satellite is added with the same last argument as the display listings, so writing has
    // to be allowed explicitly.
    evolucao->setReadOnly(false);
    evolucao->setSelectSql(MasterdataSql("FichaObras.Evolucao"));
    evolucao->setUpdateTableName(QStringLiteral("OBRAS_EVOLUCAO"));
    evolucao->setKeyFields(kIdObra);
    evolucao->setKeyGenerator(kIdObra, QStringLiteral("GEN_OBRAS_EVOLUCAO_ID"));
    evolucao->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    // A works still being inserted is not stored yet, so an entry would have no stored row to
    // belong to. Editing a stored works does not block this. The user also needs the menu's create
    // right; Abort stops the insert and no message is given here.
    evolucao->beforeInsert.add([this](DataSet&) {
        if (m_ds->state() == DataSetState::Insert || !m_rights.Cria(MenuId())) throw Abort();
    });
    evolucao->beforeEdit.add([this](DataSet&) {
        if (m_ds->state() == DataSetState::Insert || !m_rights.Altera(MenuId())) throw Abort();
    });
    // The right is tested before the question, so a user who may not delete is never asked.
    // Answering no also ends in Abort and the entry stays.
    evolucao->beforeDelete.add([this](DataSet&) {
        if (!m_rights.Elimina(MenuId())) throw Abort();
        if (!AskConfirm(kEliminarEstado)) throw Abort();
    });
    // The user is read when the entry is made, not when the handler is added. Date and time go to
    // separate columns.
    evolucao->onNewRecord.add([this](DataSet& ds) {
        ds.setValue(QStringLiteral("USER_ID"), m_dm.UserID);
        ds.setValue(QStringLiteral("DATA"), QDate::currentDate());
        ds.setValue(QStringLiteral("HORA"), QTime::currentTime());
    });
    // The log follows the works from the start, unlike the pages switched off below.
    Ligacao(QStringLiteral("Evolucao")).SetActive(true);

    FibDataSet* notas = addNotas(QStringLiteral("Notas"), QStringLiteral("ibtObrasNotas"), porObra);
    notas->setSelectSql(MasterdataSql("FichaObras.Notas"));
    notas->setUpdateTableName(QStringLiteral("OBRAS_NOTAS"));
    notas->setKeyFields(kIdObra);
    notas->setKeyGenerator(kIdObra, QStringLiteral("GEN_OBRAS_NOTAS_ID"));
    notas->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    // A new note belongs to the current user and starts as not done.
    notas->onNewRecord.add([this](DataSet& ds) {
        ds.setValue(QStringLiteral("USER_ID"), m_dm.UserID);
        ds.setValue(QStringLiteral("EXECUTADO"), 0);
    });
    FibDataSet* anexos = addNotas(QStringLiteral("Anexos"), QStringLiteral("ibtAnexos"),
                                  {{kIdObra, QStringLiteral("PARENT_ID")}});
    anexos->setSelectSql(MasterdataSql("FichaObras.Anexos"));
    anexos->setUpdateTableName(QStringLiteral("OBRAS_ANEXOS"));
    anexos->setKeyFields(kIdObra);
    anexos->setKeyGenerator(kIdObra, QStringLiteral("GEN_OBRAS_ANEXOS_ID"));
    anexos->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    // Read when their page is first shown (the window turns them on).
    for (const char* nome : {"Contactos", "Notas", "Anexos"}) Ligacao(QLatin1String(nome)).SetActive(false);

    // The summary follows the works; the rest is read when its page is shown.
    const QVector<TMasterDetailLink::Key> masId{{kIdObra, QStringLiteral("MAS_ID")}};
    // The display statements are linked through MAS_ID, whereas the editable satellites use
    // OBRA_ID or PARENT_ID.
    addSatellite(QStringLiteral("Info"), QStringLiteral("ibtObrasInfo"), masId, true)
        ->setSelectSql(MasterdataSql("FichaObras.Info"));
    Ligacao(QStringLiteral("Info")).SetActive(true);
    // No link is turned on in this loop; each name here is also in Paginas, and a page added to
    // only one of the two would be missed by code that goes through that list.
    for (auto [nome, objecto, sql] :
         {std::tuple{"OrcamentosCli", "ibqAnaliseOrcamentosCli", "FichaObras.OrcamentosCli"},
          std::tuple{"OrcamentosFor", "ibqAnaliseOrcamentosFor", "FichaObras.OrcamentosFor"},
          std::tuple{"Custos", "ibqAnaliseCustos", "FichaObras.Custos"},
          std::tuple{"CustosPorRubrica", "ibqAnaliseCustosPorRubrica", "FichaObras.CustosPorRubrica"},
          std::tuple{"Receitas", "ibqAnaliseReceitas", "FichaObras.Receitas"},
          std::tuple{"Controlo", "ibtArtigosControlo", "FichaObras.Controlo"},
          std::tuple{"Pessoal", "ibtObrasPessoal", "FichaObras.Pessoal"},
          std::tuple{"Equipamentos", "ibtObrasEquipamentos", "FichaObras.Equipamentos"},
          std::tuple{"Fraccoes", "ibtObrasFraccoes", "FichaObras.Fraccoes"}})
        addSatellite(QLatin1String(nome), QLatin1String(objecto), masId, true)
            ->setSelectSql(MasterdataSql(sql));
    addLista(QStringLiteral("Todos"), QStringLiteral("ibtTodasObras"), MasterdataSql("FichaObras.Todos"));
}

// A null number is answered without a query; otherwise a null result means there is no such works.
bool TFichaObras::Existe(const QVariant& id) const {
    return !isNullValue(id) && !isNullValue(PrimeiroValor(MasterdataSql("FichaObras.Existe"), kIdObra, id));
}

QString TFichaObras::NomeCliente(const QVariant& id) const {
    if (isNullValue(id)) return {};
    return PrimeiroValor(MasterdataSql("FichaObras.NomeCliente"), QStringLiteral("ID"), id).toString();
}

// A closed or empty row gives all zeros and no red flags, so the two differences in percent are
// then 0 and not 100.
TFichaObras::TResumo TFichaObras::Resumo(const DataSet& info) {
    TResumo r;
    if (!info.active() || info.isEmpty()) return r;
    const double facturado = Num(info, "TFACTURADO");
    const double recebido = Num(info, "TRECEBIDO");
    const double saldo = Num(info, "SALDO");
    // Keeps the divisor at 1 or more, so a zero, tiny or negative invoiced amount neither divides
    // by zero nor blows up the percentages.
    const double d = facturado > 1 ? facturado : 1;
    // With 200 invoiced, a balance of 50 and 120 received, the result is (1 - 50/200) * 100 = 75
    // and the received share 120/200 * 100 = 60. With nothing invoiced both stay 0.
    if (facturado != 0) r.resultadoP = (1 - saldo / d) * 100;
    if (facturado != 0 && recebido != 0) r.recebidoP = recebido / d * 100;
    // Depends on the balance and the received amount, not on the invoiced one: 80 in
    // SALDO_RECEBIDO against 200 invoiced gives 40.
    if (saldo != 0 && recebido != 0) r.saldoReceberP = Num(info, "SALDO_RECEBIDO") / d * 100;
    // The signs are opposite on purpose of meaning: a cost deviation is red above zero, a sale
    // deviation below zero, and exactly zero is red in neither.
    r.desvioCustoVermelho = Num(info, "DESVIO_CUSTO") > 0;
    r.desvioVendaVermelho = Num(info, "DESVIO_VENDA") < 0;
    // Each name is the stem of four columns: MATERIAIS gives C_MATERIAIS, C_MATERIAIS_P,
    // OC_MATERIAIS and OC_MATERIAIS_P. A misspelt stem would raise no error and just add 0.
    static const char* const categorias[] = {"MATERIAIS", "MAO_OBRA", "EQUIPAMENTOS", "SUB_EMPREITADAS",
                                             "OUTROS"};
    double c = 0, cp = 0, oc = 0, ocp = 0;
    for (const char* cat : categorias) {
        const QByteArray n(cat);
        c += Num(info, ("C_" + n).constData());
        cp += Num(info, ("C_" + n + "_P").constData());
        oc += Num(info, ("OC_" + n).constData());
        ocp += Num(info, ("OC_" + n + "_P").constData());
    }
    // What the categories leave unexplained: a balance of 50 with categories adding up to 45 gives
    // 5, and shares adding up to 90 give 10. A negative value means the categories exceed the
    // total.
    r.diferencialCustos = saldo - c;
    r.diferencialCustosP = 100 - cp;
    r.diferencialOrcado = Num(info, "TORCAMENTOS_FOR") - oc;
    r.diferencialOrcadoP = 100 - ocp;
    return r;
}

// Expects a value already in percent, as Resumo gives it: 75, not 0.75.
QString TFichaObras::Percentagem(double valor) {
    return formatWithMask(valor, QStringLiteral("#,##0.00")) + QStringLiteral(" %");
}

} // namespace kv
