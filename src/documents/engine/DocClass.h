#pragma once

#include "documents/engine/DocTotais.h"
#include "documents/engine/DocUtils.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/UnitOfWork.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TMyDM;
class TDocTables;
struct TDocKind;

namespace kv {
namespace db {
class DbError;
class Query;
class StoredProc;
class Transaction;
} // namespace db
} // namespace kv

// Whose document it is: the DESTINO of its type (0 customers, 1 suppliers).
enum TTipoEntidade { teCliente, teFornecedor, teObras, teAmbas, teNenhum };

// The category of a document type: TIPO_DOC of TAB_TIPODOC.
enum TTipoDocumento {
    tdVendasCompras,
    tdOrcamentos,
    tdLiquidacoes,
    tdDiversos,
    tdEncomendas,
    tdGuiasRemessa,
    tdStocksArmz,
    tdStocksObra,
    tdMedicoes,
    tdProducoes,
    tdValesCheques,
    tdInventarios
};

enum TTipoComposto { tcSimples, tcComposto, tcAgregado };
// A set of article kinds: one bit per kind, bit number = the kind's ordinal.
using TSetTipoComposto = unsigned;
constexpr TSetTipoComposto TipoCompostoBit(TTipoComposto t) {
    return 1u << static_cast<unsigned>(t);
}

// The SQL of an origin document's lines for the line copy, by the origin's category,
// with the parameters TIPO_DOC, NUMERO, ANO, SERIE (and VERSAO for budgets); empty
// for a category whose lines cannot be copied.
QString SqlLinhasOrigem(TTipoDocumento origem);
// "#,##0." followed by the decimals' zeros; empty for 0 decimals or fewer.
QString DocDisplayFormat(int decimais);

// The engine of one commercial or works document. An editor makes one, binds its
// data sets and memory tables to it and drives it; the document never frees what it
// was given (a table its editor deletes is simply forgotten). The work queries and
// lookups the document makes for itself are dropped when the company closes.
//
// The virtual operations keep one order across the document kinds; those that belong
// to saving, loading, numbering, states, validation, pricing, arithmetic and postings
// have a neutral body here until their engines fill them in.
class TDocumento : public QObject {
    Q_OBJECT
public:
    explicit TDocumento(TMyDM& dm, QObject* parent = nullptr);
    ~TDocumento() override;

    TMyDM& DataModule() const { return m_dm; }

    // ---- state
    int MaxNumOrdem = 0;
    bool SQLError = false;
    QString SQLErrorText;
    kv::DataSetState SavedDocMasterState{};
    // The last save was refused because its typed number is taken (by another user
    // since it was checked): the editor asks for another one.
    bool NumeroEmUso = false;
    // Runs inside the unit of work that stores the document, after its rows (a throw
    // takes the whole save back): the caller's own record of it.
    std::function<void(kv::db::Transaction&)> GravacaoExtra;
    // The document the lines are being copied from; REF_DOCUMENTO null when none.
    QVariant REF_DOCUMENTO;
    int REF_ANO = 0;
    int REF_NUMERO = 0;
    QString REF_TIPO_DOC;
    QString REF_FILIAL;
    QString REF_SERIE;

    const TDocTotais& TotaisDoc() const { return fTotaisDoc; }
    void SetTotaisDoc(const TDocTotais& t) { fTotaisDoc = t; }
    bool IsModified() { return GetIsModified(); }
    void SetIsModified(bool v) { fIsModified = v; }
    bool IsDocLoading() const { return fIsDocLoading; }
    void SetIsDocLoading(bool v) { fIsDocLoading = v; }
    // While a load fills many lines (the header, its entity and the type stay as they
    // are): what each line asks of them read once for all its lines; false drops it.
    void FixarConstantesDaCarga(bool AFixar);
    QDateTime SavedDocData() const { return fSavedDocData; }
    void SetSavedDocData(const QDateTime& d) { fSavedDocData = d; }
    bool LoadLinhasCheckFields() const { return fLoadLinhasCheckFields; }
    void SetLoadLinhasCheckFields(bool v) { fLoadLinhasCheckFields = v; }
    bool LoadLinhasIgnoreLinks() const { return fLoadLinhasIgnoreLinks; }
    void SetLoadLinhasIgnoreLinks(bool v) { fLoadLinhasIgnoreLinks = v; }

    QString TipoDoc() const { return fTipoDoc; }
    // Positions the type table on the type; an unknown code takes the table's first type.
    void SetTipoDoc(const QString& value);
    QString Filial() const { return fFilial; }
    void SetFilial(const QString& value);
    QString Serie() const { return fSerie; }
    void SetSerie(const QString& value);
    // The kept currency; before one is kept, the company's (else "EUR"). Set: see SetMoeda.
    QString Moeda() const;
    void SetMoeda(const QString& value);
    // The document's exchange rate: the master's CAMBIO, 1 when it is 0 or missing (the
    // 1 written back while the master is edited). Set: into CAMBIO while it is edited.
    double Cambio() const;
    void SetCambio(double value);
    QVariant Entidade() const { return fEntidade; }
    QVariant Obra() const { return fObra; }
    TTipoEntidade TipoEntidade() const { return fTipoEntidade; }
    void SetTipoEntidade(TTipoEntidade v) { fTipoEntidade = v; }
    int Doc_StkDelta() const { return fDoc_StkDelta; }
    void SetDoc_StkDelta(int v) { fDoc_StkDelta = v; }
    QVariant Doc_CCDelta() const { return fDoc_CCDelta; }
    void SetDoc_CCDelta(const QVariant& v) { fDoc_CCDelta = v; }
    // On the company database; made when first asked for.
    TCondicoesPagamento& CondicoesPagamento();

