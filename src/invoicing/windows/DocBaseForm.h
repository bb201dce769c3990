#pragma once

// The base of every document editor: one window that edits one document at a time. Its
// master stands on at most one stored document (the one of its four key parameters);
// the lines live in the document object's memory tables. The master's state is the
// editor's mode: insert = a new document, edit = an open one, browse = a closed, voided
// or blocked one shown read-only. The families (invoicing, settlements, orders, stock,
// budgets, measurements) derive from it and fill in the operations marked as theirs.

#include "core/common/engine/DataSetConditions.h"
#include "core/forms/windows/ContentForm.h"
#include "core/forms/windows/EnsureForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/DocEditors.h"
#include "documents/engine/DocClass.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "invoicing/engine/RegrasLinhas.h"

#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QComboBox;
class QPlainTextEdit;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolButton;
class QWidgetAction;
class TArtigosSearchForm;
class TDocTables;
class TImportDocFromExcelForm;
class TLoadDocForm;
class TLookupField;
class TTreePopupField;
struct TResultadoLancamentos;
namespace kv {
class AnexoBlob;
class AnexosNotasBinding;
namespace db {
class Transaction;
}
} // namespace kv
namespace kv::ui {
class TLookupComboBox;
class TDataBinder;
class TDataSetActions;
class TDBGrid;
class TRibbonGroup;
} // namespace kv::ui

// The header's look-up lists every family shares (DefinirListasCabecalho).
inline constexpr const char* kListaVendedores = "DOCFACT_VENDEDORES";
inline constexpr const char* kListaCondPag = "DOCFACT_CONDPAG";
inline constexpr const char* kListaFormasPag = "DOCFACT_FORMASPAG";
inline constexpr const char* kListaLocais = "DOCFACT_LOCAIS";
inline constexpr const char* kListaRubricas = "DOCFACT_RUBRICAS";
inline constexpr const char* kListaPrecos = "DOCFACT_PRECOS";
// The entity's delivery addresses.
inline constexpr const char* kListaMoradas = "DOCFACT_MORADAS";

class TDocBaseForm : public TContentForm {
    Q_OBJECT
public:
    explicit TDocBaseForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TDocBaseForm() override;

    // ---- state shared with the families
    // The line-entry guards; the names below are the families' way to them.
    TGuardasLinha Guardas;
    int& _CurRecID = Guardas.CurRecID;
    bool _SetTipoDocActive = false;
    bool _SaveDocActive = false; // a save runs: commands do nothing
    bool _SkipDocActive = false; // a document is being loaded: navigation does nothing
    bool& _SearchProdutosActive = Guardas.SearchProdutos;
    bool& _ProdutoChangedActive = Guardas.ProdutoChanged;
    bool& CheckForGrelhasActive = Guardas.Grelhas;
    bool& CheckForNumSeriesActive = Guardas.NumSeries;
    bool& CheckForLotesActive = Guardas.Lotes;
    bool _UpDateCondPagChangeActive = false;
    int _DelChildLinhasLinha = -1;
    QString _LastProduto;
    QString& _LastLote = Guardas.LastLote;
    QVariant _LastArmazem;
    double _LastQtdTotal = 0, _LastQtd = 0;
    double _LinhaDescontoPercent = 0, _LinhaPrecoLiquido = 0;
    bool _LinhaAbaixoCusto = false, _LinhaDescontoAcimaMaximo = false, _LinhaSemStock = false,
         _LinhaSemArmazem = false;
    // The print (1), preview (2), PDF (3) or e-mail (4) button whose menu is open; 0 none.
    int CallerBarItemTag = 0;
    bool FilesOpened = false;
    // The type's flags combined with the user's rights (the families fill them in).
    bool _Doc_AUTO_CC = false;
    int _Doc_TIPO_CC = 0;
    bool _Doc_ROS = false, _Doc_StkNeg = false, _Doc_PSMA = false, _Doc_PSA = false, _Doc_PFD = false;
    bool _User_PAP = false, _User_PAI = false, _User_MSN = false, _User_VAC = false, _User_PVL = false;
    int _LastUser = -1;
    QString FormTitle;
    double RatioEuro = 1;
    int SaveAno = 0;
    int TLinhas = 0;

    // The document object and its tables (made by OpenFiles); the editor's category and
    // side, set by the family before it opens.
    TDocumento* Documento = nullptr;
    TDocTables* Tabelas = nullptr;
    // The line-entry rules over the document (made with it).
    std::unique_ptr<TEntradaLinhas> Entrada;
    TTipoDocumento TipoDocumento = tdVendasCompras;
    bool ModoClientes = true;

    // The types this editor may issue for the current user (with the side) and the same
    // without the side (the copy dialog's); values bound. Made by SetupDocSQL.
    kv::SqlCondition _TabTipoDocSQL, _TblDocWhereSQL;

    TLoadDocForm* LoadDocForm = nullptr;
    TArtigosSearchForm* fArtigosSearchForm = nullptr;

