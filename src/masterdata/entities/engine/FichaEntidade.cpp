/*
 * Builds and guards the record of a customer or supplier from a profile that names its table,
 * statements, link keys and optional parts. The constructor creates the main row, its satellites
 * and the import set, and hooks the rules on to their events; a rule refuses a row by throwing
 * Abort before the post. Open and AbrirExcel first read the user's right to block invoicing, which
 * the row rules check when a row is posted. The remaining methods look entities up, read the
 * ageing row and number a card.
 */
#include "masterdata/entities/engine/FichaEntidade.h"

#include "core/common/engine/Nif.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocUtils.h"
#include "masterdata/MasterdataSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FieldCatalogue.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

namespace kv {

namespace {

// Text made only of spaces counts as empty too.
bool EntidadeVazio(const QVariant& v) {
    return v.isNull() || v.toString().trimmed().isEmpty();
}

// Null counts as false, so a flag going from null to 0 is not a change.
bool Verdade(const QVariant& v) {
    return !v.isNull() && v.toInt() != 0;
}

} // namespace

// The base class is initialised before the member, so perfil.menu is read before the profile is
// moved away. From then on only m_perfil may be used.
TFichaEntidade::TFichaEntidade(TMyDM& dm, TPerfilEntidade perfil, QObject* parent)
    : TRegistoDados(dm, dm.WorkDatabase(), perfil.menu, parent), m_perfil(std::move(perfil)) {
    const QString tabela = m_perfil.tabela;
    // For CLIENTES this is GEN_CLIENTES_ID; the main row and the import set draw from the same
    // generator, so their numbers cannot collide.
    const QString gerador = QStringLiteral("GEN_") + tabela + QStringLiteral("_ID");
    // The usual discount and the withholding are percentages to the hundredth.
    FieldCatalogue::instance().set(tabela, {{"DESCONTO", {.displayFormat = QStringLiteral("#0.00")}},
                                            {"RETENCAO", {.displayFormat = QStringLiteral("#0.00")}}});
    m_ds = newDataSet(QStringLiteral("ibtPrincipal"));
    m_ds->setSelectSql(Sql("Principal"));
    m_ds->setUpdateTableName(tabela);
    m_ds->setKeyFields(QStringLiteral("ID"));
    // A new entity knows its number at once; its text key comes back from the database.
    m_ds->setKeyGenerator(QStringLiteral("ID"), gerador);
    m_ds->setNeverWrittenFields(QStringLiteral("LASTCHANGE,NOME_1ST_CHAR"));
    m_ds->setRefreshAfterPost(true);
    NavegarPorChave(tabela, QStringLiteral("ID"));

    RegrasDaLinha(*m_ds);
    // Asks about the tax number first and the identity card second; a refusal at either stops the
    // post. An entity saved without a tax number still goes on to the identity card check.
    m_ds->beforePost.add([this](DataSet& ds) {
        // An import fills the row itself and asks nothing.
        if (ds.controlsDisabled()) return;
        const bool novo = ds.state() == DataSetState::Insert;
        const QString nif = ds.value(QStringLiteral("NIF")).toString();
        if (nif.trimmed().isEmpty()) {
            if (m_perfil.perguntaSemNIF && !AskConfirm(kSemNIF)) throw Abort();
        } else {
            // A Portuguese number that cannot be right would go to invoices and the tax file;
            // asked when it is typed (or its country changes), not at every later save.
            const QString pais = ds.value(QStringLiteral("PAIS")).toString();
            // Saving an old row after changing only its address leaves this false, so a number
            // accepted once is not asked about again. Changing PAIS alone makes it true, as the
            // check depends on the country.
            const bool mudou = novo || ds.oldValue(QStringLiteral("NIF")).toString() != nif ||
                               ds.oldValue(QStringLiteral("PAIS")).toString() != pais;
            if (mudou && !ConfirmarNif(pais, nif)) throw Abort();
            // Only a new row is compared with the other entities; what FindByNIF returns fills the
            // [%1] of the question.
            if (novo) {
                const QString outro = FindByNIF(nif);
                if (!outro.isEmpty() && !AskConfirm(m_perfil.nifRepetido.arg(outro))) throw Abort();
            }
        }
        // A profile without the biRepetido message has no identity card check at all.
        if (m_perfil.biRepetido.isEmpty() || !novo) return;
        const QString bi = ds.value(QStringLiteral("BI")).toString();
        if (!bi.trimmed().isEmpty()) {
            const QString outro = FindByBI(bi);
            if (!outro.isEmpty() && !AskConfirm(m_perfil.biRepetido.arg(outro))) throw Abort();
        }
    });

    const TMasterDetailLink::Key paiPK{QStringLiteral("PK"), QStringLiteral("PARENT_PK")};
    // Adds an editable child table whose names all come from the entity's: for CLIENTES and
    // "_MORADAS", the table is CLIENTES_MORADAS and the generator GEN_CLIENTES_MORADAS_ID. The
    // local tabela is captured by reference, so the lambda must not outlive the constructor. With
    // no mestre given, none is named to addSatellite.
    auto satelite = [this, &tabela](const char* nome, const char* sql, const QString& sufixo,
                                    QVector<TMasterDetailLink::Key> chaves, DataSet* mestre = nullptr) {
        FibDataSet* ds =
            addSatellite(QString::fromLatin1(nome), QStringLiteral("ibt") + QString::fromLatin1(nome),
                         std::move(chaves), false, mestre);
        ds->setSelectSql(Sql(sql));
        ds->setUpdateTableName(tabela + sufixo);
        ds->setKeyFields(QStringLiteral("ID"));
        ds->setKeyGenerator(QStringLiteral("ID"),
                            QStringLiteral("GEN_") + tabela + sufixo + QStringLiteral("_ID"));
        ds->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
        return ds;
    };
    satelite("Contactos", "Contactos", QStringLiteral("_CONTACTOS"),
             {{QStringLiteral("PK"), m_perfil.chaveContactos}});
    FibDataSet* moradas = satelite("Moradas", "Moradas", QStringLiteral("_MORADAS"), {paiPK});
    moradas->onNewRecord.add([](DataSet& ds) { ds.setValue(QStringLiteral("PAIS"), QStringLiteral("PT")); });

    if (m_perfil.cartoes) {
        // A card carries both the text key and the number of its customer, so both are filled from
        // the main row.
        FibDataSet* cartoes = satelite("Cartoes", "Cartoes", QStringLiteral("_CARTOES"),
                                       {{QStringLiteral("PK"), QStringLiteral("CLIENTE_PK")},
                                        {QStringLiteral("ID"), QStringLiteral("CLIENTE_ID")}});
        cartoes->setNeverWrittenFields(
            QStringLiteral("LASTCHANGE,PONTOS_DEDUZIDOS,PONTOS_REGISTADOS,PONTOS_DISPONIVEIS"));
        // The points are the view's: read back with the stored card.
        cartoes->setRefreshAfterPost(true);
        // A new card starts without an expiry date, registered now and with no initial points.
        cartoes->onNewRecord.add([](DataSet& ds) {
            ds.setValue(QStringLiteral("DATA_REGISTO"), QDateTime::currentDateTime());
            ds.setValue(QStringLiteral("SEM_VALIDADE"), 1);
            ds.setValue(QStringLiteral("PONTOS_INICIAIS"), 0);
        });
        // The expiry date is cleared whenever SEM_VALIDADE is set, so the two cannot contradict
        // each other in a stored row.
        cartoes->beforePost.add([](DataSet& ds) {
            if (Verdade(ds.value(QStringLiteral("SEM_VALIDADE"))))
                ds.setValue(QStringLiteral("DATA_VALIDADE"), QVariant());
            // A card is its number: without one there is nothing to store, and nothing to say.
            if (EntidadeVazio(ds.value(QStringLiteral("NUMERO_CARTAO")))) throw Abort();
        });
        // The names hang from the card, not from the customer: cartoes is the master, and the card
        // number is part of the link.
        FibDataSet* nomes = satelite("CartoesNomes", "CartoesNomes", QStringLiteral("_CARTOES_NOMES"),
                                     {{QStringLiteral("CLIENTE_PK"), QStringLiteral("CLIENTE_PK")},
                                      {QStringLiteral("NUMERO_CARTAO"), QStringLiteral("NUMERO_CARTAO")}},
                                     cartoes);
        // Whether the card has names already is noted before the insert, while the new row is not
        // yet among them. The first name is then proposed from the customer's NOME; later ones
        // start blank.
        nomes->beforeInsert.add([this](DataSet& ds) { m_primeiroNome = ds.isEmpty(); });
        nomes->onNewRecord.add([this](DataSet& ds) {
            if (m_primeiroNome)
                ds.setValue(QStringLiteral("NOME_CARTAO"), m_ds->value(QStringLiteral("NOME")));
        });
    }

    FibDataSet* descontos = satelite("Descontos", "Descontos", QStringLiteral("_DESCONTOS"),
                                     {{QStringLiteral("PK"), m_perfil.chaveDescontos}});
    // A customer's discount of an article names only the article.
    if (m_perfil.descontoSoArtigo)
        descontos->beforePost.add([](DataSet& ds) {
            // Without an article the family, sub-family and brand stay as entered; with one, all
            // three are cleared before the row is stored.
            if (EntidadeVazio(ds.value(QStringLiteral("ARTIGO_ID")))) return;
            for (const char* c : {"FAMILIA_ID", "SUB_FAMILIA_ID", "MARCA_PK"})
                ds.setValue(QString::fromLatin1(c), QVariant());
        });

    for (auto [nome, sufixo] : {std::pair{"Notas", "_NOTAS"}, std::pair{"Anexos", "_ANEXOS"}}) {
        FibDataSet* n =
            addNotas(QString::fromLatin1(nome), QStringLiteral("ibt") + QString::fromLatin1(nome), {paiPK});
        n->setSelectSql(Sql(nome));
        n->setUpdateTableName(tabela + QString::fromLatin1(sufixo));
        n->setKeyFields(QStringLiteral("ID"));
        n->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_") + tabela +
                                                     QString::fromLatin1(sufixo) + QStringLiteral("_ID"));
        n->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    }
    addLista(QStringLiteral("Todos"), QStringLiteral("ibtTodos"), Sql("Todos"));