    // Decimals of the current type (2 when the type table has no such column) and the
    // display formats they give.
    int Doc_TDecimais() const;
    int Doc_PDecimais() const;
    int Doc_QDecimais() const;
    QString Doc_TDisplayFormat() const { return DocDisplayFormat(Doc_TDecimais()); }
    QString Doc_PDisplayFormat() const { return DocDisplayFormat(Doc_PDecimais()); }
    QString Doc_QDisplayFormat() const { return DocDisplayFormat(Doc_QDecimais()); }

    bool User_MSN() { return GetUser_MSN(); }
    bool User_PAA() { return GetUser_PAA(); }
    bool User_PSA() { return GetUser_PSA(); }
    bool User_PSMA() { return GetUser_PSMA(); }

    // ---- work objects, on the master's database (the company's until one is bound)
    kv::FibDataSet* SelectQuery();
    kv::FibDataSet* TmpQuery();
    kv::FibDataSet* StockQuery();
    // A statement in the master's update transaction.
    kv::db::Query& UpdateQuery();
    // The procedure called `name`, in the master's update transaction.
    kv::db::StoredProc& WorkSP(const QString& name);

    // ---- bound tables
    kv::DataSet* TblUsers() const { return fTblUsers; }
    void SetTblUsers(kv::DataSet* t) { fTblUsers = t; }
    kv::DataSet* TblTipoDoc() const { return fTblTipoDoc; }
    void SetTblTipoDoc(kv::DataSet* t) { fTblTipoDoc = t; }
    kv::FibDataSet* TblTipoDoc_Series() const { return fTblTipoDoc_Series; }
    void SetTblTipoDoc_Series(kv::FibDataSet* t) { fTblTipoDoc_Series = t; }
    kv::DataSet* TblCfgGeral() const { return fTblCfgGeral; }
    void SetTblCfgGeral(kv::DataSet* t) { fTblCfgGeral = t; }
    kv::DataSet* TblIvas() const { return fTblIvas; }
    void SetTblIvas(kv::DataSet* t) { fTblIvas = t; }
    kv::FibDataSet* TblEntidades() const { return fTblEntidades; }
    void SetTblEntidades(kv::FibDataSet* t) { fTblEntidades = t; }
    kv::FibDataSet* TblObras() const { return fTblObras; }
    void SetTblObras(kv::FibDataSet* t) { fTblObras = t; }
    kv::DataSet* TblPessoal() const { return fTblPessoal; }
    void SetTblPessoal(kv::DataSet* t) { fTblPessoal = t; }
    kv::DataSet* TblMoedas() const { return fTblMoedas; }
    void SetTblMoedas(kv::DataSet* t) { fTblMoedas = t; }
    kv::DataSet* TblArmazens() const { return fTblArmazens; }
    void SetTblArmazens(kv::DataSet* t) { fTblArmazens = t; }
    kv::FibDataSet* TblArtigos() const { return fTblArtigos; }
    // Its named conditions become the article searches, all switched off.
    void SetTblArtigos(kv::FibDataSet* t);
    kv::DataSet* TblArtigosCompostos() const { return fTblArtigosCompostos; }
    void SetTblArtigosCompostos(kv::DataSet* t) { fTblArtigosCompostos = t; }
    kv::FibDataSet* TblArtigosGrelhas() const { return fTblArtigosGrelhas; }
    void SetTblArtigosGrelhas(kv::FibDataSet* t);
    kv::FibDataSet* TblArtigosNumSeries() const { return fTblArtigosNumSeries; }
    void SetTblArtigosNumSeries(kv::FibDataSet* t);
    kv::DataSet* TblStkArmz() const { return fTblStkArmz; }
    void SetTblStkArmz(kv::DataSet* t) { fTblStkArmz = t; }
    kv::DataSet* TblStkMovs() const { return fTblStkMovs; }
    void SetTblStkMovs(kv::DataSet* t) { fTblStkMovs = t; }
    kv::FibDataSet* TblDocMaster() const { return fTblDocMaster; }
    // Hooks its post events to SQLError and moves the work objects onto its database.
    void SetTblDocMaster(kv::FibDataSet* t);
    kv::DataSet* TblDocLinhas() const { return fTblDocLinhas; }
    void SetTblDocLinhas(kv::DataSet* t);
    kv::DataSet* TblDocIvas() const { return fTblDocIvas; }
    void SetTblDocIvas(kv::DataSet* t);
    kv::DataSet* TblDocGrelhas() const { return fTblDocGrelhas; }
    // Makes the memory grid table (once) and the measure and reference-stock lookups.
    void SetTblDocGrelhas(kv::DataSet* t);
    kv::DataSet* TblDocNumSeries() const { return fTblDocNumSeries; }
    void SetTblDocNumSeries(kv::DataSet* t);
    kv::DataSet* TblDocLotes() const { return fTblDocLotes; }
    // Makes the memory lot table (once) and the lot lookups anew.
    void SetTblDocLotes(kv::DataSet* t);
    kv::DataSet* TblDocCustos() const { return fTblDocCustos; }
    void SetTblDocCustos(kv::DataSet* t);
    kv::MemTable* TblMemDocLinhas() const { return fTblMemDocLinhas; }
    void SetTblMemDocLinhas(kv::MemTable* t) { fTblMemDocLinhas = t; }
    kv::MemTable* TblMemDocTempLinhas() const { return fTblMemDocTempLinhas; }
    void SetTblMemDocTempLinhas(kv::MemTable* t) { fTblMemDocTempLinhas = t; }
    kv::MemTable* TblMemDocIvas() const { return fTblMemDocIvas; }
    // Makes the attached copy TblMemDocTempIvas.
    void SetTblMemDocIvas(kv::MemTable* t);
    kv::MemTable* TblMemDocTempIvas() const { return fTblMemDocTempIvas; }
    kv::MemTable* TblMemCustosLinhas() const { return fTblMemCustosLinhas; }
    void SetTblMemCustosLinhas(kv::MemTable* t) { fTblMemCustosLinhas = t; }
    kv::MemTable* TblMemCustosDoc() const { return fTblMemCustosDoc; }
    void SetTblMemCustosDoc(kv::MemTable* t) { fTblMemCustosDoc = t; }
    kv::MemTable* TblMemDocGrelhas() const { return fTblMemDocGrelhas; }
    kv::MemTable* TblMemDocTempGrelhas() const { return fTblMemDocTempGrelhas; }
    kv::MemTable* TblMemDocNumSeries() const { return fTblMemDocNumSeries; }
    void SetTblMemDocNumSeries(kv::MemTable* t) { fTblMemDocNumSeries = t; }
    kv::MemTable* TblMemDocTempNumSeries() const { return fTblMemDocTempNumSeries; }
    void SetTblMemDocTempNumSeries(kv::MemTable* t) { fTblMemDocTempNumSeries = t; }
    kv::MemTable* TblMemDocLotes() const { return fTblMemDocLotes; }
    kv::MemTable* TblMemDocTempLotes() const { return fTblMemDocTempLotes; }
    kv::FibDataSet* TblTabGrelhasLinhas() const { return fTblTabGrelhasLinhas; }
    kv::FibDataSet* TblStocksGrelhas() const { return fTblStocksGrelhas; }
    kv::FibDataSet* TblStocksNumSeries() const { return fTblStocksNumSeries; }
    kv::FibDataSet* TblArtigosLotes() const { return fTblArtigosLotes; }