    // ---- the window's parts
    kv::ui::TDBGrid* LinhasGridView = nullptr; // "LinhasGridDBTV1"
    QComboBox* TipoDocComboBox = nullptr;      // "DocListComboBox"
    QLabel *lblNumero, *lblSerie, *lblTotal, *lblEstado;
    QDateEdit* deData;
    TLookupField *EntidadeField, *ObraField;
    QLabel *lblEntidadeNome, *lblObraNome;
    QLabel *lblIliquido, *lblDescontos, *lblIva, *lblTotalDoc;
    // The article's five sale prices, with and without VAT ("Preços do Artigo").
    QGroupBox* gbPVPArtigo;
    QLabel* lblPVPComIva[5];
    QLabel* lblPVPSemIva[5];
    kv::ui::TDataBinder* MasterBinder;

    QAction *NewButton, *SaveButton, *CloseButton, *PrintButton, *PreviewButton, *GerarPDFButton,
        *EmailButton, *CopyButton, *LoadButton, *PesquisarDocsBtn, *PrimeiroLargeButton, *AnteriorLargeButton,
        *ProximoLargeButton, *UltimoLargeButton, *SairLargeButton, *btnSaveToCC, *btnSaveToStocks,
        *btnSaveToObras, *btnSaveToBancos, *Form1Button, *Form2Button, *Form3Button, *ReportsListItems,
        *btnUpdateToSync, *btnSortLinhas, *btnTipoLetra, *CalculatorButton, *ImportLinhasButton;
    QMenu *VerPopupMenu, *PesquisarDocPopupMenu, *AccoesMenu;
    // "Formulários": the report files of the editor's report kind; the one chosen last.
    QMenu* FormulariosMenu;
    QString FormularioEscolhido;
    QLineEdit* beBarCodeSearch;
    kv::ui::TRibbonGroup *EmissaoBar, *DiversosBar, *NavegacaoBar, *FinalizacaoBar;
    // The notes and attachments of a stored document, on the pages a family gives
    // (CriarPaginasNotasAnexos), with their line actions.
    kv::ui::TDBGrid *NotasGrid = nullptr, *AnexosGrid = nullptr;
    kv::ui::TDataSetActions *NotasActions = nullptr, *AnexosActions = nullptr;

    // ---- the editor's operations (the families override them)
    virtual void UpdateStocksCaption();
    virtual bool PreencherLinhaArtigo(int ARecNo = -1);
    virtual bool ResolverCodigoLinha(const QString& ACodigo, bool AForceSearch);
    virtual void SearchProdutos(const QString& ACodigo, const QVariant& AArmazem, QString& AResultado);
    // Switches to a type and series: an unknown type keeps the current one; a type
    // without series takes "-"; typed lines survive, a shown document gives way to a
    // new one.
    virtual void SetTipoDoc(const QString& ATipoDoc, const QString& ASerie);
    // Loads the details of the document the master stands on and sets the controls: an
    // open document is held under the editor's lock and put in edit, one held elsewhere
    // is shown read-only ("!!EM USO!!"). A family reads its document in LerDocumento.
    virtual void SkipDoc();
    virtual void DoAfterSkipDoc() {}
    // The type conditions for the current user and the master on its key.
    virtual void SetupDocSQL();
    virtual bool CheckCCBloqueada(bool AShowMsg);
    virtual bool CheckEntidadeIndicada(bool AShowMsg);
    // A code typed or chosen in the current line; true when the line got an article.
    virtual bool ProdutoChanged(const QString& ANovoCodigo, bool AForceSearch);
    // ID of the document of the key; -1 when none.
    virtual qint64 NumDocExists(int NDoc, int ADoc, const QString& TDoc, const QString& SDoc);
    virtual void CheckForLotes(bool AShowDlg);
    virtual void CheckForNumSeries(bool ShowDlg);
    virtual void CheckForGrelhas();
    virtual void VerNumSeries();
    virtual bool ValidateDate(const QDateTime& ADate, QString& AErrorText);
    virtual void SetupNavigationDefs();
    // Opens the data sets on first use and switches to the type and series.
    virtual bool InitiateDlg(const QString& ATipoDoc, const QString& ASerieDoc) = 0;
    // A new document (its lines kept unless ALimparLinhas): the previous document's lock
    // given up, the permission flags of the type and user applied, the engine's new
    // document, the family's header (PrepararNovoDocumento), the controls for a new one.
    virtual void InicializarNovoDocumento(bool ALimparLinhas);
    // "&Novo": a new document, in the current series when the type follows the user's.
    virtual void NovoDocumento();
    // F7: the document saved and kept open; F8: saved, closed and posted (the family's
    // Gravar), then what follows a save (DoAfterSave). Nothing while a save runs; a
    // document that cannot be saved says why.
    virtual void GuardarDocumento();
    virtual void FecharDocumento();
    // The print-outs with the type's own template and copies (the families may say more).
    virtual void ImprimirDocumento(); // F9
    virtual void VisualizarDocumento();
    virtual void ImprimirPDFDocumento();
    virtual void EmailDocumento();
    virtual void CopiarDocumento();
    // Shows the document of the key and the window; false (with the reason shown) when
    // it cannot.
    virtual bool MostrarDocumento(const QString& TipoDoc, const QString& SerieDoc, int NumeroDoc, int AnoDoc);
    virtual void ConsultarDocumento();
    virtual void ConsultarCodigoBarras(const QString& ACodigoBarras);
    // "Pesquisar Documentos": a document of the side chosen in the category's picker; a
    // type the user may not issue is refused ("Não tem permissões para aceder a este
    // Tipo de Documento!").
    virtual void PesquisarDocumento();
    virtual void IrParaPrimeiroDocumento();
    virtual void IrParaUltimoDocumento();
    virtual void IrParaProximoDocumento();
    virtual void IrParaAnteriorDocumento();
    // "&Sair": the window closes (the kit's closing rule asks first), not during a save.
    virtual void FecharJanela();
    virtual void LancarDocumentoEmObras();
    virtual void LancarDocumentoEmStocks();
    virtual void LancarDocumentoEmContaCorrente();
    virtual void LancarDocumentoEmBancos();
    // A template of the report list or of the type ("Formulário n: ") for the output
    // whose button dropped the menu (CallerBarItemTag).
    virtual void ReportsListClickExecute();
    virtual void Form1ClickExecute();
    virtual void Form2ClickExecute();
    virtual void Form3ClickExecute();
    // After a save: closed with DOC_FNA, the closed document read-only; closed without,
    // a new document; saved only, the document stays open (shown as it stands when another
    // session took it meanwhile).
    virtual void DoAfterSave(bool AFechar);
    // The controls for a state: -1 new, 0 open, 1 closed, 2 voided, 3 blocked.
    virtual void EnableDoc(int AEstado);
    // Loads a document without showing the window; true when the master holds it.
    virtual bool LoadDocumento(const QString& TipoDoc, const QString& SerieDoc, int NumeroDoc, int AnoDoc,
                               bool ACheckLinhasFields);
    virtual void CalcularDocumento(bool ACompleto);

