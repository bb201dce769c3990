#pragma once

// The measurement report editor: one window per side (client reports issued, supplier
// reports registered) over one report at a time. A report measures one closed, awarded
// budget version: its lines are the version's, each with what was left of it, what this
// report measures and what is left after. Closing it applies it to the budget's control
// and, when its type says so, posts it into its works. The header and the lines' grid
// are in AutosMedicaoForm_Cabecalho.cpp; saving, closing, postings and the choice of the
// budget in AutosMedicaoForm_Gravar.cpp.

#include "documents/engine/DocPostings.h"
#include "documents/engine/DocUtils.h"
#include "invoicing/windows/DocBaseForm.h"

#include <QMap>
#include <functional>
#include <memory>

class QPushButton;
class QTabWidget;
class QToolButton;
class TAutosMedicao;
class TRegrasMedicao;
class TTreePopupField;

class TAutosMedicaoForm : public TDocBaseForm {
    Q_OBJECT
public:
    struct Lado {
        bool clientes;
        int acesso;                 // help context and access key
        const char* titulo;         // the window's caption
        const char* ficheiroGrelha; // after the user's definitions path
        const char* chaveJanela;    // the main window's opener of the editor
    };
    TAutosMedicaoForm(TMyDM& dm, QWidget* parent, const Lado& lado);
    ~TAutosMedicaoForm() override;

    // The document object (the base's Documento) and the rules of its lines.
    TAutosMedicao* Medicao = nullptr;
    std::unique_ptr<TRegrasMedicao> Regras;
    // "Seleccionar Orçamento": a closed, awarded budget version of the side; false when
    // none was chosen. A list of those versions by default.
    std::function<bool(bool fornecedores, TDocItem& escolhido)> EscolherOrcamentoAdjudicado;

    // ---- opening, the report shown and its state (AutosMedicaoForm.cpp)
    bool InitiateDlg(const QString& ATipoDoc, const QString& ASerieDoc) override;
    void InicializarNovoDocumento(bool ALimparLinhas) override;
    // The caption and the controls of a state: -1 new, 0 open, 1 closed, 2 void, 3
    // blocked (read-only, as closed, without the postings).
    void EnableDoc(int AEstado) override;
    void UpdateStocksCaption() override {}
    void CopiarDocumento() override;
    void LancarDocumentoEmContaCorrente() override {}
    void LancarDocumentoEmBancos() override {}
    // Lines and header take changes now.
    bool Editavel() const;

    // ---- saving, closing and postings (AutosMedicaoForm_Gravar.cpp)
    // The save core of "&Guardar" (F7), "&Fechar" (F8) and the print-outs: false when
    // nothing was stored. A closing that no longer fits what is left of the budget is
    // refused whole and the report stays open here.
    bool GravarDocumento(bool AFechar);
    // "Lançar em Obras" and "Lançar no Orçamento" of a closed report, with the change
    // right of the editor; nothing changes when already done.
    void LancarDocumentoEmObras() override;
    void LancarDocumentoEmStocks() override;
    void LancarMedicaoEmOrcamento();
    // What the last closing and its postings did.
    const TResultadoLancamentos& UltimosLancamentos() const { return m_lancamentos; }
    // "Seleccionar Orçamento": only on a report being typed.
    void SeleccionarOrcamento();
    // The lines again (all of them when complete) and the total, the focused line kept.
    void RecalcularLinhas(bool ACompleto) override;

    // ---- the header (AutosMedicaoForm_Cabecalho.cpp)
    // The labels the master gives: the measured band "AUTO Nº n", "Série: x", the
    // entity's and works' names, the budget and the responsible.
    void MostrarCabecalho();
    // The "Observação" button of a line.
    void EditarObservacao();

    // The window's parts.
    // The lines' page (the base's tsLinhas).
    QWidget* tsConteudo = nullptr;
    QPushButton* btnSeleccionarOrcamento = nullptr;
    QLabel *lblNumeroAuto = nullptr, *lblSeriePainel = nullptr, *lblResponsavelNome = nullptr;
    QLabel *lblOrcNumero = nullptr, *lblOrcTipo = nullptr, *lblOrcData = nullptr, *lblOrcSerie = nullptr,
           *lblOrcVersao = nullptr;
    TTreePopupField* RubricaField = nullptr;
    QToolButton* btnLimparRubrica = nullptr;
    TLookupField* ResponsavelField = nullptr;
    // The captions of the user fields (the company's own when it has them).
    QMap<QString, QLabel*> CamposUtilizador;
    void ActualizarCamposUtilizador();

protected:
    TDocumento* CriarDocumento() override;
    QString SqlBloqueio() const override;
    // The report the master stands on, read as stored before it is held: an open one is
    // edited here unless another editor holds it ("!!EM USO!!", read-only).
    std::shared_ptr<void> SilenciarLeitura() override;
    void LerDocumento() override;
    bool LerAntesDeBloquear() const override { return true; }
    void LeituraFalhou(int AEstado) override;
    void MostrarDocumentoLido() override;
    void MostrarNomes() override;
    void ActualizarTotais() override;
    bool Gravar(bool AFechar) override;
    void DepoisDeFechar() override;
    bool GravarParaSaida(bool AFechar, bool AProcessar) override;

private:
    void CriarPaginas();
    void CriarCabecalho();
    // After the tables opened: the header's lists, the heading tree, the user fields'
    // captions, the lines' keys and buttons.
    void LigarCabecalho();
    void CampoDoCabecalho(const QString& campo);
    // Grids and header take changes or not.
    void ModoEdicao(bool editavel);
    bool EscolherNaLista(bool fornecedores, TDocItem& escolhido);

    const Lado m_lado;
    TResultadoLancamentos m_lancamentos;
    bool m_reagindoCabecalho = false;
    QList<std::function<void()>> m_desligar;
};

class TAutosMedicaoCliForm : public TAutosMedicaoForm {
    Q_OBJECT
public:
    explicit TAutosMedicaoCliForm(TMyDM& dm, QWidget* parent = nullptr);
};

class TAutosMedicaoForForm : public TAutosMedicaoForm {
    Q_OBJECT
public:
    explicit TAutosMedicaoForForm(TMyDM& dm, QWidget* parent = nullptr);
};

// The editor of each side kept for the company, hosted in its tab (made hidden when
// needed); null when it cannot be made.
TAutosMedicaoCliForm* EnsureAutosMedicaoCliForm();
TAutosMedicaoForForm* EnsureAutosMedicaoForForm();

// The two editors' openers, document-editor registrations and the lines' view.
void RegisterAutosMedicaoForms();