    // ---- virtual operations, in their fixed order
    virtual void CreateTblMemDocGrelhas();
    virtual void CreateTblMemDocNumSeries();
    virtual void CreateTblMemDocLotes();
    virtual void SetLoadLinhasFromFields(TTipoDocumento AOrigem);
    virtual void SetLoadLinhasFields();
    // The stored line columns SetLoadLinhasFields reads (a kind that reads more adds
    // its own): a load may read only these.
    virtual QStringList ColunasDaCargaDasLinhas() const;
    virtual bool SetSaveLinhasFields();
    virtual bool SetSaveIvasFields();
    virtual void SetLoadGrelhasFields();
    virtual bool SetSaveGrelhasFields();
    virtual QString GetSqlLoadNumSeriesFrom(TTipoDocumento AOrigem);
    virtual void SetLoadNumSeriesFields();
    virtual bool SetSaveNumSeriesFields();
    virtual QString GetSqlLoadLotesFrom(TTipoDocumento AOrigem);
    virtual void SetLoadLotesFields();
    virtual bool SetSaveLotesFields();
    virtual void SetEntidade(const QVariant& Value);
    virtual void SetObra(const QVariant& Value);
    virtual bool SetSaveDocMasterFields(bool AFechar);
    virtual void SetDocFieldFormats();
    virtual bool GetIsModified();
    virtual bool CheckTIPO_STK();
    virtual int GetDocTipoStk(const QString& ATipoDoc);
    virtual bool GetUser_MSN();
    virtual bool GetUser_PAA();
    virtual bool GetUser_PSA();
    virtual bool GetUser_PSMA();
    virtual QString GetDocumentoExisteProcName();
    virtual bool CheckDocumentoExiste(int ANumero);
    virtual bool CheckBarCodeExiste(const QString& ABarCode, int& ANumero, int& AAno, QString& ATipo,
                                    QString& ASerie, QString& AFilial);
    virtual int CheckBloqueioCC();
    virtual bool IsDocGrelhasOk(QString& AResultStr);
    virtual bool IsConvertDocGrelhas();
    virtual bool IsOptimizaDocGrelhasHor();
    virtual bool IsOptimizaDocGrelhasVer();
    virtual bool IsDocNumSeriesOk(QStringList& AStr);
    virtual bool IsDocLotesOk(QStringList& AStr);
    virtual bool IsDocStockOk(QString& AResultStr);
    virtual bool IsDocPriceOk(QString& AResultStr);
    virtual bool IsEntidadeIsentaIva();
    virtual bool IsEntidadeIsentaTaxas();
    virtual bool IsEntidadeIndicada();
    virtual void ConverteDocRefsEmGrelhas();
    virtual int GetFirstDocNumber(int& AAno);
    virtual int GetLastDocNumber(int& AAno);
    virtual int GetPrevDocNumber(int& AAno, const QVariant& ANumero);
    virtual int GetNextDocNumber(int& AAno, const QVariant& ANumero);
    virtual int GetArmazemStock();
    virtual void SetFieldFormat(kv::Field* AField, int ADecimais);
    virtual bool NovoDocumento(bool ALimpar);
    virtual bool SaveDocumento(bool AFechar, bool ARecalcularLinhas, bool ARecalcularCompleto,
                               bool ACheckBloqueioCC);
    virtual bool SaveLinhas();
    virtual bool SaveLinhasToStkMovs();
    virtual bool SaveIvas();
    virtual bool SaveGrelhas();
    virtual bool SavePontos();
    virtual bool SaveReferenciasEmGrelha();
    virtual bool SaveGrelhasToStkMovs();
    virtual bool SaveNumSeries();
    virtual bool SaveNumSeriesToStkMovs();
    virtual bool SaveLotes();
    virtual bool SaveLotesToStkMovs();
    virtual bool SaveCustos();
    virtual bool SaveTables();
    virtual bool SaveOtherTables();
    virtual bool EliminarDocLinhas();
    virtual bool EliminarDocIvas();
    virtual bool EliminarDocGrelhas(const QVariant& ALinha);
    virtual void EliminarMemDocGrelhas(int ALinha);
    virtual bool EliminarDocNumSeries();
    virtual void EliminarMemDocNumSeries(int ALinha);
    virtual bool EliminarDocLotes();
    virtual void EliminarMemDocLotes(int ALinha);
    virtual double GetCustoUn(kv::MemTable* ADataSet);
    virtual void LoadIvas();
    virtual void LoadIvas(int ANumero, const QString& ATipo, int AAno, const QString& ASerie);
    virtual void SetQtdStk();
    virtual void SetExtraInfo();
    virtual void SetPrecoLinha(int APreco);
    virtual void SetDescontosEntidade(const QString& AArtigo, const QString& AEntidade,
                                      TTipoEntidade ATipoEntidade);
    virtual void SetPrecoPromocao(const QString& AArtigo, const QDateTime& AData);
    virtual void LoadLinhas();
    virtual void LoadLinhas(int ANumero, const QString& ATipo, int AAno, const QString& ASerie);
    virtual void LoadLinhasFrom(kv::DataSet* ALinhasTable);
    virtual void LoadLinhasFrom(TTipoDocumento AOrigem, int ANumero, int AAno, const QString& ATipo,
                                const QString& ASerie, const QString& AVersao, bool ANomeDoc);
    virtual void LoadGrelhas();
    virtual void LoadGrelhas(int ANumero, const QString& ATipo, int AAno, const QString& ASerie);
    virtual void LoadGrelhasFrom(kv::DataSet* AGrelhasTable);
    virtual void LoadGrelhasFrom(TTipoDocumento AOrigem, int ANumero, const QString& ATipo, int AAno,
                                 const QString& ASerie, int ADeLinha, int AParaLinha);
    virtual void LoadNumSeries();
    virtual void LoadNumSeries(int ANumero, const QString& ATipo, int AAno, const QString& ASerie);
    virtual void LoadNumSeriesFrom(kv::DataSet* ANumSeriesTable);
    virtual void LoadNumSeriesFrom(TTipoDocumento AOrigem, int ANumero, const QString& ATipo, int AAno,
                                   const QString& ASerie, int ADeLinha, int AParaLinha);
    virtual void LoadLotes();
    virtual void LoadLotes(int ANumero, const QString& ATipo, int AAno, const QString& ASerie);
    virtual void LoadLotesFrom(kv::DataSet* ALotesTable);
    virtual void LoadLotesFrom(TTipoDocumento AOrigem, int ANumero, const QString& ATipo, int AAno,
                               const QString& ASerie, int ADeLinha, int AParaLinha);
    virtual void LoadCustos();
    virtual void LoadCustosFrom(kv::DataSet* ACustosTable);
    virtual void FilterDocMaster();
    virtual void InitTblMemDocLinhas();
    virtual void InitTblDocMaster();
    virtual void LimparTblMemDocLinhas();
    virtual void LimparTblMemDocIvas();
    virtual void LimparTblMemDocGrelhas();
    virtual void LimparTblMemDocNumSeries();
    virtual void LimparTblMemDocLotes();
    virtual void LimparTblMemCustosLinhas();
    virtual void FillTblMemDocIvas();
    virtual void CalcularDocLinhaChanges(kv::MemTable* ADataSet);
    virtual void CalcularDocLinhaPontos();
    virtual void CalcularDocLinhaLucro();
    virtual void CalcularDocLinhas(bool ACompleto);
    virtual bool CalcularTotais();
    virtual void UpdateQtdFactor(kv::MemTable* ADataSet);
    virtual void ClearTotaisDoc();
    virtual void InitTotaisDoc();
    virtual void UpdateVencimento();
    virtual bool LancarEmContaCorrente();
    virtual bool LancarEmMovimentosDeObra();
    virtual bool UpDateStock();
    virtual bool UpdateToSync();
    // Takes back what UpDateStock applied (the movement rows are voided, so "Lançar em
    // Stocks" posts the document again); reports its own failure.
    virtual bool ReverterStock();