    const TMasterDetailLink::Key porEntidade{QStringLiteral("ID"), QStringLiteral("ENTIDADE_ID")};
    // The first name is the satellite's, the second the statement's: VendasDocumento becomes
    // ibqVendasDocumento and runs FactDoc. All six are linked by the entity's number, not its text
    // key.
    for (auto [nome, sql] : {std::pair{"Receitas", "Receitas"}, std::pair{"VendasDocumento", "FactDoc"},
                             std::pair{"VendasArtigo", "FactStk"}, std::pair{"Orcamentos", "Orcamentos"},
                             std::pair{"EncomendasDocumento", "EncDoc"}, std::pair{"EncomendasArtigo", "EncStk"}})
        addSatellite(QString::fromLatin1(nome), QStringLiteral("ibq") + QString::fromLatin1(nome),
                     {porEntidade}, true)
            ->setSelectSql(Sql(sql));
    // The ledger is the company's stored query; it takes the entity as ID.
    addSatellite(QStringLiteral("ContaCorrente"), QStringLiteral("ibqAnaliseCC"),
                 {{QStringLiteral("ID"), QStringLiteral("ID")}}, true);
    if (m_perfil.pessoal)
        addSatellite(QStringLiteral("Pessoal"), QStringLiteral("ibtPessoal"),
                     {{QStringLiteral("ID"), QStringLiteral("PATRONO_ID")}}, true)
            ->setSelectSql(Sql("Pessoal"));

