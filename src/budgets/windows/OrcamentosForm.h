#pragma once

// The budget editor: one window per side (customers' budgets issued, suppliers' budgets
// registered) over one budget version at a time. The header, the lines with their cost
// details, the indirect costs and the version's modes are here (OrcamentosForm_Cabecalho
// and OrcamentosForm_Linhas hold the header's and the grids' parts); the other tabs are
// filled by their own parts of the program.

#include "invoicing/windows/DocBaseForm.h"

#include <QColor>
#include <QMap>
#include <QVariant>
#include <functional>
#include <memory>

class QComboBox;
class QFontComboBox;
class QKeyEvent;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTextEdit;
class QToolBar;
class QToolButton;
class TOrcamento;
class TOrcEvolucao;
enum class TOrcComandoTexto;
class TPivotOpcoes;
class TOrcEntradaCustos;
class TOrcEntradaLinhas;
class TImportOrcFromExcelForm;
class TPivotModel;
class QTableView;
class TTreePopupField;
namespace kv {
namespace db {
class Transaction;
}
namespace pivot {
class TPivotEngine;
}
namespace ui {
class TDBGrid;
class TDataSetActions;
} // namespace ui
} // namespace kv

// The look-up list of the budget states (TAB_ESTADOSORCAMENTOS), defined by the header.
inline constexpr const char* kOrcListaEstados = "ORC_ESTADOS";

class TOrcamentosForm : public TDocBaseForm {
    Q_OBJECT
public:
    struct Lado {
        bool clientes;
        int acesso;         // help context and access key
        const char* titulo; // the window's caption
        const char* chaveJanela;
    };
    TOrcamentosForm(TMyDM& dm, QWidget* parent, const Lado& lado);
    ~TOrcamentosForm() override;

    // The document object (the base's Documento).
    TOrcamento* Orcamento = nullptr;
    // True while the text bar follows the caret: its font boxes then change nothing.
    bool FTextUpdating = false;
    // The chapter prefix of the last line posted; new lines take it.
    QString _LastPrefixo_Capitulo;

    // ---- line entry and chapters (OrcamentosForm_Capitulos.cpp)
    // The lines' events, codes, chapter levels and deletes (made with the document).
    std::unique_ptr<TOrcEntradaLinhas> EntradaOrc;
    kv::ui::TDataSetActions* LinhasActions = nullptr;
    QAction *AvancarCapituloButton = nullptr, *RetrocederCapituloButton = nullptr,
            *PesquisarArtigosButton = nullptr, *VerFichaProdutoButton = nullptr;
    // "Importar Linhas de Excel": the budget's own import (chapters from marked rows); the
    // whole budget recalculated when lines came in.
    QAction* ImportarExcelButton = nullptr;
    bool ImportarLinhasOrcExcel();

    // ---- commands over all the lines and the lines' view (OrcamentosForm_Comandos.cpp)
    QAction *EliminarTodasLinhasButton = nullptr, *PercentagensButton = nullptr, *ValoresButton = nullptr,
            *EcraInteiroButton = nullptr;
    // "Eliminar Todas as Linhas": after the question, one empty line and no cost rows.
    void EliminarTodasLinhas();
    // "%" and "$": the bulk dialogs, then the whole budget recalculated when applied.
    void AlterarMargensLinhas();
    void AlterarValoresCustos();
    // "Visualizar em Ecrã Inteiro": header and ribbon hidden, the window maximised.
    void EcraInteiro(bool on);
    bool EmEcraInteiro() const { return m_ecraInteiro; }
    // The lines grid selects single cells (it has the focus and takes changes).
    bool CelulasSeleccionaveis() const;
    QLabel* lblStocks = nullptr;
    // "Procurar Artigos": the chosen article on the row of the focused grid.
    void ProcurarArtigos();
    // The article record of a code that is an article.
    void VerFichaArtigo(const QString& ACodigo);