    // ---- binding to a kind's tables (DocKind.cpp)
    // Every table of the kit into its place, the side included.
    void Bind(TDocTables& tables);
    // The kind of the tables bound; null before Bind.
    const TDocKind* Kind() const { return fKind; }
    // The memory line's own reactions: quantity, measures, price, discounts and VAT
    // recalculate the line (and its points); the unit takes its factor, then the price
    // of the article's column, then recalculates; a posted or deleted line updates the
    // totals unless the type recalculates only on saving. Silent while the engine works
    // or the line table's controls are disabled. A new line and a new master take the
    // document's defaults (InitTblMemDocLinhas, InitTblDocMaster). Installed again on
    // the bound tables.
    void InstallLineHandlers();
    // A code typed into a line (the editor resolves it).
    std::function<void(const QString&)> LinhaCodigoChanged;
    // After the engine's reaction to a field the user changed (the editors' line rules).
    std::function<void(kv::Field&)> LinhaRegras;
    // How many times the line handlers acted.
    int LineHandlerRuns() const { return fLineHandlerRuns; }

    // ---- other operations
    // A counter of nested stretches in which the engine writes the master or the memory
    // tables itself; the outermost one disables the controls of those tables.
    void BeginWorking();
    void EndWorking();
    bool IsWorking() const { return fIsWorking > 0; }

    QString GetDocNome(const QString& ATipoDoc);
    // What remains of a line after its percentage discounts (the memory lines by default)
    // and of the document after the master's; see PerDescoLinha and PerDescoTotal.
    double GetPerDescoLinha(kv::DataSet* ADataSet = nullptr);
    double GetPerDescoTotal();
    // Qtd x Qtd_ABC of the current line (Qtd when Qtd_ABC is 0); the memory lines by default.
    double GetQtdGeral(kv::DataSet* ADataSet = nullptr);
    // The warehouse into every memory line and detail row, while the master is edited.
    void SetArmazemLinhas(int AArmazem);
    // The SQL of an origin document's lines (SqlLinhasOrigem).
    QString GetSqlLoadLinhasFrom(TTipoDocumento AOrigem) const { return SqlLinhasOrigem(AOrigem); }

    // The series counter: reopened on the series and year, expected number of a new master.
    void OpenTipoDoc_Series();
    void SetNumerador();

