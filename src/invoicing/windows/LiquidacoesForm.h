#pragma once

// The settlement editor: receipts from customers and payments to suppliers. The type and
// the entity bring the entity's open current-account items; the user settles them
// (whole, in part, spread from the oldest, or an advance with none), gives a discount and
// the payment methods, saves, and the closing posts into the bank account, the current
// account and the works. Two subclasses fix the side.

#include "invoicing/engine/Liquidacoes.h"
#include "invoicing/windows/DocBaseForm.h"

#include <QVector>
#include <functional>
#include <memory>

class QCheckBox;
class QDoubleSpinBox;
class QPlainTextEdit;
class QTabWidget;
class TTreePopupField;
class TCalculoLiquidacao;
namespace kv {
class AnexoBlob;
class AnexosNotasBinding;
class FibDataSet;
class MemTable;
namespace ui {
class TDataSetActions;
class TLookupComboBox;
} // namespace ui
} // namespace kv

class TLiquidacoesForm : public TDocBaseForm {
    Q_OBJECT
public:
    TLiquidacoesForm(TMyDM& dm, QWidget* parent, bool clientes);
    ~TLiquidacoesForm() override;

    bool _UpdateLiquidadoActive = false;

    // ---- set-up and states
    bool InitiateDlg(const QString& ATipoDoc, const QString& ASerieDoc) override;
    void SkipDoc() override;
    void EnableDoc(int AEstado) override;
    void InicializarNovoDocumento(bool ALimparLinhas) override;
    // Notes and attachments on (a stored settlement) or off (a new one).
    void SetAnexosNotasActive(bool AActive);
    void UpdateBotoesLancamento();
    void LimparLinhasMetodos();
    void LimparTotais();

    // ---- the entity and the items
    // The entity's moves (0 first, 1 previous, 2 next, 3 last) through its list.
    void NavegarEntidade(int ADireccao);
    void PesquisarEntidade();
    // The entity in ENTIDADE_ID: its name, and on a settlement being typed its currency
    // and open items.
    void EntidadeChanged();
    void MoedaChanged();
    // The date typed: a refused one goes back; a new settlement follows the year's counter;
    // the rate follows the date.
    void DataAlterada();
    void LoadDocumentosPendentes(const QVariant& AEntidade);
    void LoadLinhasLiquidacao(int ANumero, const QString& ATipo, int AAno, const QString& ASerie);
    void LoadMetodos(int ANumero, const QString& ATipo, int AAno, const QString& ASerie);

    // ---- settling (the arithmetic is the engine's; these wire it to the grid)
    void UpdateLiquidado(); // the current line toggled
    void SeleccionarTodas();
    void LiquidacaoParcial();
    void LiquidacaoAutomatica();
    void LiquidacaoAdiantamento();
    void CalcularTotaisLiquidacao();
    void UpdateColunaProvisorio();
    // Settling is open: a new settlement or one left open, being typed.
    bool PodeLiquidar() const;
    const TCalculoLiquidacao& Calculo() const { return *m_calc; }
    int LinhaActual() const;

    // ---- saving and posting
    bool ValidarDocumento(bool AFechar, bool AMostrar);
    bool InternalSaveDocumento(bool AFechar);
    void DoAfterSave(bool AFechar) override;
    void LancarDocumentoEmObras() override;
    void LancarDocumentoEmContaCorrente() override;
    void LancarDocumentoEmBancos() override;
    void ConverterEmDefinitivo();
    // The failures of the last closing's postings, in the order tried; empty when all went.
    QStringList UltimasFalhas;

    // ---- output
    void ImprimirDocumento() override;
    void VisualizarDocumento() override;
    void ImprimirPDFDocumento() override;
    void EmailDocumento() override;
    void ReportsListClickExecute() override;
    void Form1ClickExecute() override;
    void Form2ClickExecute() override;
    void Form3ClickExecute() override;
    bool ImprimirRelatorio(const QString& AReport, int ACopias);
    bool PDFRelatorio(const QString& AReport, int ACopias);
    bool EmailRelatorio(const QString& AReport, int ACopias);
    void VisualizarRelatorio(const QString& AReport);