    // ---- the print-outs, one way for every family: print, PDF, e-mail and preview with
    // one template (empty: the type's own) and copies (-1: the type's), of the family's
    // report kind. A document being edited is saved first: closed, unless the type prints
    // open documents (PRINT_NAO_FECHA; never a certified one); when that save fails,
    // nothing goes out (the save said why). An open document is not given out otherwise.
    bool ImprimirComRelatorio(const QString& AReportName, int ACopias);
    bool ImprimirPDFComRelatorio(const QString& AReportName, int ACopias);
    bool EnviarDocumentoEmail(const QString& AReportName, int ACopias);
    // What is stored, also while it is being changed; nothing for a new document.
    void VisualizarRelatorio(const QString& AReportName);
    // The type's template n (1 to 3) and its copies on paper or in PDF.
    QString Formulario(int n) const;
    int CopiasFormulario(int n, bool pdf) const;
    // The report kind of the print-outs: the document kind's.
    virtual int TipoRelatorioSaida() const;
    // The key the report module reads the document by.
    virtual TDocKey ChaveDocumento() const;

    // Shows the document of the key when the user may open this editor.
    bool ShowDoc(const QString& TipoDoc, const QString& SerieDoc, int NumeroDoc, int AnoDoc);
    // The same with the registry's key; a family whose key has more (the budgets' version)
    // takes it from there.
    virtual bool ShowDoc(const TDocKey& AChave);
    // Opened from a command on a type: a new document of it (the current series).
    virtual bool Execute(const QString& ATipoDoc);

    // The "*" button (1) of the VAT column: the line's exemption reason.
    void EditarMotivoIsencaoIVA(int AButtonIndex);
    // Fills the price panel with the article's prices (empty for an unknown one).
    void MostrarPrecosArtigo(const QString& ACodigo);
    // "Importar Linhas de Ficheiro": a text file chosen by the user, or the one given.
    virtual void ImportLinhasButtonClick();
    void ImportarLinhasDe(const QString& ficheiro);
    // "Importar Linhas de Excel": spreadsheet rows into the lines of the document being
    // changed here (the stock-document and inventory window with AInventario), the grid
    // frozen and both line cursors quiet meanwhile; nothing for a document not being
    // changed or shown "!!EM USO!!". True when lines came in, recalculated then.
    bool ImportarLinhasExcel(bool AInventario = false);
    TImportDocFromExcelForm *ImportDocFromExcelForm = nullptr, *ImportInvFromExcelForm = nullptr;

    bool EnsureArtigosSearchForm();
    bool EnsureLoadDocForm();
    // Scrolling over the box never changes its value.
    static void DisableMouseWheel(QComboBox* box);