    // ---- lookups
    // Positions TblArtigos on the article: by code, by alternative code when asked,
    // then by either bar code.
    bool LocateArtigo(const QString& ACodigo, bool AAlternativos);
    // The STOCK of one STOCK_ARMAZENS row; 0 without a row, article or warehouse.
    QVariant GetStockArtigo(const QString& AArtigo, const QString& ACodigo, const QVariant& AArmazem,
                            bool ALote, bool ASerie, bool AReferencia);
    // Makes the current line's lot rows agree with its lot (the memory lines by default).
    bool CheckLinhaLoteInfo(kv::DataSet* ATblLinhas = nullptr);
    // The article's lot with stock in the warehouse that expires first.
    QString GetLoteFIFO(const QString& AArtigo, int AArmazem);
    bool ExisteLote(const QString& AArtigo, const QString& ALote, QString& ALoteOrigem,
                    QDateTime& ADataFabrico, QDateTime& ADataValidade);
    bool LocateArtigoGrelhas(const QString& ACodigo);
    // Positions the lot lookup on the lot, or on the lot whose supplier's code it is.
    bool LocateArtigoLotes(const QString& ALote, const QString& AArtigo, const QVariant& AArmazem);
    bool LocateEntidade(qint64 AID);
    bool LocateObra(qint64 AID);

    // ---- validation before saving (DocClass_Validar.cpp)
    // The grid, serial-number, lot, stock and price checks in that order; their "- …"
    // lines are added to AStr. A database error reaches the caller.
    void AddIrregularidades(QStringList& AStr);
    // Runs the checks and shows what they found together under "Irregularidades no
    // Documento"; true when nothing was found. A check that cannot run (a database
    // error) is reported and answers false.
    bool IsDocValido();
    // A type whose documents charge the customer (invoices, invoice-receipts, debit and
    // delivery notes and their like): a certified type (IsDocCertificado) that is no
    // credit, neither by its current account (TIPO_CC 1) nor by its sign (SINAL -1).
    bool IsTipoDebito();
    // What closing a debit-type document fails, one "- …" line each: a total below zero,
    // a line below zero (quantity or total) and an amount discount ("Desc. € 3") above its
    // line's amount. A return is a credit note. Nothing for any other type.
    QStringList IrregularidadesDebito();

protected:
    // What the checks ask a kind, on the current memory line: the warehouse whose stock
    // a line (or one of its serial numbers, AProprio its own warehouse) is checked
    // against; the stock each of its serial numbers must have to be moved (NaN: any, as a
    // count takes what it finds); whether its
    // price is held against the cost; and the messages of the stock and price checks.
    virtual QVariant ArmazemDeStock(const QVariant& AProprio);
    virtual double StockSerieEsperado();
    virtual bool VerificaPrecoDaLinha();
    virtual QString TextoStockNegativo();
    virtual QString TextoPrecoInferiorCusto();

public:
    // A supplier document with that external number is already in the supplier's
    // current account (number and type compared in capitals; the works when not null).
    bool CheckDocOrigemExiste(qint64 AEntidade, const QVariant& AObra, const QString& ATipoDoc,
                              const QString& ANumeroOrigem, const QDateTime& ADataOrigem);
    // LINHA of the first line of the origin document with that article and code; -1
    // when none, and for origins whose lines are not searched.
    int IsArtigoInDoc(TTipoDocumento AOrigem, int ANumero, int AAno, const QString& ATipo,
                      const QString& ASerie, const QString& AArtigo, const QString& ACodigo);

    // ---- loading stored documents and copying lines from others (DocClass_Carregar.cpp)
    // The origin SQL becomes the bound stored-line table (the select query), with the
    // origin's key as its parameters, prepared.
    void InitLoadLinhasFrom(TTipoDocumento AOrigem, int ANumero, int AAno, const QString& ATipo,
                            const QString& ASerie, const QString& AVersao);
    // The header line of a copy (named ANomeDoc, none when empty) and the origin's
    // document discounts, from the first row of AFromQuery.
    void HeaderLoadLinhasFrom(TTipoDocumento AOrigem, const QString& ANomeDoc, kv::DataSet* AFromQuery);
    // The SQL of an origin line's grid rows (parameters of the key and LINHA); empty
    // for a category without them.
    static QString SqlGrelhasOrigem(TTipoDocumento AOrigem);
    // The description of the header line of a copy from the origin row.
    static QString TextoCabecalhoOrigem(const QString& ANomeDoc, kv::DataSet* AOrigem);
    // A stored row could not be loaded: the document is shown but the save refuses it,
    // since writing the memory rows back would lose the stored ones. Cleared by the
    // next complete load of the lines and by NovoDocumento.
    bool IsLoadIncompleto() const { return fLoadIncompleto; }
    // Put back by a fill that failed and restored the rows it had replaced.
    void SetLoadIncompleto(bool v) { fLoadIncompleto = v; }

protected:
    bool fLoadIncompleto = false;
    // Origin lines the last LoadLinhasFrom could not copy (told to the user as a warning;
    // a kind whose copy must be whole refuses to save on it).
    int fLinhasNaoCopiadas = 0;
    // While a load has read the articles of all its lines in one go into TblArtigos: the
    // row of each code there, where LocateArtigo finds it without asking the database (a
    // code missing from it is no article).
    const QHash<QString, int>* fArtigosLidos = nullptr;
    // The same for the size/colour references (TblArtigosGrelhas), by reference and bar
    // codes: LocateArtigoGrelhas finds them there (a code missing from it is no reference).
    const QHash<QString, int>* fReferenciasLidas = nullptr;
    // And the load's articles a promotion may reach: the others are not asked for one.
    const QSet<QString>* fArtigosComPromocao = nullptr;

private:
    // The line's VAT code and rate checked against the memory VAT rows, the company's
    // default of the document's side and the article's own rate.
    void CheckIvaLinhaCarregada();
    void LoadDetalhe(kv::MemTable* mem, kv::DataSet* st, void (TDocumento::*limpar)(),
                     void (TDocumento::*mapa)(), bool saltarOrdemNegativa);
    void LoadDetalheFrom(kv::MemTable* mem, QPointer<kv::DataSet>& bound, const QString& sql, int ANumero,
                         const QString& ATipo, int AAno, const QString& ASerie, int ADeLinha, int AParaLinha,
                         void (TDocumento::*mapa)(), bool pendentes, bool guardar);

public:
    // ---- signature of certified documents (DocClass_Hash.cpp)
    // A customer document of categories 0, 3 or 5 of the current type.
    bool IsDocCertificado();
    // A certified document names its issuer: while the company's name or tax number is
    // empty, closing, printing or sending one is refused (false, and the user is told).
    // True for any other document.
    bool CheckEmissorCertificado();
    // The master's signed text, ending with GetPrevHashText.
    QString GetHashText();
    // The signature of the document before the master's in its type, series and year.
    QString GetPrevHashText();
    // False when the document before number ANumero of the master's series is open.
    bool IsDocsAnterioresFechados(int ANumero);
    // Closes the stored document in tr with the settings' key (FecharDocumento), tells
    // the user why when it is refused, and leaves the commit to the caller.
    bool FecharDocCertificado(kv::db::Transaction& tr, const TDocItem& doc);
    // Type, series, year and number of the master's row.
    TDocItem ChaveDocMaster() const;

