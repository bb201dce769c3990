#include "masterdata/entities/engine/FichaClientes.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocUtils.h"
#include "masterdata/MasterdataSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

namespace kv {

namespace {

bool Vazio(const QVariant& v) {
    return v.isNull() || v.toString().trimmed().isEmpty();
}

bool Verdade(const QVariant& v) {
    return !v.isNull() && v.toInt() != 0;
}

// The first column of the first row of a named statement with one parameter.
QVariant Valor(db::Database& db, const char* statement, const QString& param, const QVariant& value,
               int column = 0) {
    db::Transaction tr(db, db::TransactionOptions::reading());
    db::Query q(tr, MasterdataSql(statement));
    q.setParam(param, value);
    q.execute();
    QVariant out;
    if (q.next()) out = q.value(column);
    tr.commit();
    return out;
}

} // namespace

TFichaClientes::TFichaClientes(TMyDM& dm, QObject* parent)
    : TRegistoDados(dm, dm.WorkDatabase(), kMenu, parent) {
    m_ds = newDataSet(QStringLiteral("ibtPrincipal"));
    m_ds->setSelectSql(MasterdataSql("FichaClientes.Principal"));
    m_ds->setUpdateTableName(QStringLiteral("CLIENTES"));
    m_ds->setKeyFields(QStringLiteral("ID"));
    // A new customer knows its number at once; its text key comes back from the database.
    m_ds->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_CLIENTES_ID"));
    m_ds->setNeverWrittenFields(QStringLiteral("LASTCHANGE,NOME_1ST_CHAR"));
    m_ds->setRefreshAfterPost(true);
    NavegarPorChave(QStringLiteral("CLIENTES"), QStringLiteral("ID"));

    RegrasDaLinha(*m_ds);
    m_ds->beforePost.add([this](DataSet& ds) {
        // An import fills the row itself and asks nothing.
        if (ds.controlsDisabled()) return;
        const bool novo = ds.state() == DataSetState::Insert;
        const QString nif = ds.value(QStringLiteral("NIF")).toString();
        if (nif.trimmed().isEmpty()) {
            if (!AskConfirm(kSemNIF)) throw Abort();
        } else if (novo) {
            const QString outro = FindClienteByNIF(nif);
            if (!outro.isEmpty() && !AskConfirm(kNIFRepetido.arg(outro))) throw Abort();
        }
        const QString bi = ds.value(QStringLiteral("BI")).toString();
        if (novo && !bi.trimmed().isEmpty()) {
            const QString outro = FindClienteByBI(bi);
            if (!outro.isEmpty() && !AskConfirm(kBIRepetido.arg(outro))) throw Abort();
        }
    });

    const TMasterDetailLink::Key porPK{QStringLiteral("PK"), QStringLiteral("CLIENTE_PK")};
    const TMasterDetailLink::Key paiPK{QStringLiteral("PK"), QStringLiteral("PARENT_PK")};
    auto satelite = [this](const char* nome, const char* objecto, const char* sql, const char* tabela,
                           QVector<TMasterDetailLink::Key> chaves, DataSet* mestre = nullptr) {
        FibDataSet* ds = addSatellite(QString::fromLatin1(nome), QString::fromLatin1(objecto),
                                      std::move(chaves), false, mestre);
        ds->setSelectSql(MasterdataSql(sql));
        ds->setUpdateTableName(QString::fromLatin1(tabela));
        ds->setKeyFields(QStringLiteral("ID"));
        ds->setKeyGenerator(QStringLiteral("ID"),
                            QStringLiteral("GEN_") + QString::fromLatin1(tabela) + QStringLiteral("_ID"));
        ds->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
        return ds;
    };
    satelite("Contactos", "ibtCliContactos", "FichaClientes.Contactos", "CLIENTES_CONTACTOS", {porPK});
    FibDataSet* moradas =
        satelite("Moradas", "ibtCliMoradas", "FichaClientes.Moradas", "CLIENTES_MORADAS", {paiPK});
    moradas->onNewRecord.add([](DataSet& ds) { ds.setValue(QStringLiteral("PAIS"), QStringLiteral("PT")); });

    FibDataSet* cartoes =
        satelite("Cartoes", "ibtClientesCartoes", "FichaClientes.Cartoes", "CLIENTES_CARTOES",
                 {porPK, {QStringLiteral("ID"), QStringLiteral("CLIENTE_ID")}});
    cartoes->setNeverWrittenFields(
        QStringLiteral("LASTCHANGE,PONTOS_DEDUZIDOS,PONTOS_REGISTADOS,PONTOS_DISPONIVEIS"));
    // The points are the view's: read back with the stored card.
    cartoes->setRefreshAfterPost(true);
    cartoes->onNewRecord.add([](DataSet& ds) {
        ds.setValue(QStringLiteral("DATA_REGISTO"), QDateTime::currentDateTime());
        ds.setValue(QStringLiteral("SEM_VALIDADE"), 1);
        ds.setValue(QStringLiteral("PONTOS_INICIAIS"), 0);
    });
    cartoes->beforePost.add([](DataSet& ds) {
        if (Verdade(ds.value(QStringLiteral("SEM_VALIDADE"))))
            ds.setValue(QStringLiteral("DATA_VALIDADE"), QVariant());
        // A card is its number: without one there is nothing to store, and nothing to say.
        if (Vazio(ds.value(QStringLiteral("NUMERO_CARTAO")))) throw Abort();
    });
    FibDataSet* nomes = satelite("CartoesNomes", "ibtClientesCartoesNomes", "FichaClientes.CartoesNomes",
                                 "CLIENTES_CARTOES_NOMES",
                                 {{QStringLiteral("CLIENTE_PK"), QStringLiteral("CLIENTE_PK")},
                                  {QStringLiteral("NUMERO_CARTAO"), QStringLiteral("NUMERO_CARTAO")}},
                                 cartoes);
    nomes->beforeInsert.add([this](DataSet& ds) { m_primeiroNome = ds.isEmpty(); });
    nomes->onNewRecord.add([this](DataSet& ds) {
        if (m_primeiroNome) ds.setValue(QStringLiteral("NOME_CARTAO"), m_ds->value(QStringLiteral("NOME")));
    });

    FibDataSet* descontos =
        satelite("Descontos", "ibtCliDescontos", "FichaClientes.Descontos", "CLIENTES_DESCONTOS", {porPK});
    // An article's discount names only the article.
    descontos->beforePost.add([](DataSet& ds) {
        if (Vazio(ds.value(QStringLiteral("ARTIGO_ID")))) return;
        for (const char* c : {"FAMILIA_ID", "SUB_FAMILIA_ID", "MARCA_PK"})
            ds.setValue(QString::fromLatin1(c), QVariant());
    });

    for (auto [nome, objecto, sql, tabela] :
         {std::tuple{"Notas", "ibtClientesNotas", "FichaClientes.Notas", "CLIENTES_NOTAS"},
          std::tuple{"Anexos", "ibtAnexos", "FichaClientes.Anexos", "CLIENTES_ANEXOS"}}) {
        FibDataSet* n = addNotas(QString::fromLatin1(nome), QString::fromLatin1(objecto), {paiPK});
        n->setSelectSql(MasterdataSql(sql));
        n->setUpdateTableName(QString::fromLatin1(tabela));
        n->setKeyFields(QStringLiteral("ID"));
        n->setKeyGenerator(QStringLiteral("ID"),
                           QStringLiteral("GEN_") + QString::fromLatin1(tabela) + QStringLiteral("_ID"));
        n->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    }
    addLista(QStringLiteral("Todos"), QStringLiteral("ibtTodos"), MasterdataSql("FichaClientes.Todos"));

    const TMasterDetailLink::Key porEntidade{QStringLiteral("ID"), QStringLiteral("ENTIDADE_ID")};
    for (auto [nome, objecto, sql] :
         {std::tuple{"Receitas", "ibqAnaliseReceitas", "FichaClientes.Receitas"},
          std::tuple{"VendasDocumento", "ibqAnaliseFactDoc", "FichaClientes.FactDoc"},
          std::tuple{"VendasArtigo", "ibqAnaliseFactStk", "FichaClientes.FactStk"}})
        addSatellite(QString::fromLatin1(nome), QString::fromLatin1(objecto), {porEntidade}, true)
            ->setSelectSql(MasterdataSql(sql));
    // The ledger is the company's stored query; it takes the customer as ID.
    addSatellite(QStringLiteral("ContaCorrente"), QStringLiteral("ibqAnaliseCC"),
                 {{QStringLiteral("ID"), QStringLiteral("ID")}}, true);

    m_excel = newDataSet(QStringLiteral("ibtClientesExcel"));
    m_excel->setSelectSql(MasterdataSql("FichaClientes.Excel"));
    m_excel->setUpdateTableName(QStringLiteral("CLIENTES"));
    m_excel->setKeyFields(QStringLiteral("ID"));
    m_excel->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_CLIENTES_ID"));
    m_excel->setNeverWrittenFields(QStringLiteral("LASTCHANGE,NOME_1ST_CHAR,PASTA_REDE"));
    RegrasDaLinha(*m_excel);
}

void TFichaClientes::RegrasDaLinha(FibDataSet& linha) {
    linha.onNewRecord.add([this](DataSet& ds) {
        ds.setValue(QStringLiteral("FILIAL"), m_dm.Filial());
        for (const char* c : {"COND_PAG_ID", "FORMA_PAG_ID"})
            ds.setValue(QString::fromLatin1(c), m_dm.GetTabGeralField(QString::fromLatin1(c)));
        const QVariant moeda = m_dm.GetTabGeralField(QStringLiteral("MOEDA_ID"));
        ds.setValue(QStringLiteral("MOEDA_ID"), moeda.isNull() ? QVariant() : QVariant(moeda.toString()));
        ds.setValue(QStringLiteral("PAIS"), QStringLiteral("PT"));
    });
    // Blocking invoicing is the right of a few, whatever path the change came by.
    linha.beforePost.add([this](DataSet& ds) {
        const bool antes =
            ds.state() == DataSetState::Insert ? false : Verdade(ds.oldValue(QStringLiteral("CC_BLOQUEADA")));
        if (Verdade(ds.value(QStringLiteral("CC_BLOQUEADA"))) != antes && !m_podeBloquear) {
            ReportWarning(kBloqueioNaoAutorizado);
            throw Abort();
        }
    });
}

TResumoFinanceiro TFichaClientes::ResumoFinanceiro() {
    if (!m_ds->active() || m_ds->isEmpty() || m_ds->state() == DataSetState::Insert) return {};
    if (!m_resumo)
        m_resumo = std::make_unique<TLeitorResumoFinanceiro>(m_db, MasterdataSql("FichaClientes.Quadro"));
    return m_resumo->Ler(m_ds->value(QStringLiteral("ID")));
}

FibDataSet& TFichaClientes::AbrirExcel() {
    LerDireitos();
    m_excel->close();
    generateStatements(*m_excel);
    m_excel->setParam(QStringLiteral("ID"), QVariant());
    m_excel->open();
    return *m_excel;
}

TFichaClientes::~TFichaClientes() = default;

void TFichaClientes::Open() {
    LerDireitos();
    ContaCorrente().setSelectSql(m_dm.GetQuery(QStringLiteral("CCORRENTES_CLI")));
    TRegistoDados::Open();
}

void TFichaClientes::LerDireitos() {
    m_podeBloquear = Verdade(m_dm.GetUserField(m_dm.UserID, QStringLiteral("CLI_BCC")));
}

QString TFichaClientes::FindClienteByNIF(const QString& nif) const {
    return Valor(m_db, "FichaClientes.PorNIF", QStringLiteral("N"), nif, 1).toString();
}

QString TFichaClientes::FindClienteByBI(const QString& bi) const {
    return Valor(m_db, "FichaClientes.PorBI", QStringLiteral("N"), bi, 1).toString();
}

QVariant TFichaClientes::IdDoPK(const QString& pk) const {
    return Valor(m_db, "FichaClientes.PorPK", QStringLiteral("PK"), pk);
}

QString TFichaClientes::NomeDoCliente(const QVariant& id) const {
    if (id.isNull()) return {};
    return Valor(m_db, "FichaClientes.Nome", QStringLiteral("ID"), id).toString();
}

bool TFichaClientes::GerarNumeroCartao() {
    FibDataSet& c = Cartoes();
    if (!c.isEditing() || !Vazio(c.value(QStringLiteral("NUMERO_CARTAO")))) return false;
    QString razao;
    const QString numero = GerarCodigoBarrasCartao(m_db, m_dm.Filial(), &razao);
    if (!razao.isEmpty()) ReportWarning(razao);
    if (numero.isEmpty()) return false;
    c.setValue(QStringLiteral("NUMERO_CARTAO"), numero);
    return true;
}

} // namespace kv