    // The forms menu opened from a button with that tag.
    void AbrirMenuFormularios(int tag);
    void LigarMenusDeSaida();
    void ReleTipos();                           // the type box's list read again (when it drops down)
    static bool AvisoDoPdf(const QString& pdf); // where a written PDF went, or the warning
    // "Formulários" filled with the report files of that kind the user may use.
    void PreencherFormularios(int tipoRelatorio);
    // "Ordenação": the lines sort by their headers while on.
    void OrdenarLinhas(bool on);
    // "Tipo de Letra": the lines' font (the families keep it per user).
    void EscolherTipoLetra();
    // "Calculadora": the calculator of the settings or the desktop's.
    void ChamarCalculadora();

    // The master is a new document / an open one being changed.
    bool EmInsercao() const;
    bool EmEdicao() const;
    // The state the header shows: "NOVO", "ABERTO", "FECHADO", "ANULADO", "BLOQUEADO".
    virtual QString TextoDoEstado() const;
    // The number the header shows (a family adds what its key has more).
    virtual QString TextoDoNumero() const;
    // A new document has typed lines that a move would drop.
    bool TemLinhasPorGravar() const;
    // Before the editor shows another document: what was typed and not saved is dropped
    // only after "Quer sair e perder as alterações?" (No: false, the document stays).
    bool PodeLargarDocumento();

    // The closing rule of the window kit: a save or a load under way refuses; the
    // header or a line changed by the user (or a cell being typed into) asks.
    bool CloseRefused() override;
    bool HasUnsavedChanges() override;
    void DiscardChanges() override;
    // F7, F8 and their buttons: true when the document shown is in edit; otherwise the
    // user is told why nothing can be saved (closed, voided, in use, none).
    bool PodeGravar();
    // F7 and F8 from anywhere in the window: the grid's open cell written into its line
    // first, then the save (closing with F8).
    void TeclaGravar(bool AFechar);

    // The editor's pages (made by the family, most through CriarPaginasDocumento).
    QTabWidget* pcMain = nullptr;
    QWidget *tsCabecalho = nullptr, *tsLinhas = nullptr, *tsFolhaCalculo = nullptr, *tsAnotacoes = nullptr,
            *tsAnexos = nullptr;

    // ---- the document's spreadsheet (column FOLHA_CALCULO of the header)
    // The window is made when the page is first about to show (the page shows only when
    // it could be made), and loaded from the header then; from then on it follows the
    // document shown. Freed with the editor.
    QPointer<QWidget> EmbeddedFolhaCalculoForm;
    void UsarFolhaCalculo(QTabWidget* tabs, QWidget* page);
    // The sheet of the document being shown (AbrirMaster calls it before the family sets
    // the editing state); a blob that is no workbook is said and the document shows.
    void CarregarFolhaCalculo();
    // The families' save calls it after validation and numbering, right before the
    // document is saved: a changed sheet goes into the header, in the save's unit.
    void GravarFolhaCalculo();
    // A change made in the sheet since it was loaded or saved.
    bool FolhaCalculoAlterada() const;
    // A document that cannot be saved (closed, void, blocked, held elsewhere, read in part)
    // shows its sheet read-only, so nothing typed there is lost; a sheet made later starts
    // as the last call said.
    void FolhaSoLeitura(bool soLeitura);
    // The families' state routine: only a new (-1) or an open (0) document held by this
    // editor takes changes; the sheet follows.
    bool DocEditavel(int AEstado);
    bool m_folhaSoLeitura = false;
    // The document shown takes changes, or may only be looked at (closed, voided, blocked,
    // held elsewhere, read in part): the header's editors take no typing, the master
    // refuses an edit the user starts, and the sheet is read-only.
    void DefinirEditavel(bool editavel);
    bool SoLeitura() const { return m_docSoLeitura; }

    // ---- what every family that holds documents and keeps the user's layout shares
    // The tag of the user's layout file of the lines ("_ENCLinhasGrid0.ini"), after the
    // user's definitions path.
    QString FicheiroGrelha;
    QString GetGridIniFile(int userId) const;
    // The lines' layout, the last type ("TipoDoc") and the lines' font of a user, in the
    // section of the editor's access key.
    virtual void GuardarDefinicoes(int userId);
    virtual void CarregarDefinicoes(int userId);
    // Another user opens the editor: the one before's settings written, this one's read;
    // true when the user changed.
    bool TrocarUtilizador();
    // The opening's type: the one asked for, else (the window not shown yet) the user's last
    // one, else the first the editor offers; switched to in the series.
    void EscolherTipoInicial(const QString& ATipoDoc, const QString& ASerieDoc);
    // The open document the editor holds (its row locked against other editors).
    bool DocumentoBloqueado() const;
    // "!!EM USO!!": another session or window holds the document on screen.
    bool EmUso() const { return m_emUso; }
    // The profit columns ("Custo Un.", "Custo Total", "Lucro €", "Lucro %") and the margin
    // panel follow the user's DOC_LUCRO; a suppliers' editor never shows the profit.
    void ActualizarVisibilidadeLucro();
    QWidget* MargemPanel = nullptr;
    // Ctrl+F5: the closed document's stock taken back, after the question and with the
    // change right of the editor; nothing for a new or open document.
    void ReverterStock();
    // The notes and attachments pages: shown for a stored document, hidden (their data
    // closed) for a new one.
    void ActivarAnexosNotas(bool AActivar);