    // ---- numbering, states, current-account block and navigation (DocClass_Numeracao.cpp)
    // The names of the states, indexed by ESTADO + 1: "NOVO", "ABERTO", "FECHADO",
    // "ANULADO", "BLOQUEADO"; EstadoDocumentoNome gives "" for any other value.
    static const QStringList& EstadosDocumento();
    static QString EstadoDocumentoNome(int AEstado);
    // ESTADO of the master: closed or voided (not changeable), open, closed.
    bool IsDocEstadoLocked() const;
    bool IsDocAberto() const;
    bool IsDocFechado() const;
    // What the save shows for a result of CheckBloqueioCC; empty for 0.
    static QString MensagemBloqueioCC(int ABloqueio);
    // The counter's NUMERADOR, at least 1.
    int GetNextNumerador() const;
    // Appends the counter row of the type, series and the master's year (NUMERADOR 1).
    void CriarTipoDocSerie();
    // The numbering step of the transaction that stores a new master (nothing for a
    // master already stored): the typed number of a manually numbered, non-certified
    // type when it is above 0 and free, else the next one of the counter, which stays
    // locked until ATr ends and moves only when ATr commits. Throws on failure (a used
    // manual number as a unique-key violation).
    void NumerarDocumento(kv::db::Transaction& ATr);
    // Stores the new master with its number and, through AGravarDetalhes, its details
    // in one unit of work with the counter. A conflict rolls it all back and runs it
    // again; any failure leaves the master as typed, in insert state, the counter
    // unmoved, and tells the user. False then, or when the master is not new.
    bool AtribuirNumeroDocumento(const std::function<void(kv::db::Transaction&)>& AGravarDetalhes = {});
    // Lock wait (seconds, -1 the data layer's default) and retries of that unit of work.
    int NumeracaoLockTimeout = -1;
    kv::db::RetryOptions NumeracaoRetry;
    // The latest DATA used in the series (of the year, or every year for -1; below
    // ANumero in the last form); a null date when there is none.
    QDateTime GetMinAllowedDateValue(int AAno);
    QDateTime GetMinAllowedDateValue(int AAno, const QString& ATipoDoc, const QString& ASerie);
    QDateTime GetMinAllowedDateValue(int AAno, int ANumero, const QString& ATipoDoc, const QString& ASerie);
    // The first row of a select on the master's read transaction, empty when none; a
    // failure is recorded as the document's error and goes on to the caller.
    QVector<QVariant> PrimeiraLinha(const QString& ASql, const QVariantMap& AParams);
    // MAX(DATA) of the series, of AAno unless -1, below AAbaixoDe unless null.
    QDateTime UltimaData(int AAno, const QVariant& AAbaixoDe, const QString& ATipoDoc, const QString& ASerie);

protected:
    // Empties a memory table, closed and opened again.
    void LimparMemTable(kv::MemTable* table);
    // A row of the type table's current row, null when the table or column is missing.
    QVariant TipoDocValue(const QString& column) const;
    // A company setting: the bound settings row, else the data module's.
    QVariant CfgGeralValue(const QString& column) const;
    // Runs f as an engine statement: SQLError follows it, a database error is recorded
    // by the data module and goes on to the caller.
    template <typename F> auto RunStatement(F&& f) -> decltype(f());
    void NoteError(const std::exception& e);
    // What the arithmetic works on: the bound master, memory lines and VAT rows, the
    // article table (with the settings row bound) and this document's working counter.
    TDocCalcTabelas CalcTabelas();
    // The type's decimals, the company settings and the entity's exemptions.
    TDocCalcConfig CalcConfig();

    TDocTotais fTotaisDoc;
    QDateTime fSavedDocData;
    QString fTipoDoc;
    QString fFilial;
    QString fSerie = QStringLiteral("-");
    mutable QString fMoeda;
    QVariant fEntidade;
    QVariant fObra;
    TTipoEntidade fTipoEntidade = teCliente;
    const TDocKind* fKind = nullptr;
    int fDoc_StkDelta = 0;
    QVariant fDoc_CCDelta;
    std::unique_ptr<TCondicoesPagamento> fCondicoesPagamento;
    int fIsWorking = 0;
    // The kind's key columns after type, series, year and number (a budget's VERSAO).
    QStringList fChaveExtra;
    bool fLoadLinhasCheckFields = false;
    bool fLoadLinhasIgnoreLinks = false;
    bool fIsModified = false;
    bool fIsDocLoading = false;
    int fLineHandlerRuns = 0;
    struct TConstantesCarga {
        int QDecimais = 2, PDecimais = 2;
        double Cambio = 1;
        bool EstadoLocked = false, EntidadeIsentaIva = false;
        QVariant IvaVendaGeral, IvaCompraGeral; // the company's sales and purchase VAT
    };
    std::optional<TConstantesCarga> fConstantesCarga;