    TLiquidacoes* Liquidacao() const { return static_cast<TLiquidacoes*>(Documento); }

    // ---- the window's parts
    QWidget *tsMain_Linhas, *tsFinanceira, *tsObs;
    QAction *SeleccionarLinhaBtn, *SeleccionarTodasBtn, *LiquidacaoParcialBtn, *LiquidacaoAdiantamentoBtn,
        *LiquidacaoAutomaticaBtn, *ConverterDefinitivoBtn;
    kv::ui::TLookupComboBox *MoedaDBLkCombo, *ContaBancariaDBLkCombo;
    // "Classificação Bancária:" (the tree of the bank classifications), in its holder.
    QWidget* CategoriaHolder;
    TTreePopupField* CategoriaPopupEdit = nullptr;
    QCheckBox *ckbCC_OK, *ckbCB_OK, *ckbPROVISORIO;
    QDoubleSpinBox *seDESCONTO, *ceTOTAL_DESCONTO;
    QLabel *lblImposto, *lblImpostoBase, *lblIliquido, *lblIliquidoBase, *lblDescontoBase;
    QPlainTextEdit* meObs;
    kv::ui::TDBGrid* MetodosGrid;
    kv::ui::TDataSetActions* MetodosActions;

    // The data sets of the window beside the kit's.
    kv::FibDataSet *ibtCCorrentes = nullptr, *ibtReciMetodos = nullptr, *ibtBKContas = nullptr,
                   *ibtBKBancos = nullptr, *ibtTab_FormaPag = nullptr, *ibtRubricas = nullptr;
    kv::MemTable* kbmMemMetodos = nullptr;

    // The number asked of a manually numbered type (tests answer it).
    std::function<bool(int&)> PedirNumero;

protected:
    TDocumento* CriarDocumento() override;
    void ActualizarTotais() override;
    void MostrarNomes() override;
    void GuardarDefinicoes(int userId) override;
    void CarregarDefinicoes(int userId) override;
    bool Gravar(bool AFechar) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void criarCorpo();
    void abrirFicheiros();
    void fecharFicheiros();
    void novoCalculo();
    // The lines table shows the engine's lines: all again, or one.
    void mostrarLinhas();
    void mostrarLinha(int i);
    // The header's amounts from the engine's.
    void escreverValores();
    void mostrarValores();
    QVector<TMetodoLiquidacao> metodos() const;
    QVector<double> valoresMetodos() const;
    QString formulario(int n) const;
    int copiasFormulario(int n, bool pdf) const;
    void accaoDoFormulario(const QString& nome, int copias, int copiasPdf);
    TDocKey chave() const;
    // A save before printing; false when it did not happen. AGuardou: it ran now.
    bool guardarAntesDeImprimir(bool& AGuardou, bool& AFechou);
    bool pedirNumeroManual();
    void lancarAposFechar();

    std::unique_ptr<TCalculoLiquidacao> m_calc;
    std::unique_ptr<kv::AnexoBlob> m_anexosBlob;
    std::unique_ptr<kv::AnexosNotasBinding> m_notasBinding, m_anexosBinding;
    QList<std::function<void()>> m_desligar;
    bool m_reagindo = false;
    bool m_imprimindo = false; // a save made to print
    QVariant m_ultimaEntidade;
};

class TLiquidacoesCliForm : public TLiquidacoesForm {
    Q_OBJECT
public:
    explicit TLiquidacoesCliForm(TMyDM& dm, QWidget* parent = nullptr);
};

class TLiquidacoesForForm : public TLiquidacoesForm {
    Q_OBJECT
public:
    explicit TLiquidacoesForForm(TMyDM& dm, QWidget* parent = nullptr);
};

TLiquidacoesCliForm* EnsureLiquidacoesCliForm();
TLiquidacoesForForm* EnsureLiquidacoesForForm();
void RegisterLiquidacoes();