    // ---- the header's reactions every family shares (DocBaseForm_Cabecalho.cpp)
    // Lines and header may be changed now: a new or open document held here.
    virtual bool LinhasEditaveis() const;
    // Every line again when complete (else the VAT rows and totals), the focused line kept.
    virtual void RecalcularLinhas(bool ACompleto);
    // The family's margin label after the amounts changed (none in the base).
    virtual void ActualizarMargemPercent() {}
    // What the user changed in the header: the field's reaction.
    void CampoDoCabecalho(const QString& campo);
    // The entity in ENTIDADE_ID: its defaults applied by the engine, then the header's
    // part (currency, labels, addresses, payment condition). An id that is no entity of
    // the side is not kept.
    void EntidadeChanged();
    // The entity's and works' moves (0 first, 1 previous, 2 next, 3 last) through their
    // lists, while the document takes changes.
    void NavegarEntidades(int direccao);
    void NavegarObras(int direccao);
    // The four moves («, ‹, ›, ») beside the entity's and the works' keys.
    void AcrescentarNavegacaoChaves();
    // The rubric (RUBRICA_ID) as a drop-down tree in `holder`, first levels in bold, with
    // "X" clearing it while the document takes changes.
    TTreePopupField* CriarArvoreRubricas(QWidget* holder);
    void AbrirMoradasEntidade(const QVariant& pk);
    void MoradaEntregaChanged();
    void MostrarMoradaEntrega();
    void LimparMoradaEntrega();
    // The works in OBRA_ID: its label, and in a customers' editor its customer.
    void ObraChanged();
    void MoedaChanged();
    void ActualizarTituloMoeda();
    // "$": the document's exchange rate typed in (with DOC_ALTERA_CAMBIO).
    void AlterarCambio();
    // The date (or a supplier document's own date) changed: its rate and due date.
    void DataDoDocumentoChanged();
    void CondPagChanged();
    void ActualizarVencimento();
    // A header warehouse moves every line to it.
    void ArmazemChanged();
    // The document's date box changed: refused dates go back, a new document follows the
    // year's counter (the family connects its date box).
    void DataAlterada();
    // The family's header parts the reactions write to (null: none).
    QPlainTextEdit *meDadosEntidade = nullptr, *meMoradaEntrega = nullptr;
    kv::ui::TLookupComboBox* lcbMoradasEntrega = nullptr;
    // "X" beside the delivery addresses (CriarQuadroEntidade).
    QToolButton* btnLimparMorada = nullptr;
    // The ribbon's "Armazém:" of the stock families (CriarEscolhaArmazemLinhas).
    kv::ui::TLookupComboBox* cbArmazemLinhas = nullptr;
    QLabel* lblTituloTotal = nullptr;
    kv::FibDataSet* ibtEntidadesMoradas = nullptr;

