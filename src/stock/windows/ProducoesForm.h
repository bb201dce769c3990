#pragma once

// The production-order editor: one article (the product) made in a quantity from
// component lines, each leaving its own warehouse, and from labour rows. F7 stores the
// order open; F8 closes it: the product enters the header's warehouse and the components
// leave theirs. A production never posts to a works.

#include "documents/engine/DocPostings.h"
#include "invoicing/windows/DocBaseForm.h"

#include <QMap>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolBar;
class QToolButton;
class TEdicaoProducao;
class TLookupField;
class TProducao;
class TRegrasLinhasStock;
namespace kv::ui {
class TDataSetActions;
class TLookupComboBox;
class TDBGrid;
} // namespace kv::ui

// The look-up lists of the technicians (active staff) and of the production tasks.
inline constexpr const char* kListaTecnicosProducao = "PRODUCOES_TECNICOS";
inline constexpr const char* kListaTarefasProducao = "PRODUCOES_TAREFAS";

class TProducoesForm : public TDocBaseForm {
    Q_OBJECT
public:
    explicit TProducoesForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TProducoesForm() override;

    bool InitiateDlg(const QString& ATipoDoc, const QString& ASerieDoc) override;
    // The line's stock is the component grid's.
    void UpdateStocksCaption() override {}
    // A production touches no current account.
    bool CheckCCBloqueada(bool) override { return true; }
    void EnableDoc(int AEstado) override;
    // "&Copiar": another production's header, components, labour rows, serial numbers and
    // grids into the one being changed, which keeps its number, date, series, state and type.
    void CopiarDocumento() override;
    void LancarDocumentoEmObras() override {}
    void LancarDocumentoEmContaCorrente() override {}
    void LancarDocumentoEmBancos() override {}
    // "Lançar em Stocks": writes and applies what a closed production lacks; the engine
    // says why nothing was done ("Este documento já está lançado em stocks!").
    void LancarDocumentoEmStocks() override;
    void DoAfterSave(bool AFechar) override;
    // "Ver Nºs de Série desta linha": the component's numbers, only shown on a production
    // not being changed.
    void VerNumSeries() override;
    // A component's batch after its post and from the "Lote" cell: a choice among those in
    // the line's warehouse, for the components leave when the product enters.
    void CheckForLotes(bool AShowDlg) override;

    // The save: the checks listed together, the confirmation of a new production, the
    // store, and on closing the stock posting. False when nothing was stored.
    bool SaveDoc(bool Fechar);
    // The product typed or chosen in the product box: the header takes the article (its
    // code, unit and quantity 1); an unknown code clears it.
    virtual void ArtigoProduzirChanged(const QString& ACodigo);
    // The product box and its name from the header's CODIGO.
    void MostrarProduto();
    // What the editor decides while a production is typed in (made with the document).
    TEdicaoProducao* Edicao() const { return m_edicao.get(); }
    // The product box's buttons: the article search, the article's record window, the
    // product's serial numbers and "X".
    void ProcurarArtigoProduzir();
    void FichaArtigoProduzir();
    void NumSeriesArtigoProduzir();
    void LimparArtigoProduzir();
    // The client box's moves (0 first, 1 previous, 2 next, 3 last), picker and record window.
    void NavegarClientes(int direccao);
    void ProcurarCliente();
    void FichaCliente();
    const TResultadoLancamentos& UltimosLancamentos() const { return m_lancamentos; }
    TProducao* Producao() const;
    // The labour grid's layout file of a user ("_ProducaoLinhasGridT.ini").
    QString GetTemposGridIniFile(int AUserID) const;

    // The ribbon's "Armazém:": the warehouse new component lines take.
    QWidget *tsDefinicoes, *tsArtigos, *tsMaoObra, *tsNumSeries;
    QLineEdit* beCodigoArtigo = nullptr;
    QLabel *lblNomeArtigo = nullptr, *lblNomeCliente = nullptr;
    // " Informação ": opening, closing, duration and the costs of components and labour.
    QLabel *lblAbertura = nullptr, *lblFecho = nullptr, *lblDuracao = nullptr, *lblCustoArtigos = nullptr,
           *lblCustoMaoObra = nullptr;
    QLineEdit* edCliente = nullptr;
    TLookupField* ClienteField = nullptr;
    QToolButton *btnProcurarArtigo = nullptr, *btnFichaArtigo = nullptr, *btnNumSeriesArtigo = nullptr,
                *btnLimparArtigo = nullptr;
    // The labour rows' bar "Tempos".
    QToolBar* TemposBar = nullptr;
    kv::ui::TDataSetActions* TemposActions = nullptr;
    QWidget *ArmazemCabecalho = nullptr, *TecnicoCabecalho = nullptr, *QtdCabecalho = nullptr;
    kv::ui::TDBGrid *TemposGrid = nullptr, *NumSeriesProdutoGrid = nullptr, *NumSeriesLinhasGrid = nullptr;

protected:
    // The stored document read (SkipDoc's steps of this family).
    void LerDocumento() override;
    void LeituraFalhou(int AEstado) override;
    void MostrarDocumentoLido() override;
    TDocumento* CriarDocumento() override;
    QString SqlBloqueio() const override;
    void MostrarNomes() override;
    void ActualizarTotais() override;
    bool Gravar(bool AFechar) override;
    void PrepararNovoDocumento() override;
    void MostrarNovoDocumento() override;
    bool GravarParaSaida(bool AFechar, bool AProcessar) override;
    // The production's own client (CLIENTE_PK), whatever row the client list stands on.
    QString EmailDaEntidade() override;
    // Enter and F4 in the product box.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- ProducoesForm_Edicao.cpp
    void CriarCaixaProduto(QWidget* conteudo);
    void CriarCaixaCliente(QWidget* conteudo);
    void CriarBarraTempos(QWidget* pagina);
    // The editing rules on the document's tables, after they opened.
    void LigarEdicao();
    void LigarTempos();
    // The ribbon's "Armazém:" chosen: every component line moves to it.
    void ArmazemLinhasEscolhido(const QVariant& armazem);
    void DepoisDeGravarComponente();
    bool TeclaComponente(const QString& campo, QKeyEvent* e);
    // The quantity box after the product: read-only for a grid article, decimals as its
    // quantities take them.
    void AjustarQuantidade();
    void CriarPaginas();
    void CriarCabecalho(QWidget* holder);
    void CriarDefinicoes();
    void CriarGrelhasAuxiliares();
    void LigarCabecalho();
    void LigarGrelhasAuxiliares();
    void CampoAlterado(const QString& campo);
    // The labour grid's layout beside the base's settings.
    void GuardarDefinicoes(int userId) override;
    void CarregarDefinicoes(int userId) override;
    TResultadoLancamentos m_lancamentos;
    QList<std::function<void()>> m_desligar;
    bool m_auxiliaresLigadas = false;
    std::unique_ptr<TEdicaoProducao> m_edicao;
    // The component lines follow the stock families' line rules.
    std::unique_ptr<TRegrasLinhasStock> m_regrasStock;
    // The labour row's times or value changed in this edit.
    bool m_tempoAlterado = false;
};

TProducoesForm* GetProducoesForm();
void RegisterProducoesEditor();