    QPointer<kv::DataSet> fTblUsers, fTblTipoDoc, fTblCfgGeral, fTblIvas, fTblPessoal, fTblMoedas,
        fTblArmazens, fTblArtigosCompostos, fTblStkArmz, fTblStkMovs, fTblDocLinhas, fTblDocIvas,
        fTblDocGrelhas, fTblDocNumSeries, fTblDocLotes, fTblDocCustos;
    QPointer<kv::FibDataSet> fTblTipoDoc_Series, fTblEntidades, fTblObras, fTblArtigos, fTblArtigosGrelhas,
        fTblArtigosNumSeries, fTblDocMaster;
    QPointer<kv::MemTable> fTblMemDocLinhas, fTblMemDocTempLinhas, fTblMemDocIvas, fTblMemDocTempIvas,
        fTblMemCustosLinhas, fTblMemCustosDoc, fTblMemDocGrelhas, fTblMemDocTempGrelhas, fTblMemDocNumSeries,
        fTblMemDocTempNumSeries, fTblMemDocLotes, fTblMemDocTempLotes;
    // Lookups the document makes on the company database.
    QPointer<kv::FibDataSet> fTblTabGrelhasLinhas, fTblStocksGrelhas, fTblStocksNumSeries, fTblArtigosLotes,
        fTblStocksLotes;

private:
    struct Hook {
        QPointer<kv::DataSet> ds;
        int beforePost = 0;
        int postError = 0;
    };
    // The before-post and post-error handlers move from the old table to the new one.
    void HookPostEvents(Hook& hook, kv::DataSet* ds);
    kv::FibDataSet* WorkQuery(QPointer<kv::FibDataSet>& slot);
    kv::FibDataSet* NewLookup(const QString& selectSql);
    // Drops what the document made on the company database.
    void DropCompanyObjects();
    // Tries the searches one at a time on the data set with :CODIGO; true at the first row.
    bool SearchBy(kv::FibDataSet& ds, const QStringList& conditions, const QString& codigo);
    void EliminarMemRows(kv::MemTable* table, int ALinha);

    TMyDM& m_dm;
    QPointer<kv::FibDataSet> fSelectQuery, fTmpQuery, fStockQuery;
    std::unique_ptr<kv::db::Query> fUpdateQuery;
    std::unique_ptr<kv::db::StoredProc> fWorkSP;
    struct LineHandlers {
        QPointer<kv::MemTable> ds;
        QPointer<kv::FibDataSet> master;
        int change = 0, post = 0, del = 0, novaLinha = 0, novoMaster = 0;
    } m_lineHandlers;
    bool m_emHandler = false;
    void RemoveLineHandlers();
    Hook m_masterHook, m_linhasHook, m_ivasHook, m_grelhasHook, m_numSeriesHook, m_lotesHook, m_custosHook;
    // The tables whose controls the outermost BeginWorking disabled.
    std::vector<QPointer<kv::DataSet>> m_workingDisabled;

    // ---- line pricing, article data and header defaults (DocClass_Precos.cpp)
public:
    // Fills the line at record number APos (the current one when negative) from the
    // article TblArtigos stands on; false for an inactive article or a line not edited.
    bool UpDateLinha(int APos = -1);
    // Positions TblEntidades by its key text (PK) when v is text, else by ID.
    bool LocateEntidade(const QVariant& v);
    // Every line (and grid row) into the warehouse, each line's article data read anew.
    void ChangeArmazemLinhas(const QVariant& AArmazem);
    // The key the entity discounts are looked up by: ENTIDADE_PK, else ENTIDADE_ID
    // followed by ENTIDADE_FILIAL, else CLIENTE_PK; empty without one.
    QString EntidadeDescontosKey() const;
    // The master's key columns; 0 / empty when it is missing or closed.
    int DocNumero() const;
    int DocAno() const;
    QString DocTipo() const;
    QString DocSerie() const;
    QString DocFilial() const;
    QDateTime DocData() const;
    // The master's DESTINO; -1 when it is missing, closed or has no such column.
    int Doc_Destino() const;

private:
private:
    // Runs one of the discount look-ups in a read transaction of its own, so that its
    // failure never touches the document's; false when it failed.
    bool RunDescontosProc(const QString& name, const QVariantMap& inputs, const QStringList& outputs,
                          QVariantMap& result);
    bool IsLinhaEditada() const;

    // ---- postings, reopening and voiding (DocClass_Lancamentos.cpp)
public:
    // The postings of the stored master (UpdateVencimento, LancarEmContaCorrente,
    // LancarEmMovimentosDeObra, UpDateStock above) answer false after a failure, which
    // they report with the text below and leave in SQLErrorText; the document stays
    // postable again. Each runs in the master's update transaction when the caller
    // holds it open (never committing nor rolling it back), else in a unit of work of
    // its own on it, repeated on other users' locks and committed.
    static QString MensagemErroLancamento(const QString& ADestino);
    // Reopens (AAnular false) or voids the stored document with that key, or the
    // master's: reverses its stock, current account and works when it was closed.
    // The procedure's answer: 1 done, 0 refused (nothing changed), -1 no such document;
    // 0 after a failure, which is reported. A certified document still open is signed
    // first, in the same unit (it keeps its place in the chain); when it cannot be
    // signed yet the answer is 0 and the reason is shown as a warning.
    int AnularDocumento(bool AAnular);
    int AnularDocumento(const TDocItem& ADoc, bool AAnular);

protected:
    // Runs a posting procedure on the key; true for RESULTADO > 0.
    bool ExecLancamento(const QString& AProc, const TDocItem& ADoc, const QString& ADestino);
    // Runs the procedure in the master's update transaction when it is open, else in a
    // unit of work of its own on it; false after a failure, kept in SQLErrorText. antes,
    // when given, runs first in the same transaction; when it answers false the
    // procedure is not run and the answer is 0.
    bool ExecDocProc(const QString& AProc, const QVariantMap& AInputs, int& AResultado,
                     const std::function<bool(kv::db::Transaction&)>& antes = {});