    // ---- the line grid every family with article lines shares (DocBaseForm_Linhas.cpp)
    // The rules of the line table (made by LigarLinhas, with the family's reach).
    std::unique_ptr<TRegrasLinhas> Regras;
    // "Eliminar Todas as Linhas": after the question, one empty line is left.
    void EliminarTodasLinhas();
    // The grid takes typing on the current line (not on a read-only one).
    void ActualizarEdicaoLinhas();
    // A key in a cell; true when taken.
    bool LinhasGridDBTV1EditKeyDown(const QString& campo, QKeyEvent* e);
    bool LinhaPrecoKeyDown(QKeyEvent* e);
    bool LinhaCodigoKeyDown(QKeyEvent* e);
    bool LinhasGridDBTV1EditKeyPress(const QString& campo, QKeyEvent* e);
    // Lines typed from the keyboard: Enter or Tab on a code goes to the quantity, Enter on
    // the last line's quantity posts it and opens the next, Down on the last line opens
    // a new one. True when taken.
    bool EntradaPorTeclado(const QString& campo, QKeyEvent* e);
    // The line being typed is posted, its totals with it; false when refused (said).
    bool GravarLinha();
    // The line is posted (its totals with it) and a new one opened at its code.
    void GravarLinhaEAbrirNova();
    // A new document shows a line to type in after every change of its header (a reaction
    // may have dropped the untouched one), unless its type starts from another document.
    void GarantirPrimeiraLinha();
    // What the open cell editor holds goes into the line's field; false when refused.
    bool EscreverCelula(const QString& campo);
    // A button of a cell: the code's search (0) and new article (1), the description's
    // and observation's text boxes, clearing the observation, the lot, the discounts, the
    // VAT's exemption reason.
    void LinhasGridDBTV1ButtonClick(const QString& campo, int botao);
    void ProdutoButtonClick(int botao);
    void DescontoButtonClick(const QString& campo);
    // A code typed into the line's cell.
    void ProdutoEditValueChanged(const QString& codigo);
    // Leaving the code cell of a grid reference line appends a line.
    void LinhasGridDBTV1FocusedItemChanged(const QString& anterior, const QString& actual);
    void LinhasGridDBTV1FocusedRecordChanged();
    // The ribbon's line commands.
    void PesquisarArtigos();
    void VerFichaProduto();
    void VerGrelhaLinha();
    void FormulaLinha();
    void DocRecalc();
    void VerEquivalencias();
    void PersonalizarColunas();
    // The three pop-ups: false when refused (nothing opens); the data sets open only
    // while their pop-up shows.
    bool bsiPVPArtigoPopup();
    bool bsiStocksArtigoPopup();
    void bsiStocksArtigoCloseUp();
    bool bsiUltimosMovimentosPopup();
    void bsiUltimosMovimentosCloseUp();
    kv::ui::TDataSetActions* LinhasActions = nullptr;
    QAction *DataSetInsert1 = nullptr, *DataSetPost1 = nullptr, *DataSetCancel1 = nullptr,
            *DataSetEdit1 = nullptr, *DataSetDelete1 = nullptr, *EliminarTodasLinhasButton = nullptr,
            *CustomizeGridButton = nullptr, *PesquisarArtigosButton = nullptr, *VerFichaProdutoButton = nullptr,
            *VerNsSerieButton = nullptr, *VerGrelhaButton = nullptr, *FormulaButton = nullptr,
            *DocRecalcButton = nullptr, *btnVerEquivalencias = nullptr;
    QToolButton *bsiPVPArtigo = nullptr, *bsiStocksArtigo = nullptr, *bsiUltimosMovimentos = nullptr;
    QMenu *PVPArtigoMenu = nullptr, *StocksArtigoMenu = nullptr, *UltimosMovimentosMenu = nullptr;
    kv::FibDataSet *ibtStocksArtigo = nullptr, *ibtUltimosMovimentos = nullptr;
    kv::ui::TDBGrid *StocksArtigoGrid = nullptr, *UltimosMovimentosGrid = nullptr;

protected:
    // What a family's line grid offers beyond the common part.
    struct TOpcoesLinhas {
        bool precosArtigo = false; // "Preços do Artigo"
        bool numSeries = false;    // "Ver Nºs de Série desta linha"
        // "Equivalências" lists also the articles that have the line's article as theirs.
        bool equivalenciasAmbos = false;
        // The family hooks its own rules on the line table (the stock families): LigarLinhas
        // makes no TRegrasLinhas.
        bool regrasProprias = false;
    };
    TOpcoesLinhas m_opcoesLinhas;
    // The line actions, commands, pop-ups and the ribbon page "Linhas" (in the constructor).
    void CriarLinhas(const TOpcoesLinhas& opcoes);
    // The grid and the rules on the document's lines (after OpenFiles).
    void LigarLinhas();
    // The line rules that reach the family's lines.
    virtual TRegrasLinhas::Alcance AlcanceRegrasLinhas() const { return {}; }
    // A command this version does not have yet.
    void NaoDisponivel(const QString& o);
    // What LigarLinhas hooked onto the document's tables, undone when the editor goes.
    QList<std::function<void()>> m_desligarLinhas;

    // A reaction runs once: what it writes itself does not start others.
    struct TReagindo {
        bool& b;
        explicit TReagindo(bool& flag) : b(flag) { b = true; }
        ~TReagindo() { b = false; }
    };
    bool m_reagindo = false;
    bool m_revertendoData = false;
    // emFalta: the entity asked for is not there.
    void MostrarEntidade(bool emFalta = false);
    // The data set of the entity's delivery addresses, on the side's table.
    void PrepararMoradasEntidade();
    // The header's lists: sellers, payment conditions and forms, places, rubricas and
    // the five price columns.
    void DefinirListasCabecalho();
    // The permission flags of a new document from its type and the user (the same table
    // for every family), the lines' columns and the header's warehouse set by them.
    void AplicarPermissoes();
    // The row lock of the open document on screen, in a transaction of the editor's own
    // (no wait: held elsewhere, false); given up around the editor's own writes and
    // taken again after them.
    bool Bloquear();
    void RetomarBloqueio();
    void Desbloquear();
    // The statement that locks the master's row by its ID.
    virtual QString SqlBloqueio() const;
    bool m_emUso = false;
    bool m_docSoLeitura = false;
    bool m_primeiraLinhaPendente = false;
    // The window's closing wrote the user's settings and nothing showed since.
    bool m_definicoesEscritas = false;