    // ---- cost details, indirect costs and their analysis (OrcamentosForm_Custos.cpp)
    std::unique_ptr<TOrcEntradaCustos> EntradaCustos;
    // "Análise", page "Tabela Dinâmica": every cost detail of every line.
    std::unique_ptr<kv::pivot::TPivotEngine> AnaliseMotor;
    TPivotModel* AnaliseModelo = nullptr;
    QTableView* AnaliseGrid = nullptr;
    // Its field strip and totals options, as the pivot window has them.
    TPivotOpcoes* AnaliseOpcoes = nullptr;
    QToolButton* btnPersonalizarAnalise = nullptr;
    void MostrarAnalise();
    void PersonalizarAnalise();

    // The user's layout file of a grid: part "L" lines, "CL" cost details, "CD" indirect
    // costs; the side's digit after it.
    QString GetGridIniFile(int userId, const QString& parte) const;

    // ---- opening and the version shown
    bool InitiateDlg(const QString& ATipoDoc, const QString& ASerieDoc) override;
    // One version given its type, series, letter, number and year.
    bool ShowDoc(const QString& TDoc, const QString& SDoc, const QString& VDoc, int NDoc, int ADoc);
    bool ShowDoc(const TDocKey& AChave) override;
    using TDocBaseForm::ShowDoc;
    void SetupNavigationDefs() override;
    void InicializarNovoDocumento(bool ALimparLinhas) override;
    void EnableDoc(int AEstado) override;
    QString TextoDoEstado() const override;
    QString TextoDoNumero() const override;
    void UpdateStocksCaption() override;
    // The version shown is held by another editor, or could not be loaded whole: only to
    // be looked at.
    bool SoConsulta() const { return m_emUso || m_soConsulta; }
    // The open version this editor holds (its row locked against other editors, and
    // against the reopen window).
    bool VersaoBloqueada() const { return DocumentoBloqueado(); }
    // Lines and header take changes now.
    bool Editavel() const;

    // ---- saving, closing and output (OrcamentosForm_Gravar.cpp; the print-outs are the
    // base's, of the budgets' report kind, with the version in the key)
    // The save: the checks ("Irregularidades no Documento"), the confirmation of a new
    // budget, the texts, then the document's own save in a unit of work of its own (this
    // editor's lock given up around it). False when nothing was stored; a new budget
    // whose save failed stays as typed, to try again.
    bool GravarDocumento(bool AFechar);
    bool ValidarDocumento(bool AFechar);
    void DoAfterSave(bool AFechar) override;
    void FecharJanela() override;
    void CopiarDocumento() override;
    void LancarDocumentoEmObras() override;

    // ---- versions, navigation and award (OrcamentosForm_Versoes.cpp)
    // "Nova versão deste Orçamento": the next version copied from what is stored for the
    // version shown (the editor stays on it); needs the right to create.
    void CriarNovaVersao();
    // Another version of the budget shown (a double click in "Versões").
    void MostrarVersao(const QString& AVersao);
    // The id of a budget version; -1 when there is none.
    qint64 LocalizarOrcamento(int ANumero, int AAno, const QString& AVersao, const QString& ASerie,
                              const QString& ATipo);
    void IrParaPrimeiroDocumento() override;
    void IrParaUltimoDocumento() override;
    void IrParaProximoDocumento() override;
    void IrParaAnteriorDocumento() override;
    void ConsultarDocumento() override;
    void PesquisarDocumento() override;
    // "&Adjudicar": a closed version awarded and, when its type launches into works,
    // launched, in one unit of work; needs the right to change.
    void AdjudicarOrcamento();
    // Reopens the "Versões" list on the budget shown.
    void AbrirVersoes();
    kv::FibDataSet* ibtDocVersoes = nullptr;
    kv::ui::TDBGrid* VersoesGrid = nullptr;
    QAction* NovaVersaoButton = nullptr;