    // ---- composite articles (DocClass_Compostos.cpp)
public:
    // What TblArtigosCompostos selects: the components of the composite :CODIGO
    // (ARTIGO_ID) in ORDEM, with the component's code in CODIGO.
    static QString SqlArtigosCompostos();
    // True when the article has components; leaves TblArtigosCompostos on the first.
    // The composite's cost is recomputed first in a transaction of its own; when that
    // fails the stored cost stays and the expansion goes on.
    bool HasArtigosCompostos(const QString& ACodigo);
    // Appends one child line per component of ACodigo (the article TblArtigos stands
    // on) under the line numbered AParentLinha, when the article's kind is in ATipo;
    // true when a child was appended.
    bool CheckComposto(const QString& ACodigo, int AParentLinha, TSetTipoComposto ATipo);
    // Every child of the current line: Qtd := QtdInicial x the parent's Qtd.
    void UpDateChildLinhasQtd();
    // ---- saving (DocClass_Gravar.cpp)
public:
    // Cancels the counter row's pending change and rolls back its update transaction
    // when active; with AMaster also the master's update transaction and the unit of
    // work of a save under way.
    virtual void RollbackDocumento(bool AMaster);
    // What the save writes from a memory line and a memory VAT row: stored column and
    // memory field, each pair once.
    static QList<QPair<QString, QString>> ColunasGravadasDaLinha();
    // A stored column and the memory field it is written from and read into, for the
    // columns a later kind adds: Base the amount ÷ the rate, Base6 that rounded to 6
    // (written only), Booleano 0/1.
    struct TColunaMem {
        QString Stored, Mem;
        enum Conv { Igual, Base, Base6, Booleano } Conversao = Igual;
    };
    // The columns found on both sides; a flag missing in memory is written 0.
    static void GravarColunas(kv::DataSet* AStored, kv::DataSet* AMem, const QList<TColunaMem>& AColunas,
                              double ACambio);
    static void CarregarColunas(kv::DataSet* AMem, kv::DataSet* AStored, const QList<TColunaMem>& AColunas);
    // The same for a load that copies one column list row after row: the fields found
    // by name once and kept in ALigadas (made again when either table's fields change).
    // One ALigadas serves one column list.
    struct TColunasLigadas {
        quint64 Stored = 0, Mem = 0;
        std::vector<std::pair<int, int>> Pares;
    };
    static void CarregarColunas(kv::DataSet* AMem, kv::DataSet* AStored, const QList<TColunaMem>& AColunas,
                                TColunasLigadas& ALigadas);
    static QList<QPair<QString, QString>> ColunasGravadasDoIva();
    // A save is under way: another one asked for meanwhile (from a message box's event
    // loop, say) is refused.
    bool IsGravando() const { return fGravando; }
    // The memory line the line map reads: the attached line view while SaveLinhas walks
    // it, else the memory line table.
    kv::MemTable* LinhaEmGravacao() const;

protected:
    // The transaction the detail steps write in: the save's unit of work, else the
    // master's update transaction.
    kv::db::Transaction& GravarTransaction();
    // The master's update transaction, the company's until a master is bound.
    kv::db::Transaction& MasterUpdateTransaction();
    // The kind's key columns after the number (a budget's VERSAO) from the master.
    void CopiarChaveExtra(kv::DataSet* AStored) const;
    // UpdateToSync over the kind's tables (program names): every row of the document's
    // type, series, year and number touched, stock rows only when not void; the values
    // bound. False while working.
    bool SincronizarTabelas(const QStringList& ATabelas);

    // A detail step failed: inside a save the message waits to be shown once after the
    // rollback; alone it is shown now. A conflict with another user inside a save goes
    // on to the save's unit of work, which runs again.
    void FalhaGravar(const QString& AMensagem, const std::exception* AErro);
    // Deletes the document's stored rows of one detail table, of line ALinha when not null.
    void EliminarDetalhe(const QString& ATabela, const QVariant& ALinha);
    // Rewrites one stored detail table from its memory table: delete, then one stored row
    // per memory row the map accepts (AIncluir false skips the row).
    bool RescreverDetalhe(kv::DataSet* AStored, kv::MemTable* AMem, const std::function<bool()>& AEliminar,
                          const std::function<bool()>& AMapa, const std::function<bool()>& AIncluir,
                          const QString& AMsgGravar);

private:
    // Runs a procedure of the document's key (ANO, NUMERO, TIPO_DOC, SERIE) in tr.
    void ExecProcDocumento(kv::db::Transaction& tr, const QString& AProc);
    // Closes the stored master in tr: signs certified documents under the series lock.
    bool FecharNaGravacao(kv::db::Transaction& tr, QString& AAviso, QString& AErro);
    // A signed document keeps what it signed (the database refuses any change of it): its
    // save writes only the notes, and the document stays closed as stored.
    bool GravarDocAssinado();

    kv::db::Transaction* fGravarTr = nullptr;
    QString fGravarErro;
    bool fGravando = false;
    bool fFechadoNaGravacao = false;
    kv::MemTable* fLinhaEmGravacao = nullptr;
    QHash<QString, int> fTipoStkOrigem;
};

// The article's price column for a price code: 1 to 5 the sale prices, -1 the cost,
// -2 the purchase price; any other code the first sale price on customer documents
// and the purchase price on the others.
QString ArtigoColunaPreco(int APreco, TTipoEntidade ATipoEntidade);