    // A second data set on the same table, so an import does not move the record on screen. It
    // takes the row rules below, but the tax number and identity card questions are hooked to m_ds
    // only.
    m_excel = newDataSet(QStringLiteral("ibtExcel"));
    m_excel->setSelectSql(Sql("Excel"));
    m_excel->setUpdateTableName(tabela);
    m_excel->setKeyFields(QStringLiteral("ID"));
    m_excel->setKeyGenerator(QStringLiteral("ID"), gerador);
    m_excel->setNeverWrittenFields(QStringLiteral("LASTCHANGE,NOME_1ST_CHAR,PASTA_REDE"));
    RegrasDaLinha(*m_excel);
}

TFichaEntidade::~TFichaEntidade() = default;

// Joins the profile's prefix and the name: "FichaClientes" and "Moradas" give
// "FichaClientes.Moradas". Each profile therefore needs its own statement under every name used
// here.
QString TFichaEntidade::Sql(const char* name) const {
    return MasterdataStatements()(m_perfil.instrucoes + QLatin1Char('.') + QString::fromLatin1(name));
}

// Puts the defaults of a new row and, where the profile asks for it, the blocking rule on a data
// set. The rule reads m_podeBloquear at the time of the post, so LerDireitos must have run by
// then.
void TFichaEntidade::RegrasDaLinha(FibDataSet& linha) {
    linha.onNewRecord.add([this](DataSet& ds) {
        ds.setValue(QStringLiteral("FILIAL"), m_dm.Filial());
        for (const char* c : {"COND_PAG_ID", "FORMA_PAG_ID"})
            ds.setValue(QString::fromLatin1(c), m_dm.GetTabGeralField(QString::fromLatin1(c)));
        const QVariant moeda = m_dm.GetTabGeralField(QStringLiteral("MOEDA_ID"));
        // The currency is stored as text; null is kept apart, as toString would turn it into an
        // empty string.
        ds.setValue(QStringLiteral("MOEDA_ID"), moeda.isNull() ? QVariant() : QVariant(moeda.toString()));
        ds.setValue(QStringLiteral("PAIS"), QStringLiteral("PT"));
    });
    if (!m_perfil.bloqueio) return;
    // Blocking invoicing is the right of a few, whatever path the change came by.
    linha.beforePost.add([this](DataSet& ds) {
        // A new row counts as not blocked before, so creating one already blocked needs the right
        // too. Both 0 to 1 and 1 to 0 are changes; a blocked row edited elsewhere passes without
        // the right.
        const bool antes =
            ds.state() == DataSetState::Insert ? false : Verdade(ds.oldValue(QStringLiteral("CC_BLOQUEADA")));
        if (Verdade(ds.value(QStringLiteral("CC_BLOQUEADA"))) != antes && !m_podeBloquear) {
            ReportWarning(kBloqueioNaoAutorizado);
            throw Abort();
        }
    });
}