    // ---- the texts (OrcamentosForm_Textos.cpp): "Texto 1" and "Texto 2" with their bar,
    // stored as RTF in TEXTO1 and TEXTO2 of the version
    QTabWidget* pcEditorTexto = nullptr;
    QToolBar* BarraTextos = nullptr;
    QAction *actCortar = nullptr, *actCopiar = nullptr, *actColar = nullptr, *actLimparTudo = nullptr,
            *actNegrito = nullptr, *actItalico = nullptr, *actSublinhado = nullptr, *actEsquerda = nullptr,
            *actCentro = nullptr, *actDireita = nullptr, *actMarcas = nullptr, *actEditorAvancado = nullptr;
    QFontComboBox* cbLetra = nullptr;
    QComboBox* cbTamanhoLetra = nullptr;
    QToolButton* btnCorLetra = nullptr;
    // The text the bar acts on: the page shown of the two.
    QTextEdit* EditorTextoActual() const;
    // The bar shows the caret's format (FTextUpdating while it does).
    void ActualizarBarraTextos();
    // "Cor da Letra": the colour chosen for the selection.
    void CorDaLetra(const QColor& cor);
    // "Editor de Texto Avançado" on the current text.
    void EditorTextoAvancado();
    // The texts of the version the master stands on, or into the master for its save.
    void CarregarTextos();
    void GuardarTextos();
    void LimparTextos();

    // ---- follow-up, notes and attachments (OrcamentosForm_Evolucao.cpp)
    TOrcEvolucao* Evolucao = nullptr; // made with the tables (LigarEvolucao)
    kv::ui::TDBGrid* EvolucaoGrid = nullptr;
    kv::ui::TDataSetActions* EvolucaoActions = nullptr;
    // The follow-up, the notes and the attachments shown (a stored version) or hidden
    // and closed (a budget never stored).
    void SetAuxTablesActive(bool AValue);
    // "..." of NOTAS: the memo editor while the entry is edited.
    void EditarNotasEvolucao();

    // ---- the header (OrcamentosForm_Cabecalho.cpp)
    void EntidadeChanged();
    void ObraChanged();
    void MoedaChanged();
    void DataAlterada();
    void ClienteGenerico();
    // A works chosen in the picker: written into the master while it is edited; else,
    // with the change right and the user's yes, into every version of the budget that is
    // not void.
    void ObraEscolhida(const QVariant& obra);
    void ActualizarTituloMoeda();
    // The labels of the header from the master as it stands.
    void MostrarCabecalho();

    // ---- the grids (OrcamentosForm_Linhas.cpp)
    void RecalcularDocumento(bool ACompleto);
    void RecalcularComCustosIndirectos();
    void PersonalizarColunas();
    // "Tipo de Letra": the lines' font, which both cost grids follow.
    void TipoDeLetra();
    // The lines grid at its first visible column, scrolled to its left edge.
    void LinhasNoInicio();
    void ActualizarMargemPercent();

