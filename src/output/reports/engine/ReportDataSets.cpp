/*
 * Supplies report templates with the datasets of a document, found by name. The constructor
 * registers them closed; Open picks the family of a report kind, sets the document key on the
 * header and details, and opens these with their lookups, while grids and attachments are keyed
 * and left closed. AbrirNomeados then opens what a template asks for, and FiltrarGrelhasDoc and
 * FiltrarGrelhasEnc point a size grid at the current line. m_chaveadas and m_aPedido carry the
 * state between these calls; fecharReferencias clears both, so keys are recorded after the
 * references are opened.
 */
#include "output/reports/engine/ReportDataSets.h"

#include "core/analysis/engine/AnaliseMembros.h"
#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/MasterDetail.h"
#include "core/session/engine/MainModule.h"
#include "output/OutputSql.h"
#include "platform/data/FibDataSet.h"

namespace kv {

// Several categories share a report kind: 0, 3 and 5 give 11, and 6 and 7 give 15. A category not
// listed, such as 10, gives 0, which ReportFamily answers with null and Open with false.
int ReportKindOf(int categoria) {
    switch (categoria) {
    case 0:
    case 3:
    case 5:
        return 11;
    case 2:
        return 12;
    case 1:
        return 13;
    case 4:
        return 14;
    case 6:
    case 7:
        return 15;
    case 8:
        return 16;
    case 9:
        return 17;
    case 11:
        return 20;
    default:
        return 0;
    }
}

namespace {

// The names by which templates ask for the datasets. Lookup goes through their upper case, so a
// template may write them in any case, but two names must not differ by case alone.
const QString kDocumentos = QStringLiteral("DBDocumentos");
const QString kLinhas = QStringLiteral("DBDocumentosLinhas");
const QString kIvas = QStringLiteral("DBDocumentosIvas");
const QString kGrelhas = QStringLiteral("DBDocumentosGrelhas");
const QString kGrelhasHor = QStringLiteral("DBDocumentosGrelhasHor");
const QString kGrelhasVer = QStringLiteral("DBDocumentosGrelhasVer");
const QString kAnexos = QStringLiteral("DBDocumentosAnexos");
const QString kTipoDoc = QStringLiteral("DBTab_TipoDoc");
const QString kTabGeral = QStringLiteral("DBTab_Geral");
const QString kTabIvas = QStringLiteral("DBTab_IVAS");
const QString kClientes = QStringLiteral("DBClientes");
const QString kFornecedores = QStringLiteral("DBFornecedores");
const QString kLiqCli = QStringLiteral("DBLiquidacoesCli");
const QString kLiqCliDetalhe = QStringLiteral("DBLiquidacoesCliDetalhe");
const QString kLiqCliMetodos = QStringLiteral("DBLiquidacoesCliMetodos");
const QString kLiqFor = QStringLiteral("DBLiquidacoesFor");
const QString kLiqForDetalhe = QStringLiteral("DBLiquidacoesForDetalhe");
const QString kLiqForMetodos = QStringLiteral("DBLiquidacoesForMetodos");
const QString kOrcamentos = QStringLiteral("DBOrcamentos");
const QString kOrcLinhas = QStringLiteral("DBOrcamentosLinhas");
const QString kOrcIvas = QStringLiteral("DBOrcamentosIvas");
const QString kOrcAnexos = QStringLiteral("DBOrcamentosAnexos");
const QString kEncomendas = QStringLiteral("DBEncomendas");
const QString kEncLinhas = QStringLiteral("DBEncomendasLinhas");
const QString kEncIvas = QStringLiteral("DBEncomendasIvas");
const QString kEncGrelhas = QStringLiteral("DBEncomendasGrelhas");
const QString kEncGrelhasHor = QStringLiteral("DBEncomendasGrelhasHor");
const QString kEncGrelhasVer = QStringLiteral("DBEncomendasGrelhasVer");
const QString kEncAnexos = QStringLiteral("DBEncomendasAnexos");
const QString kDocStocks = QStringLiteral("DBDocStocks");
const QString kDocStocksLinhas = QStringLiteral("DBDocStocksLinhas");
const QString kDocStocksGrelhas = QStringLiteral("DBDocStocksGrelhas");
const QString kDocStocksGrelhasHor = QStringLiteral("DBDocStocksGrelhasHor");
const QString kDocStocksGrelhasVer = QStringLiteral("DBDocStocksGrelhasVer");
const QString kDocStocksAnexos = QStringLiteral("DBDocStocksAnexos");
const QString kMedicoes = QStringLiteral("DBMedicoes");
const QString kMedicoesLinhas = QStringLiteral("DBMedicoesLinhas");
const QString kInventarios = QStringLiteral("DBInventarios");
const QString kInvLinhas = QStringLiteral("DBInventariosLinhas");
const QString kInvGrelhas = QStringLiteral("DBInventariosGrelhas");
const QString kInvGrelhasHor = QStringLiteral("DBInventariosGrelhasHor");
const QString kInvGrelhasVer = QStringLiteral("DBInventariosGrelhasVer");
const QString kProducoes = QStringLiteral("DBProducoes");
const QString kProdLinhas = QStringLiteral("DBProducoesLinhas");
const QString kProdTempos = QStringLiteral("DBProducoesTempos");
const QString kProdGrelhas = QStringLiteral("DBProducoesGrelhas");
const QString kProdGrelhasHor = QStringLiteral("DBProducoesGrelhasHor");
const QString kProdGrelhasVer = QStringLiteral("DBProducoesGrelhasVer");
const QString kCondPag = QStringLiteral("DBTab_CondicoesPagamento");
const QString kArtigos = QStringLiteral("DBArtigos");
const QString kArtigosGrelhas = QStringLiteral("DBArtigosGrelhas");
const QString kObras = QStringLiteral("DBObras");
const QString kPessoal = QStringLiteral("DBPessoal");
const QString kCCFor = QStringLiteral("DBContasCorrentesFor");
const QString kDocVale = QStringLiteral("DBDocVale");
// What every family's templates may read besides their document.
const QStringList kReferencias{kCondPag, kArtigos, kArtigosGrelhas, kObras, kPessoal, kCCFor, kDocVale};

// The families this company has the tables of; the others come with their documents.
const TReportFamily kDocumento{11,
                               kDocumentos,
                               {kLinhas, kIvas},
                               kGrelhas,
                               false,
                               {kDocumentos, kLinhas, kIvas, kGrelhas, kGrelhasHor, kGrelhasVer, kAnexos,
                                kTabIvas, kTipoDoc, kClientes, kFornecedores, kTabGeral},
                               {},
                               {kGrelhasHor, kGrelhasVer}};

// Receipts and payments: the side's header, items and methods (the type's DESTINO says
// which); the other side's stay closed.
const TReportFamily kLiquidacao{12,
                                kLiqCli,
                                {kLiqCliDetalhe, kLiqCliMetodos},
                                {},
                                false,
                                {kLiqCli, kLiqCliDetalhe, kLiqCliMetodos, kLiqFor, kLiqForDetalhe,
                                 kLiqForMetodos, kTipoDoc, kClientes, kFornecedores, kTabGeral}};

// Budgets: the version's header, lines and VAT rows; the attachments are the budget's.
const TReportFamily kOrcamento{
    13,
    kOrcamentos,
    {kOrcLinhas, kOrcIvas},
    {},
    true,
    {kOrcamentos, kOrcLinhas, kOrcIvas, kOrcAnexos, kTabIvas, kTipoDoc, kClientes, kFornecedores, kTabGeral},
    {kOrcAnexos}};

// Orders: the header, the lines with what is satisfied and pending of each, the VAT rows
// and the size/colour rows and attachments (key set, opened by the templates that read
// them; a line's grid by FILTER_ENC_GRELHAS).
const TReportFamily kEncomenda{14,
                               kEncomendas,
                               {kEncLinhas, kEncIvas},
                               kEncGrelhas,
                               false,
                               {kEncomendas, kEncLinhas, kEncIvas, kEncGrelhas, kEncGrelhasHor, kEncGrelhasVer,
                                kEncAnexos, kTabIvas, kTipoDoc, kClientes, kFornecedores, kTabGeral},
                               {kEncAnexos},
                               {kEncGrelhasHor, kEncGrelhasVer}};

// Stock-movement documents: the header with the names of its warehouse and works, the
// lines with their warehouse's; the entity by the header's side; the size/colour rows and
// attachments keyed.
const TReportFamily kDocStock{15,
                              kDocStocks,
                              {kDocStocksLinhas},
                              kDocStocksGrelhas,
                              false,
                              {kDocStocks, kDocStocksLinhas, kDocStocksGrelhas, kDocStocksGrelhasHor,
                               kDocStocksGrelhasVer, kDocStocksAnexos, kTipoDoc, kClientes, kFornecedores,
                               kTabGeral},
                              {kDocStocksAnexos},
                              {kDocStocksGrelhasHor, kDocStocksGrelhasVer}};

// Measurement reports: the header with the names of its works and responsible, the lines
// with what was measured before and after the report; the entity by the header's side.
const TReportFamily kMedicao{
    16, kMedicoes, {kMedicoesLinhas},
    {}, false,     {kMedicoes, kMedicoesLinhas, kTipoDoc, kClientes, kFornecedores, kTabGeral}};

// Inventories: the header with its warehouse's name, the lines with their stock, count
// and difference, and the size/colour rows; no entity.
const TReportFamily kInventario{20,
                                kInventarios,
                                {kInvLinhas},
                                kInvGrelhas,
                                false,
                                {kInventarios, kInvLinhas, kInvGrelhas, kInvGrelhasHor, kInvGrelhasVer, kTipoDoc,
                                 kTabGeral},
                                {},
                                {kInvGrelhasHor, kInvGrelhasVer}};

// Productions: the header with the names of its product, warehouse, client and
// technician, the components with their warehouse's, and the labour rows with the names
// of their technician and task; the client is the header's, no entity list; the
// size/colour rows keyed.
const TReportFamily kProducao{17,
                              kProducoes,
                              {kProdLinhas, kProdTempos},
                              kProdGrelhas,
                              false,
                              {kProducoes, kProdLinhas, kProdTempos, kProdGrelhas, kProdGrelhasHor,
                               kProdGrelhasVer, kTipoDoc, kTabGeral},
                              {},
                              {kProdGrelhasHor, kProdGrelhasVer}};

// Sets the four parts that name a document. The callers do this while the dataset is closed, then
// open it or leave it keyed for AbrirNomeados.
void SetKey(FibDataSet& ds, const TDocKey& key) {
    ds.setParam(QStringLiteral("TIPO_DOC"), key.TipoDoc);
    ds.setParam(QStringLiteral("SERIE"), key.Serie);
    ds.setParam(QStringLiteral("ANO"), key.Ano);
    ds.setParam(QStringLiteral("NUMERO"), key.Numero);
}

// For a family with comVersao set, which is the budgets' alone: the version joins the other four
// parts, so that the rows of one version are read.
void SetKeyVersao(FibDataSet& ds, const TDocKey& key) {
    SetKey(ds, key);
    ds.setParam(QStringLiteral("VERSAO"), key.Versao);
}

} // namespace

// The families are constants that last for the whole run, so the pointer can be kept. Null means
// that the kind has no family, which AbrirVazios tests before it opens the references.
const TReportFamily* ReportFamily(int kind) {
    switch (kind) {
    case 11:
        return &kDocumento;
    case 12:
        return &kLiquidacao;
    case 13:
        return &kOrcamento;
    case 14:
        return &kEncomenda;
    case 15:
        return &kDocStock;
    case 16:
        return &kMedicao;
    case 17:
        return &kProducao;
    case 20:
        return &kInventario;
    default:
        return nullptr;
    }
}

// Registers the fixed datasets without opening them. Each name must be new, since add would
// replace an earlier entry in m_sets. The datasets of the analysis members are left to
// acrescentarListas, which adds them when they are first needed.
TReportDataSets::TReportDataSets(TMyDM& dm, QObject* parent) : QObject(parent), m_dm(dm) {
    add(kDocumentos, "Relatorios.Documentos");
    add(kLinhas, "Relatorios.DocumentosLinhas");
    add(kIvas, "Relatorios.DocumentosIvas");
    add(kGrelhas, "Relatorios.DocumentosGrelhas");
    addGrelhas(kGrelhasHor, "Relatorios.DocumentosGrelhasHor", kGrelhasVer, "Relatorios.DocumentosGrelhasVer");
    add(kAnexos, "Relatorios.DocumentosAnexos");
    add(kTipoDoc, "Relatorios.TipoDoc");
    add(kTabGeral, "Relatorios.TabGeral");
    add(kTabIvas, "Relatorios.Ivas");
    add(kClientes, "Relatorios.Clientes");
    add(kFornecedores, "Relatorios.Fornecedores");
    // Both sides share the same three statements, and the TN macro puts in the table:
    // "Relatorios.Liquidacoes" reads LIQUIDACOES_CLI under one name and LIQUIDACOES_FOR under the
    // other. A column named in a statement therefore has to exist in the tables of both sides.
    const auto liquidacao = [this](const QString& nome, const char* sql, const char* tabela) {
        add(nome, sql)->setMacro(QStringLiteral("TN"), QString::fromLatin1(tabela));
    };
    liquidacao(kLiqCli, "Relatorios.Liquidacoes", "LIQUIDACOES_CLI");
    liquidacao(kLiqCliDetalhe, "Relatorios.LiquidacoesDetalhe", "LIQUIDACOES_CLI_DETALHE");
    liquidacao(kLiqCliMetodos, "Relatorios.LiquidacoesMetodos", "LIQUIDACOES_CLI_METODOS");
    liquidacao(kLiqFor, "Relatorios.Liquidacoes", "LIQUIDACOES_FOR");
    liquidacao(kLiqForDetalhe, "Relatorios.LiquidacoesDetalhe", "LIQUIDACOES_FOR_DETALHE");
    liquidacao(kLiqForMetodos, "Relatorios.LiquidacoesMetodos", "LIQUIDACOES_FOR_METODOS");
    add(kOrcamentos, "Relatorios.Orcamentos");
    add(kOrcLinhas, "Relatorios.OrcamentosLinhas");
    add(kOrcIvas, "Relatorios.OrcamentosIvas");
    add(kOrcAnexos, "Relatorios.OrcamentosAnexos");
    add(kEncomendas, "Relatorios.Encomendas");
    add(kEncLinhas, "Relatorios.EncomendasLinhas");
    add(kEncIvas, "Relatorios.EncomendasIvas");
    add(kEncGrelhas, "Relatorios.EncomendasGrelhas");
    addGrelhas(kEncGrelhasHor, "Relatorios.EncomendasGrelhasHor", kEncGrelhasVer,
               "Relatorios.EncomendasGrelhasVer");
    add(kEncAnexos, "Relatorios.EncomendasAnexos");
    add(kDocStocks, "Relatorios.DocStocks");
    add(kDocStocksLinhas, "Relatorios.DocStocksLinhas");
    add(kDocStocksGrelhas, "Relatorios.DocStocksGrelhas");
    addGrelhas(kDocStocksGrelhasHor, "Relatorios.DocStocksGrelhasHor", kDocStocksGrelhasVer,
               "Relatorios.DocStocksGrelhasVer");
    add(kDocStocksAnexos, "Relatorios.DocStocksAnexos");
    add(kMedicoes, "Relatorios.Medicoes");
    add(kMedicoesLinhas, "Relatorios.MedicoesLinhas");
    add(kInventarios, "Relatorios.Inventarios");
    add(kInvLinhas, "Relatorios.InventariosLinhas");
    add(kInvGrelhas, "Relatorios.InventariosGrelhas");
    addGrelhas(kInvGrelhasHor, "Relatorios.InventariosGrelhasHor", kInvGrelhasVer,
               "Relatorios.InventariosGrelhasVer");
    add(kProducoes, "Relatorios.Producoes");
    add(kProdLinhas, "Relatorios.ProducoesLinhas");
    add(kProdTempos, "Relatorios.ProducoesTempos");
    add(kProdGrelhas, "Relatorios.ProducoesGrelhas");
    addGrelhas(kProdGrelhasHor, "Relatorios.ProducoesGrelhasHor", kProdGrelhasVer,
               "Relatorios.ProducoesGrelhasVer");
    add(kCondPag, "Relatorios.CondicoesPagamento");
    add(kArtigos, "Relatorios.Artigos");
    add(kArtigosGrelhas, "Relatorios.ArtigosGrelhas");
    add(kObras, "Relatorios.Obras");
    add(kPessoal, "Relatorios.Pessoal");
    add(kCCFor, "Relatorios.ContasCorrentesFor");
    add(kDocVale, "Relatorios.DocVale");
}

TReportDataSets::~TReportDataSets() = default;

// Creates a read-only dataset on the work or the main database and records its name twice: in
// upper case in m_sets, for lookup, and as written in m_nomes, for Named.
FibDataSet* TReportDataSets::add(const QString& name, const char* statement, bool workDatabase) {
    FibDataSet* ds = NewFIBDataSet(this, workDatabase ? m_dm.WorkDatabase() : m_dm.MainDatabase());
    ds->setSelectSql(OutputSql(statement));
    ds->setReadOnly(true);
    m_sets.insert(name.toUpper(), ds);
    m_nomes << name;
    return ds;
}

// Registers the two sets of a line's grid as a pair: hor has the horizontal values and ver the
// cells. m_detalhes remembers which ver goes with a hor, because Fechar may be given the name of
// hor alone and has to close the cells too.
void TReportDataSets::addGrelhas(const QString& hor, const char* horSql, const QString& ver, const char* verSql) {
    FibDataSet* h = add(hor, horSql);
    FibDataSet* v = add(ver, verSql);
    m_detalhes.insert(hor.toUpper(), ver);
    // The cells of each horizontal value of the line's grid.
    new TMasterDetailLink(*h, *v, {{QStringLiteral("HOR"), QStringLiteral("HOR")}}, this);
}

// Adds a closed dataset, still without a select, for each report name of the analysis members. It
// is const because Get and Named are, hence the const_cast for the owner. Names already registered
// are skipped, so it can run at each Named or failed lookup and add just the members that have
// appeared since; it also means that a fixed dataset keeps its name when a member uses the same
// one.
void TReportDataSets::acrescentarListas() const {
    for (const TAnaliseMembro& m : TAnaliseMembros::instance().all())
        for (const QString& nome : NomesDoRelatorio(m)) {
            if (m_sets.contains(nome.toUpper())) continue;
            // Its member's select and parameters come when a template opens it.
            FibDataSet* ds = NewFIBDataSet(const_cast<TReportDataSets*>(this), m_dm.WorkDatabase());
            ds->setObjectName(nome);
            ds->setReadOnly(true);
            m_sets.insert(nome.toUpper(), ds);
            m_nomes << nome;
            // The member's key is kept and not the member itself; AbrirNomeados looks it up again
            // at each opening.
            m_listas.insert(nome.toUpper(), m.chave);
        }
}

// A name not yet registered brings in the analysis lists and is looked up once more, so no earlier
// set-up call is needed. Null comes back when it is unknown even then. The calls in this class
// that use the result unchecked pass names added by the constructor.
FibDataSet* TReportDataSets::Get(const QString& name) const {
    if (!m_sets.contains(name.toUpper())) acrescentarListas();
    return m_sets.value(name.toUpper());
}

// The lists are brought in first, so that the result covers them too. The keys keep the spelling
// of m_nomes, while the datasets are fetched by upper case.
QHash<QString, DataSet*> TReportDataSets::Named() const {
    acrescentarListas();
    QHash<QString, DataSet*> out;
    for (const QString& n : std::as_const(m_nomes)) out.insert(n, m_sets.value(n.toUpper()));
    return out;
}

// Opens the datasets a template names that are still closed. Unknown names, active sets and
// repeated names are passed over, so the answer holds just what this call opened and can be handed
// to Fechar without closing the document's own sets.
QStringList TReportDataSets::AbrirNomeados(const QStringList& nomes) {
    QStringList abertos;
    for (const QString& nome : nomes) {
        FibDataSet* ds = Get(nome);
        if (!ds || ds->active() || abertos.contains(nome, Qt::CaseInsensitive)) continue;
        // Three cases follow: a list gets its member's select, a set in m_chaveadas opens with the
        // key it has, and another fixed set gets null parameters. With a document of kind 11 open,
        // "DBDocumentosAnexos" reads its attachments, while "DBEncomendasAnexos" may still hold
        // the key of an earlier order and loses it here.
        const bool lista = m_listas.contains(nome.toUpper());
        // Another family's sets would show another document's rows: they read none.
        if (!lista && !m_chaveadas.contains(nome, Qt::CaseInsensitive))
            for (const QString& p : ds->paramNames()) ds->setParam(p, QVariant());
        if (lista) {
            // The member may no longer be found, or may have no text; the dataset then stays
            // closed and is left out of the answer.
            const TAnaliseMembro* m = TAnaliseMembros::instance().find(m_listas.value(nome.toUpper()));
            if (!m) continue;
            const QString sql = TextoDaAnalise(m_dm, *m);
            if (sql.trimmed().isEmpty()) continue;
            // The select goes in first, because the parameters and then the condition are applied
            // to it. Those two steps run at every opening, even when the text has not changed.
            if (ds->selectSql() != sql) ds->setSelectSql(sql);
            if (m->parametros) m->parametros(m_dm, *ds);
            AplicarCondicaoDoMembro(*m, *ds);
        }
        ds->open();
        abertos << nome;
    }
    // Appended and not replaced: a template may ask more than once, and fecharReferencias has to
    // close what each call opened.
    m_aPedido << abertos;
    return abertos;
}

// A name that is unknown or not open is passed over, so the same list may come twice: from the
// caller of AbrirNomeados and later from fecharReferencias.
void TReportDataSets::Fechar(const QStringList& nomes) {
    for (const QString& nome : nomes) {
        if (FibDataSet* ds = Get(nome); ds && ds->active()) ds->close();
        // The cells its opening read close with it.
        if (FibDataSet* d = m_sets.value(m_detalhes.value(nome.toUpper()).toUpper()); d && d->active()) d->close();
    }
}

// Opens the kReferencias sets for the row in master. With a null or empty master, or a column that
// this header lacks, the parameter is null and the set opens all the same, so one routine serves
// families with different headers. fornecedor overrides the side, as OpenLiquidacaoDataSets does
// with the one from the document type; when it is not given, DESTINO 1 means supplier.
void TReportDataSets::abrirReferencias(DataSet* master, const TDocKey& key, std::optional<bool> fornecedor) {
    // This also empties m_chaveadas, so chavearFechados has to run after this method. In the other
    // order the keyed names would be lost, and AbrirNomeados would null their parameters.
    fecharReferencias();
    const bool temLinha = master && master->active() && !master->isEmpty();
    const auto valor = [&](const char* campo) {
        const QString c = QLatin1String(campo);
        return temLinha && master->findField(c) ? master->value(c) : QVariant();
    };
    const bool doFornecedor = fornecedor ? *fornecedor : valor("DESTINO").toInt() == 1;
    // A header with OBRA_ID 7 and no RESPONSAVEL_ID opens the works with ID 7 and the staff with a
    // null ID.
    Get(kObras)->setParam(QStringLiteral("ID"), valor("OBRA_ID"));
    Get(kPessoal)->setParam(QStringLiteral("ID"), valor("RESPONSAVEL_ID"));
    // A production's product; the other documents name an article per line.
    Get(kArtigos)->setParam(QStringLiteral("CODIGO"), valor("CODIGO"));
    Get(kArtigosGrelhas)->setParam(QStringLiteral("CODIGO"), valor("CODIGO"));
    // On a customer's document the entity is held back: with DESTINO 0 and ENTIDADE_ID 12, the 12
    // is a customer's number and could match an unrelated supplier.
    Get(kCCFor)->setParam(QStringLiteral("ENTIDADE_ID"), doFornecedor ? valor("ENTIDADE_ID") : QVariant());
    SetKey(*Get(kDocVale), key);
    for (const QString& n : kReferencias) Get(n)->open();
}

// Closes the references and whatever templates asked for, then forgets the keys. It runs at each
// family's close and again at the start of abrirReferencias, so two runs in a row are normal and
// the second finds nothing open.
void TReportDataSets::fecharReferencias() {
    for (const QString& n : kReferencias)
        if (FibDataSet* ds = Get(n); ds && ds->active()) ds->close();
    Fechar(m_aPedido);
    m_aPedido.clear();
    m_chaveadas.clear();
}

// False stands both for a kind that is not handled and for a document that is not found. Kind 17
// has no opening method of its own and goes straight to AbrirFamilia.
bool TReportDataSets::Open(int kind, const TDocKey& key) {
    if (kind == 11) return OpenDocumentoDataSets(key.Numero, key.TipoDoc, key.Serie, key.Ano);
    if (kind == 12) return OpenLiquidacaoDataSets(key);
    if (kind == 13) return OpenOrcamentoDataSets(key);
    if (kind == 14) return OpenEncomendaDataSets(key);
    if (kind == 15) return OpenDocStockDataSets(key);
    if (kind == 16) return OpenMedicaoDataSets(key);
    if (kind == 17) return AbrirFamilia(kProducao, key);
    if (kind == 20) return OpenInventarioDataSets(key);
    return false;
}

// The common opening for families whose header tells the side. The order is: close, header,
// details, lookups, references, and last the keys of the sets left closed. A header without a row
// ends it at once with nothing of the family open. closeOrder doubles as the list of optional
// sets: DBTab_IVAS and the two entity sets are opened for a family that names them there.
bool TReportDataSets::AbrirFamilia(const TReportFamily& familia, const TDocKey& key) {
    FecharFamilia(familia);
    const auto chave = [&](FibDataSet& ds) { familia.comVersao ? SetKeyVersao(ds, key) : SetKey(ds, key); };
    FibDataSet& master = *Get(familia.master);
    chave(master);
    master.open();
    if (master.isEmpty()) {
        master.close();
        return false;
    }
    for (const QString& detail : familia.details) {
        chave(*Get(detail));
        Get(detail)->open();
    }
    Get(kTipoDoc)->setParam(QStringLiteral("CODIGO"), key.TipoDoc);
    Get(kTipoDoc)->open();
    Get(kTabGeral)->setParam(QStringLiteral("FILIAL"), m_dm.Filial());
    Get(kTabGeral)->open();
    if (familia.closeOrder.contains(kTabIvas)) Get(kTabIvas)->open();
    // Inventories and productions do not list DBClientes, so they skip this step. A family that
    // lists it needs DESTINO and ENTIDADE_ID on its header.
    if (familia.closeOrder.contains(kClientes)) {
        const bool cliente = master.value(QStringLiteral("DESTINO")).toInt() == 0;
        // With DESTINO 0 and ENTIDADE_ID 12, the customers get ID 12 and the suppliers a null ID;
        // with DESTINO 1 it is the reverse. A null DESTINO reads as 0, a customer.
        for (const QString& lado : {kClientes, kFornecedores}) {
            FibDataSet& entidade = *Get(lado);
            const bool doLado = (lado == kClientes) == cliente;
            entidade.setParam(QStringLiteral("ID"),
                              doLado ? master.value(QStringLiteral("ENTIDADE_ID")) : QVariant());
            entidade.open();
        }
    }
    abrirReferencias(&master, key);
    chavearFechados(familia, key);
    return true;
}

// Gives the document's key to the sets that stay closed and records their names in m_chaveadas, by
// which AbrirNomeados knows that their parameters belong to the open document. It expects those
// sets to be closed, as the family's close leaves them.
void TReportDataSets::chavearFechados(const TReportFamily& familia, const TDocKey& key) {
    const auto chave = [&](FibDataSet& ds) { familia.comVersao ? SetKeyVersao(ds, key) : SetKey(ds, key); };
    // The size/colour rows and the attachments: keyed, opened by the templates that read them.
    if (!familia.grelhas.isEmpty()) chave(*Get(familia.grelhas));
    for (const QString& n : familia.chaveados) chave(*Get(n));
    // A line's grid waits for its line (FILTER_DOC_GRELHAS): none until then.
    for (const QString& n : familia.grelhaLinha) {
        chave(*Get(n));
        Get(n)->setParam(QStringLiteral("LINHA"), QVariant());
    }
    // The assignment replaces the whole list, so a name to be added by hand must come afterwards,
    // as OpenDocumentoDataSets does with its attachments.
    m_chaveadas = QStringList{familia.grelhas} + familia.chaveados + familia.grelhaLinha;
    // A family without a size grid, such as the budgets, puts an empty name in the list, which is
    // taken out here.
    m_chaveadas.removeAll(QString());
}

// Works on a family that is fully, partly or not at all open, as inactive sets are passed over.
// Shared sets such as DBTab_TipoDoc close as well, whichever family opened them, so two families
// cannot stay complete side by side.
void TReportDataSets::FecharFamilia(const TReportFamily& familia) {
    for (const QString& name : familia.closeOrder)
        if (FibDataSet* ds = Get(name); ds && ds->active()) ds->close();
    fecharReferencias();
    // If the last line were remembered, opening the same order again would find the key of that
    // line unchanged, and filtrarGrelhas would return without opening its grid.
    if (familia.kind == 14) m_grelhaEnc.clear();
}

// kInventario names neither the VAT table nor the entity sets in closeOrder, so besides the header
// and lines just the type, the branch settings and the references are opened.
bool TReportDataSets::OpenInventarioDataSets(const TDocKey& key) {
    return AbrirFamilia(kInventario, key);
}

void TReportDataSets::CloseInventarioDataSets() {
    FecharFamilia(kInventario);
}

// The header, lines and VAT rows are opened. The order's whole grid and its attachments are keyed,
// and the two sets of a line's grid wait for FiltrarGrelhasEnc to give them a line.
bool TReportDataSets::OpenEncomendaDataSets(const TDocKey& key) {
    return AbrirFamilia(kEncomenda, key);
}

void TReportDataSets::CloseEncomendaDataSets() {
    FecharFamilia(kEncomenda);
}

bool TReportDataSets::OpenDocStockDataSets(const TDocKey& key) {
    return AbrirFamilia(kDocStock, key);
}

void TReportDataSets::CloseDocStockDataSets() {
    FecharFamilia(kDocStock);
}

// kMedicao has no grid and no keyed sets, so m_chaveadas ends empty: another family's set asked
// for by name then opens with null parameters.
bool TReportDataSets::OpenMedicaoDataSets(const TDocKey& key) {
    return AbrirFamilia(kMedicao, key);
}

void TReportDataSets::CloseMedicaoDataSets() {
    FecharFamilia(kMedicao);
}

// Follows the steps of AbrirFamilia, written out for kOrcamento with the version in the key. A
// change to the common steps has to be made in both places.
bool TReportDataSets::OpenOrcamentoDataSets(const TDocKey& key) {
    CloseOrcamentoDataSets();
    FibDataSet& master = *Get(kOrcamentos);
    SetKeyVersao(master, key);
    master.open();
    if (master.isEmpty()) {
        master.close();
        return false;
    }
    for (const QString& detail : kOrcamento.details) {
        SetKeyVersao(*Get(detail), key);
        Get(detail)->open();
    }
    Get(kTipoDoc)->setParam(QStringLiteral("CODIGO"), key.TipoDoc);
    Get(kTipoDoc)->open();
    Get(kTabGeral)->setParam(QStringLiteral("FILIAL"), m_dm.Filial());
    Get(kTabGeral)->open();
    Get(kTabIvas)->open();
    const bool cliente = master.value(QStringLiteral("DESTINO")).toInt() == 0;
    for (const QString& lado : {kClientes, kFornecedores}) {
        FibDataSet& entidade = *Get(lado);
        const bool doLado = (lado == kClientes) == cliente;
        entidade.setParam(QStringLiteral("ID"),
                          doLado ? master.value(QStringLiteral("ENTIDADE_ID")) : QVariant());
        entidade.open();
    }
    abrirReferencias(&master, key);
    chavearFechados(kOrcamento, key);
    return true;
}

void TReportDataSets::CloseOrcamentoDataSets() {
    for (const QString& name : kOrcamento.closeOrder)
        if (FibDataSet* ds = Get(name); ds && ds->active()) ds->close();
    fecharReferencias();
}

// The side comes from the document type and not from the header, because until the type is read it
// is not known which table holds the header. DESTINO 0 leads to the Cli sets and another value to
// the For sets. A type that is not found ends in false before any header is tried.
bool TReportDataSets::OpenLiquidacaoDataSets(const TDocKey& key) {
    CloseLiquidacaoDataSets();
    FibDataSet& tipo = *Get(kTipoDoc);
    tipo.setParam(QStringLiteral("CODIGO"), key.TipoDoc);
    tipo.open();
    if (tipo.isEmpty()) {
        tipo.close();
        return false;
    }
    const bool cliente = tipo.value(QStringLiteral("DESTINO")).toInt() == 0;
    const QStringList lado = cliente ? QStringList{kLiqCli, kLiqCliDetalhe, kLiqCliMetodos}
                                     : QStringList{kLiqFor, kLiqForDetalhe, kLiqForMetodos};
    // The order inside lado matters: the first name is the header, and the loop below starts at 1
    // for the items and methods.
    FibDataSet& master = *Get(lado[0]);
    SetKey(master, key);
    master.open();
    if (master.isEmpty()) {
        // The type is already open by now, so the whole family is closed and not just the header.
        CloseLiquidacaoDataSets();
        return false;
    }
    for (int i = 1; i < lado.size(); ++i) {
        SetKey(*Get(lado[i]), key);
        Get(lado[i])->open();
    }
    Get(kTabGeral)->setParam(QStringLiteral("FILIAL"), m_dm.Filial());
    Get(kTabGeral)->open();
    for (const QString& entidades : {kClientes, kFornecedores}) {
        FibDataSet& e = *Get(entidades);
        const bool doLado = (entidades == kClientes) == cliente;
        e.setParam(QStringLiteral("ID"), doLado ? master.value(QStringLiteral("ENTIDADE_ID")) : QVariant());
        e.open();
    }
    // The side is passed on, since the one chosen above is the type's. No call to chavearFechados
    // follows: this family has no keyed sets, and m_chaveadas stays empty.
    abrirReferencias(&master, key, !cliente);
    return true;
}

// closeOrder names the sets of both sides, so this need not know which side was open; after
// AbrirVazios both are.
void TReportDataSets::CloseLiquidacaoDataSets() {
    for (const QString& name : kLiquidacao.closeOrder)
        if (FibDataSet* ds = Get(name); ds && ds->active()) ds->close();
    fecharReferencias();
}

// The references come second, because abrirVazios starts by closing the family, which would close
// them again. With a null master their parameters are null, except the key of DBDocVale, which is
// the one given here.
void TReportDataSets::AbrirVazios(int kind) {
    abrirVazios(kind);
    // What every family's templates read besides, open and empty as well.
    if (ReportFamily(kind)) abrirReferencias(nullptr, {QString(), QString(), -1, -1, {}});
}

// Each branch closes its family, sets a key meant to match no document, and opens the header,
// details and lookups, so that their fields can be read without rows. The branch settings are the
// exception and are read for the real branch. No keys are recorded in m_chaveadas, so a grid or
// attachment asked for afterwards opens with null parameters.
void TReportDataSets::abrirVazios(int kind) {
    if (kind == 20) {
        CloseInventarioDataSets();
        // Blank type and series, with number and year at -1. The last part is the version, which
        // SetKey does not use.
        const TDocKey nenhum{QString(), QString(), -1, -1, {}};
        for (const QString& n : {kInventarios, kInvLinhas}) {
            SetKey(*Get(n), nenhum);
            Get(n)->open();
        }
        Get(kTipoDoc)->setParam(QStringLiteral("CODIGO"), QVariant());
        Get(kTipoDoc)->open();
        Get(kTabGeral)->setParam(QStringLiteral("FILIAL"), m_dm.Filial());
        Get(kTabGeral)->open();
        return;
    }
    // The two kinds differ in their header and line sets; the type, entity and branch steps are
    // common to both.
    if (kind == 15 || kind == 16) {
        if (kind == 15)
            CloseDocStockDataSets();
        else
            CloseMedicaoDataSets();
        const TDocKey nenhum{QString(), QString(), -1, -1, {}};
        const QStringList vazios =
            kind == 15 ? QStringList{kDocStocks, kDocStocksLinhas} : QStringList{kMedicoes, kMedicoesLinhas};
        for (const QString& n : vazios) {
            SetKey(*Get(n), nenhum);
            Get(n)->open();
        }
        Get(kTipoDoc)->setParam(QStringLiteral("CODIGO"), QVariant());
        Get(kTipoDoc)->open();
        // Both sides get a null ID, as there is no header row to tell a customer from a supplier.
        for (const QString& lado : {kClientes, kFornecedores}) {
            Get(lado)->setParam(QStringLiteral("ID"), QVariant());
            Get(lado)->open();
        }
        Get(kTabGeral)->setParam(QStringLiteral("FILIAL"), m_dm.Filial());
        Get(kTabGeral)->open();
        return;
    }
    // Budgets go through SetKeyVersao, since the version is part of their key, and orders through
    // SetKey. What follows the two loops serves both, the VAT table included.
    if (kind == 13 || kind == 14) {
        const TDocKey nenhum{QString(), QString(), -1, -1, QString()};
        if (kind == 13) {
            CloseOrcamentoDataSets();
            for (const QString& n : {kOrcamentos, kOrcLinhas, kOrcIvas}) {
                SetKeyVersao(*Get(n), nenhum);
                Get(n)->open();
            }
        } else {
            CloseEncomendaDataSets();
            for (const QString& n : {kEncomendas, kEncLinhas, kEncIvas}) {
                SetKey(*Get(n), nenhum);
                Get(n)->open();
            }
        }
        Get(kTipoDoc)->setParam(QStringLiteral("CODIGO"), QVariant());
        Get(kTipoDoc)->open();
        for (const QString& lado : {kClientes, kFornecedores}) {
            Get(lado)->setParam(QStringLiteral("ID"), QVariant());
            Get(lado)->open();
        }
        Get(kTabGeral)->setParam(QStringLiteral("FILIAL"), m_dm.Filial());
        Get(kTabGeral)->open();
        Get(kTabIvas)->open();
        return;
    }
    if (kind == 12) {
        CloseLiquidacaoDataSets();
        const TDocKey nenhuma{QString(), QString(), -1, -1, {}};
        // The sets of both sides are opened: with no document type there is no DESTINO to choose
        // by, unlike in OpenLiquidacaoDataSets, which leaves one side closed.
        for (const QString& n :
             {kLiqCli, kLiqCliDetalhe, kLiqCliMetodos, kLiqFor, kLiqForDetalhe, kLiqForMetodos}) {
            SetKey(*Get(n), nenhuma);
            Get(n)->open();
        }
        Get(kTipoDoc)->setParam(QStringLiteral("CODIGO"), QVariant());
        Get(kTipoDoc)->open();
        for (const QString& lado : {kClientes, kFornecedores}) {
            Get(lado)->setParam(QStringLiteral("ID"), QVariant());
            Get(lado)->open();
        }
        Get(kTabGeral)->setParam(QStringLiteral("FILIAL"), m_dm.Filial());
        Get(kTabGeral)->open();
        return;
    }
    // The branches above have returned for their own kinds, so the rest is for kind 11.
    if (kind != 11) return;
    CloseDocumentoDataSets();
    const TDocKey nenhuma{QString(), QString(), -1, -1, {}};
    for (const QString& n : {kDocumentos, kLinhas, kIvas}) {
        SetKey(*Get(n), nenhuma);
        Get(n)->open();
    }
    Get(kTipoDoc)->setParam(QStringLiteral("CODIGO"), QVariant());
    Get(kTipoDoc)->open();
    for (const QString& lado : {kClientes, kFornecedores}) {
        Get(lado)->setParam(QStringLiteral("ID"), QVariant());
        Get(lado)->open();
    }
    Get(kTabGeral)->setParam(QStringLiteral("FILIAL"), m_dm.Filial());
    Get(kTabGeral)->open();
    Get(kTabIvas)->open();
}

// The tests exclude each other, so at most one closes anything, and a kind such as 0 closes
// nothing. Kind 17 has no closing method of its own and uses FecharFamilia.
void TReportDataSets::Close(int kind) {
    if (kind == 11) CloseDocumentoDataSets();
    if (kind == 12) CloseLiquidacaoDataSets();
    if (kind == 13) CloseOrcamentoDataSets();
    if (kind == 14) CloseEncomendaDataSets();
    if (kind == 15) CloseDocStockDataSets();
    if (kind == 16) CloseMedicaoDataSets();
    if (kind == 17) FecharFamilia(kProducao);
    if (kind == 20) CloseInventarioDataSets();
}

// Opens kind 11 by the steps of AbrirFamilia, with the attachments added. The arguments come in
// another order than the fields of TDocKey, and numero and ano are both int, so swapping them
// would compile without a word.
bool TReportDataSets::OpenDocumentoDataSets(int numero, const QString& tipo, const QString& serie, int ano) {
    CloseDocumentoDataSets();
    const TDocKey key{tipo, serie, numero, ano, {}};
    FibDataSet& master = *Get(kDocumentos);
    SetKey(master, key);
    master.open();
    if (master.isEmpty()) {
        master.close();
        return false;
    }
    for (const QString& detail : kDocumento.details) {
        SetKey(*Get(detail), key);
        Get(detail)->open();
    }
    // The attachments are found by the header's ID and not by the document key, so chavearFechados
    // cannot key them. The ID is there once the header is open; the set itself stays closed until
    // a template asks for it.
    Get(kAnexos)->setParam(QStringLiteral("ID"), master.value(QStringLiteral("ID")));
    Get(kTipoDoc)->setParam(QStringLiteral("CODIGO"), tipo);
    Get(kTipoDoc)->open();
    // What every template may read besides: the branch's settings and the VAT table.
    Get(kTabGeral)->setParam(QStringLiteral("FILIAL"), m_dm.Filial());
    Get(kTabGeral)->open();
    Get(kTabIvas)->open();
    // The document's customer or supplier, by its side; the other stays empty, open, so
    // that one template serves both sides.
    const bool cliente = master.value(QStringLiteral("DESTINO")).toInt() == 0;
    for (const QString& lado : {kClientes, kFornecedores}) {
        FibDataSet& entidade = *Get(lado);
        const bool doLado = (lado == kClientes) == cliente;
        entidade.setParam(QStringLiteral("ID"),
                          doLado ? master.value(QStringLiteral("ENTIDADE_ID")) : QVariant());
        entidade.open();
    }
    abrirReferencias(&master, key);
    chavearFechados(kDocumento, key);
    // This comes after chavearFechados, whose assignment would drop the name. Without it
    // AbrirNomeados would null the ID set above and the attachments would be missing from the
    // report.
    m_chaveadas << kAnexos;
    return true;
}

void TReportDataSets::CloseDocumentoDataSets() {
    for (const QString& name : kDocumento.closeOrder)
        if (FibDataSet* ds = Get(name); ds && ds->active()) ds->close();
    fecharReferencias();
    // As with m_grelhaEnc in FecharFamilia, the line is forgotten so that a document opened again
    // has its grid filtered anew.
    m_grelhaDoc.clear();
}

// m_grelhaDoc remembers the last line for this pair of sets alone. The orders have m_grelhaEnc, so
// filtering one does not make the other look up to date.
bool TReportDataSets::FiltrarGrelhasDoc(DataSet* linhas) {
    return filtrarGrelhas(linhas, kGrelhasHor, kGrelhasVer, m_grelhaDoc);
}

bool TReportDataSets::FiltrarGrelhasEnc(DataSet* linhas) {
    return filtrarGrelhas(linhas, kEncGrelhasHor, kEncGrelhasVer, m_grelhaEnc);
}

// Points a pair of grid sets at the current row of linhas. The early exits with false leave both
// sets as they were, perhaps still with another line's grid, so the caller has to go by the answer
// and not by what the sets hold.
bool TReportDataSets::filtrarGrelhas(DataSet* linhas, const QString& nomeHor, const QString& nomeVer,
                                     QString& aberta) {
    if (!linhas || !linhas->active() || linhas->isEmpty() ||
        !linhas->findField(QStringLiteral("TEM_GRELHAS")))
        return false;
    if (!linhas->value(QStringLiteral("TEM_GRELHAS")).toBool()) return false;
    const QString chave = QStringList{linhas->value(QStringLiteral("NUMERO")).toString(),
                                      linhas->value(QStringLiteral("ANO")).toString(),
                                      linhas->value(QStringLiteral("TIPO_DOC")).toString(),
                                      linhas->value(QStringLiteral("SERIE")).toString(),
                                      linhas->value(QStringLiteral("LINHA")).toString()}
                              .join(QLatin1Char(';'));
    if (chave == aberta) return true;
    FibDataSet& hor = *Get(nomeHor);
    FibDataSet& ver = *Get(nomeVer);
    // Both sets are closed before their parameters change, as they may still show the former line.
    ver.close();
    hor.close();
    for (FibDataSet* ds : {&hor, &ver}) {
        ds->setParam(QStringLiteral("NUMERO"), linhas->value(QStringLiteral("NUMERO")).toInt());
        ds->setParam(QStringLiteral("ANO"), linhas->value(QStringLiteral("ANO")).toInt());
        ds->setParam(QStringLiteral("TIPO_DOC"), linhas->value(QStringLiteral("TIPO_DOC")).toString());
        ds->setParam(QStringLiteral("SERIE"), linhas->value(QStringLiteral("SERIE")).toString());
        ds->setParam(QStringLiteral("LINHA"), linhas->value(QStringLiteral("LINHA")).toInt());
    }
    // ver is not opened by hand: the link made in addGrelhas reads the cells when hor opens.
    hor.open();
    aberta = chave;
    return !hor.isEmpty();
}

} // namespace kv