    // ---- what differs between the families in SkipDoc (DocBaseForm_Documentos.cpp).
    // What the previous document left (besides the lock), cleared before the next is read.
    virtual void LimparEstadoDeLeitura() {}
    // What stays quiet while a document is read (grids not painted, tables not followed);
    // given back when the reading ends.
    virtual std::shared_ptr<void> SilenciarLeitura() { return {}; }
    // Reads the document the master stands on into the editor (entity, works, lines...),
    // the document working.
    virtual void LerDocumento() {}
    // True: the document is read first (the editor's tables written while reading) and
    // held after; false: held first, then read.
    virtual bool LerAntesDeBloquear() const { return false; }
    // Read first: false when what was read may only be looked at (not held, not edited).
    virtual bool PodeSerBloqueado() { return true; }
    // The reading failed (its error shown), in the stored state AEstado (-1 unknown): what
    // was read is only looked at, since saving it would write over the rows not read.
    virtual void LeituraFalhou(int AEstado) { LargarDocumentoMalLido(AEstado > 0 ? AEstado : 1); }
    // The document read and not modified: the header shown.
    virtual void MostrarDocumentoLido() { ActualizarCabecalho(); }
    // After a failed reading: the document only looked at, out of edit and not held.
    void LargarDocumentoMalLido(int AEstado);
    // A note or attachment refused for a right says so ("Opção não autorizada!"); off,
    // the refusal is silent.
    bool AvisarDireitosNotas = false;
    // A note or attachment whose table refers to the master row gives this editor's lock
    // up for its write; a family whose notes refer to nothing keeps it (off).
    bool NotasLargamBloqueio = true;
    // The page of the lines (where a hidden notes or attachments page gives way to).
    QWidget* PaginaLinhas = nullptr;

    // Makes the document object (DocumentoClass) and its tables for the editor's
    // category and side, opens them and binds them; FilesOpened after. False, with the
    // error shown, when they cannot open.
    bool OpenFiles();
    virtual TDocumento* CriarDocumento();
    // The line-entry rules, with the window's dialogs behind their callbacks.
    virtual std::unique_ptr<TEntradaLinhas> CriarEntradaLinhas();
    // The header strip, lines and totals follow the master and the lines.
    void ActualizarCabecalho();
    // The entity's and works' names beside their keys.
    virtual void MostrarNomes();
    virtual void ActualizarTotais();
    // The master on the key, re-read; then SkipDoc. A kind with versions is given the
    // version as well (empty: the one the master had).
    void AbrirMaster(int numero, int ano);
    void AbrirMaster(int numero, int ano, const QString& versao);
    // A document of another series than the current one, for a user who may not: the
    // message, and false.
    bool VerificarSerie(const QString& serie);

    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    // The family's save before an output (AProcessar: with the closing's postings); false
    // when nothing was stored.
    virtual bool GravarParaSaida(bool AFechar, bool AProcessar);
    // What a closing save before printing leaves for after the paper.
    virtual void DepoisDeImprimir() {}
    // Saves a document being edited; false when there is nothing to give out.
    bool PrepararSaida(bool AProcessar, bool& AGravouAgora, bool& AFechouAgora);
    // The e-mail address of the document's own entity (empty when it has none).
    virtual QString EmailDaEntidade();
    // The forms menu's action for the button that dropped it.
    void AccaoDoFormulario(const QString& nome, int copias, int copiasPdf);

    // ---- the save and closing of the editors whose closing posts through the document
    // kit: orders, stock documents, inventories, productions (DocBaseForm_Gravar.cpp).
    // The cell and line being typed posted, the lines recalculated (every one when
    // ACompleto); false when that failed (shown).
    bool AcertarLinhasAntesDeGravar(bool ACompleto);
    // The checks' lines shown together ("Irregularidades no Documento", with the closing's
    // footer when ARodape); true when there are none.
    bool SemIrregularidades(const QStringList& AFalhas, bool ARodape);
    // A new document asks first when the company wants it (DOC_CONFIRMA); false when refused.
    bool ConfirmarNovoDocumento();
    // The store: closing with the kit's postings (what they did in ALancamentos), else a
    // plain save, the delivery address typed in the entity's box with the header; the
    // editor's lock given up meanwhile and taken again. False when nothing
    // was stored (an open document goes back to edit). AAntesDeFechar runs just before a
    // closing, with the controls quiet.
    bool GravarComLancamentos(bool AFechar, TResultadoLancamentos& ALancamentos,
                              const std::function<void()>& AAntesDeFechar = {});
    // "Lançar em Stocks" of the closed or voided document shown, not being changed.
    void LancarStocksDoFechado(TResultadoLancamentos& ALancamentos);
    // ---- the steps of a new document (InicializarNovoDocumento) that differ by family
    // A new document keeps the works of the one before and has no entity.
    bool NovoMantemObra = false;
    // Before the engine's new document, the permissions applied.
    virtual void AntesDoNovoDocumento() {}
    // The family's part of the new document's header, after the engine's.
    virtual void PrepararNovoDocumento() {}
    // What the family shows of the new document, before the header strip follows.
    virtual void MostrarNovoDocumento() {}
    // What a closing that leaves the stored document on screen reads again (the values the
    // database made when it closed); nothing in the base.
    virtual void DepoisDeFechar() {}
    // What the window's closing leaves (when it is hidden): the lock given up, the user's
    // settings written, no type, so that the next opening starts afresh.
    virtual void JanelaFechada();
    // The family's store for F7 (AFechar false) and F8: false when nothing was stored (what
    // failed was said).
    virtual bool Gravar(bool AFechar);