    // The window's parts.
    QTabWidget* pcCabecalho;
    QWidget *tsConteudo, *tsCustosIndirectos, *tsTextos, *tsCalculos, *tsVersoes, *tsAnalise;
    QWidget *tsDiversos, *tsFinanceiro, *tsCamposUtilizador, *tsEvolucao;
    kv::ui::TDBGrid *CustosLinhasGrid, *CustosDocGrid, *IvasGrid;
    QSplitter* CustosSplitter;
    QPushButton* btnClienteGenerico;
    QToolButton *btnCambio, *btnRecalcular;
    QMenu* RecalcularMenu;
    QAction *RecalcularSemCIButton, *RecalcularComCIButton, *PersonalizarColunasButton, *AdjudicarButton;
    QLabel *lblMargemPercent, *lblResponsavelNome, *lblTituloTotal;
    TLookupField* ObraEdit;
    TTreePopupField* RubricaField;
    QTextEdit *Texto1, *Texto2;
    // The captions of the user fields (" User1N " …, or the company's own).
    QMap<QString, QLabel*> CamposUtilizador;

protected:
    TDocumento* CriarDocumento() override;
    bool Gravar(bool AFechar) override;
    bool GravarParaSaida(bool AFechar, bool AProcessar) override;
    // The bands of our costs and of the sale's split, hidden and out of the column chooser.
    void EsconderBandasDeCusto();
    void MostrarNomes() override;
    void ActualizarTotais() override;
    void showEvent(QShowEvent* e) override;
    QString SqlBloqueio() const override;
    // The version the master stands on, read whole before it is held: an open one is
    // edited here unless another editor holds it ("!!EM USO!!", read-only).
    void LimparEstadoDeLeitura() override;
    std::shared_ptr<void> SilenciarLeitura() override;
    void LerDocumento() override;
    bool LerAntesDeBloquear() const override { return true; }
    bool PodeSerBloqueado() override;
    void LeituraFalhou(int AEstado) override;
    void MostrarDocumentoLido() override;

private:
    void CriarPaginaVersoes();
    void CriarTextos();
    bool TextoActua(TOrcComandoTexto comando) const;
    void AplicarFormato(TOrcComandoTexto comando, const std::function<void(QTextEdit*)>& aplicar);
    void CriarEvolucao();
    void LigarEvolucao();
    void AbrirPaginasAuxiliares();
    bool m_auxActivas = false;
    QColor m_corLetra;
    void Navegar(int passo);
    void ReverMestre();
    void CriarPaginas();
    void CriarCabecalho();
    void LigarCabecalho();
    void CriarGrelhas();
    void LigarGrelhas();
    void CriarBarraLinhas();
    void CriarComandosLinhas(QToolBar* barra, QAction* aposLinhas, QAction* aposArtigos, QToolBar* vista);
    void ActualizarComandosLinhas();
    bool m_ecraInteiro = false;
    bool m_estavaMaximizada = false;
    TImportOrcFromExcelForm* m_importOrc = nullptr;
    void LigarEntradaLinhas();
    void ActualizarEdicaoLinhas();
    bool LinhasKeyDown(const QString& campo, QKeyEvent* e);
    void LinhasButtonClick(const QString& campo, int botao);
    // The text of the cell being typed into written to the current line; false when refused.
    bool EscreverCelula(const QString& campo);
    void CriarAnalise();
    void LigarCustos();
    bool CustosKeyDown(kv::ui::TDBGrid* g, const QString& campo, QKeyEvent* e);
    void CustosButtonClick(kv::ui::TDBGrid* g, const QString& campo, int botao);
    void CampoDoCabecalho(const QString& campo);
    void MostrarEntidade(bool emFalta);
    void LegendasCamposUtilizador();
    void FormatosDosTotais();
    // Grids and header take changes or not.
    void ModoEdicao(bool editavel);
    void GuardarDefinicoes(int userId) override;
    void CarregarDefinicoes(int userId) override;

    const Lado m_lado;
    bool m_soConsulta = false;
    bool m_reagindo = false;
    // A cost row being posted as the focus left its grid.
    bool m_gravandoCusto = false;
    bool m_revertendoData = false;
    QList<std::function<void()>> m_desligar;
};

class TOrcamentosCliForm : public TOrcamentosForm {
    Q_OBJECT
public:
    explicit TOrcamentosCliForm(TMyDM& dm, QWidget* parent = nullptr);
};

class TOrcamentosForForm : public TOrcamentosForm {
    Q_OBJECT
public:
    explicit TOrcamentosForForm(TMyDM& dm, QWidget* parent = nullptr);
};

// The editor kept for the company, hosted in its tab (made hidden when needed).
TOrcamentosCliForm* GetOrcamentosCliForm();
TOrcamentosForForm* GetOrcamentosForForm();

// The two editors' openers and document-editor registrations.
void RegisterOrcamentosForms();