// Gives zeros when there is no current row or it is still being inserted. The reader is made at
// the first call that needs it and kept for the next ones.
TResumoFinanceiro TFichaEntidade::ResumoFinanceiro() {
    if (!m_ds->active() || m_ds->isEmpty() || m_ds->state() == DataSetState::Insert) return {};
    if (!m_resumo) m_resumo = std::make_unique<TLeitorResumoFinanceiro>(m_db, Sql("Quadro"));
    return m_resumo->Ler(m_ds->value(QStringLiteral("ID")));
}

// Reads the rights itself, as an import may be opened without Open having run. The null ID names
// no stored entity, so the set is there to take new rows.
FibDataSet& TFichaEntidade::AbrirExcel() {
    LerDireitos();
    m_excel->close();
    generateStatements(*m_excel);
    m_excel->setParam(QStringLiteral("ID"), QVariant());
    m_excel->open();
    return *m_excel;
}

// The ledger gets its select here, not in the constructor, and before the base class opens the
// record.
void TFichaEntidade::Open() {
    LerDireitos();
    ContaCorrente().setSelectSql(m_dm.GetQuery(m_perfil.consultaCC));
    TRegistoDados::Open();
}

void TFichaEntidade::LerDireitos() {
    m_podeBloquear = Verdade(m_dm.GetUserField(m_dm.UserID, QStringLiteral("CLI_BCC")));
}

// Empty text means that no entity was found; the post rule relies on this to skip its question.
QString TFichaEntidade::FindByNIF(const QString& nif) const {
    return PrimeiroValor(Sql("PorNIF"), QStringLiteral("N"), nif, 1).toString();
}

QString TFichaEntidade::FindByBI(const QString& bi) const {
    return PrimeiroValor(Sql("PorBI"), QStringLiteral("N"), bi, 1).toString();
}

QVariant TFichaEntidade::IdDoPK(const QString& pk) const {
    return PrimeiroValor(Sql("PorPK"), QStringLiteral("PK"), pk);
}

// Gives empty text for null without running the statement.
QString TFichaEntidade::NomeDe(const QVariant& id) const {
    if (id.isNull()) return {};
    return PrimeiroValor(Sql("Nome"), QStringLiteral("ID"), id).toString();
}

// Fills in a number only on a card being edited that has none, and returns true only when it did.
// A reason is shown even if a number came with it. The row is not posted here, so the number is
// stored only when the card is.
bool TFichaEntidade::GerarNumeroCartao() {
    if (!m_perfil.cartoes) return false;
    FibDataSet& c = Cartoes();
    if (!c.isEditing() || !EntidadeVazio(c.value(QStringLiteral("NUMERO_CARTAO")))) return false;
    QString razao;
    const QString numero = GerarCodigoBarrasCartao(m_db, m_dm.Filial(), &razao);
    if (!razao.isEmpty()) ReportWarning(razao);
    if (numero.isEmpty()) return false;
    c.setValue(QStringLiteral("NUMERO_CARTAO"), numero);
    return true;
}

} // namespace kv