    // ---- the editor's pages (DocBaseForm_Paginas.cpp)
    // What the lines' page shows of the totals under the grid: all of them, the document's
    // total alone (no VAT or discounts), or none (the family shows them elsewhere).
    enum class TTotaisLinhas { Todos, SoTotal, Escondidos };
    // "pcMain" with the header's, the lines' (the grid and the totals moved there), the
    // sheet's, the notes' and the attachments' pages, in the window's body.
    void CriarPaginasDocumento(TTotaisLinhas ATotais);
    // The totals show the document's total alone (TTotaisLinhas::SoTotal).
    bool m_soTotal = false;
    // The notes and attachments pages made and read when first shown, the lines' page
    // giving the keyboard to the grid and shown first.
    void LigarPaginasDocumento(QWidget* APaginaLinhas);

    // The entity's box (ATitulo): its billing address, and the delivery address chosen among
    // the entity's or typed, "X" clearing it.
    QGroupBox* CriarQuadroEntidade(const QString& ATitulo);
    // "Campos do Utilizador" (captioned ATitulo) in ATabs: the header's twelve user fields,
    // three a row, each in a box named by its field until TitulosCamposUtilizador names it.
    void CriarCamposUtilizador(QTabWidget* ATabs, const QString& ATitulo);
    QMap<QString, QGroupBox*> m_camposUtilizador;
    // The header's two observations, a page each of ATabs.
    void CriarObservacoes(QTabWidget* ATabs);
    // The captions the company gave to the user fields: a header's box from the settings'
    // column APrefixoCabecalho + field ("E_USER1C"), a line's column from APrefixoLinhas +
    // field (no prefix: the lines keep theirs).
    void TitulosCamposUtilizador(const QString& APrefixoCabecalho, const QString& APrefixoLinhas);

    // A family that posts to stock alone: "Lançar em Stocks" shown (the state enables it),
    // the other postings hidden, the save buttons saying what ADocumento ("o documento")
    // posts.
    void SoLancamentoEmStocks(const QString& ADocumento);
    // The header strip without the entity's and works' keys (documents that have none).
    void SemEntidadeNemObra();
    // "Armazém:" in the ribbon: the warehouse the next lines take, AEscolhido told of a choice.
    void CriarEscolhaArmazemLinhas(std::function<void(const QVariant&)> AEscolhido);

    // The bars and grids of the notes and of the attachments on the two pages.
    void CriarPaginasNotasAnexos(QWidget* paginaNotas, QWidget* paginaAnexos);
    // Binds them to the kit's notes and attachments (after OpenFiles): each needs the
    // editor's right to add, change or delete (and a confirmation to delete), and a
    // stored document ("Guarde o documento primeiro!!").
    void LigarNotasAnexos();

private:
    std::unique_ptr<kv::db::Transaction> m_bloqueio;
    QWidget *m_paginaNotas = nullptr, *m_paginaAnexos = nullptr;
    std::unique_ptr<kv::AnexoBlob> m_anexosBlob;
    std::unique_ptr<kv::AnexosNotasBinding> m_notasBinding, m_anexosBinding;
    QList<std::function<void()>> m_desligarNotas;
    void buildRibbon();
    void buildBody();
    void preencherTipos();
    // Runs f while no save or load is under way; errors are shown.
    template <typename F> void comando(F&& f);
    QList<QMetaObject::Connection> m_masterLinks;
};

// The document editor registry shows the category's and side's documents in the editor
// `ensure` gives.
void RegisterDocEditor(TTipoDocumento categoria, int side, std::function<TDocBaseForm*()> ensure);

// Registers an editor family: its window, hosted in a tab and kept for the company, opens
// from the commands of `openerKey` (their argument, a type of "Documentos Disponíveis",
// is Execute's), and the registry shows its documents in it.
template <class Form>
void RegisterDocEditorWindow(const QString& openerKey, TTipoDocumento categoria, int side) {
    RegisterWindowOpener(
        openerKey, QString::fromLatin1(Form::staticMetaObject.className()), TWindowLifetime::PerCompany, true,
        [](TMyDM& dm, QWidget* parent) -> QWidget* { return new Form(dm, parent); },
        TWindowRunWithArgument(
            [](QWidget* w, const QString& tipo) { static_cast<Form*>(w)->Execute(tipo); }));
    RegisterDocEditor(categoria, side,
                      [openerKey] { return qobject_cast<TDocBaseForm*>(EnsureRegisteredWindow(openerKey)); });
}
