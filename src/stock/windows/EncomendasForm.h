#pragma once

// The order editor: orders from customers and orders to suppliers. Two subclasses fix
// the side, the access key, the caption and the per-user line layout file; everything
// else is shared. A closed order writes its movements and raises the ordered quantities
// of its articles; it can then be marked satisfied, whole or line by line.

#include "documents/engine/DocPostings.h"
#include "invoicing/windows/DocBaseForm.h"
#include "stock/engine/CarregarEncomenda.h"

#include <QMap>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class TRubricasSearchForm;
namespace kv {
class FibDataSet;
namespace ui {
class TDBGrid;
}
} // namespace kv

class TEncomendasForm : public TDocBaseForm {
    Q_OBJECT
public:
    struct Lado {
        bool clientes;
        int acesso;                 // help context and access key
        const char* titulo;         // the window's caption
        const char* ficheiroGrelha; // after the user's definitions path
        const char* chaveJanela;    // the main window's opener of the editor
    };
    TEncomendasForm(TMyDM& dm, QWidget* parent, const Lado& lado);
    ~TEncomendasForm() override;

    bool InitiateDlg(const QString& ATipoDoc, const QString& ASerieDoc) override;
    // A customer whose account is blocked: "- O cliente indicado tem a conta corrente
    // bloqueada!" under "Informação" (only a warning); a supplier: never.
    bool CheckCCBloqueada(bool AShowMsg) override;
    void EnableDoc(int AEstado) override;
    void CopiarDocumento() override;
    void LancarDocumentoEmObras() override {}
    void LancarDocumentoEmContaCorrente() override {}
    void LancarDocumentoEmBancos() override {}
    // "Lançar em Stocks": the movements of a closed order that closing did not complete;
    // "Este documento já está lançado em stocks!" when there is nothing left to do.
    void LancarDocumentoEmStocks() override;

    // The save core: the checks (listed together), the confirmation of a new order,
    // the store, and on closing the movements. False when nothing was stored.
    bool GravarDocumento(bool AFechar);
    // What the last closing save and its posting did.
    const TResultadoLancamentos& UltimosLancamentos() const { return m_lancamentos; }
    // "Marcar Encomenda como Satisfeita" and, on the lines' pop-up menu of a closed or
    // voided order, "Marcar Linha como Satisfeita" for the current line: the lines are
    // read again; "A Operação não foi bem sucedida!" when the database refused.
    void MarcarEncomendaSatisfeita();
    void MarcarLinhaSatisfeita();

    QAction *btnMarcarEncSatisfeita, *btnMarcarLinhaSatisfeita, *btnLigarOrcamentos, *btnLigarDiversos,
        *ImportLinhasExcelButton;

    // ---- filling the lines from elsewhere (EncomendasForm_Carregar.cpp)
    // "Carregar Artigos": a line for every article of the key picked whose stock in the
    // order's warehouse fell to its minimum, for what brings it back to its target; a
    // cancelled picker, or an order that is not being changed, adds nothing.
    void btnCarregarArtigosCategoriaClick();
    void btnCarregarArtigosFamiliaClick();
    void btnCarregarArtigosSubFamiliaClick();
    void btnCarregarArtigosMarcaClick();
    // Over the article listing with the filter builder's condition (values bound).
    void btnCarregarArtigosFiltroClick();
    // "Ligar a Orçamentos" and "Ligar a Documentos Diversos": the lines
    // of the documents picked for the order's entity, the last one the order's origin.
    void btnLigacaoOrcamentosClick(TTipoDocumento origem);
    void btnImportLinhasExcelClick();
    QMenu* CarregarArtigosMenu = nullptr;
    QAction *CarregarArtigosButton = nullptr, *btnCarregarArtigosCategoria = nullptr,
            *btnCarregarArtigosFamilia = nullptr, *btnCarregarArtigosSubFamilia = nullptr,
            *btnCarregarArtigosMarca = nullptr, *btnCarregarArtigosFiltro = nullptr;
    QMenu *LigarDocMenu, *LinhasPopupMenu;
    // ---- the header (EncomendasForm_Cabecalho.cpp)
    QTabWidget* pcMain_Header = nullptr;
    kv::ui::TDBGrid* IvasGrid = nullptr;
    // "Estado da Encomenda:": "Nada satisfeito", "Parcialmente satisfeito", "Totalmente satisfeito".
    QLabel* lblSituacao = nullptr;

protected:
    // The stored document read (SkipDoc's steps of this family).
    void LerDocumento() override;
    void MostrarDocumentoLido() override;
    TDocumento* CriarDocumento() override;
    // An order's lines: no lots, serial numbers or stock checks (EncomendasForm_Linhas.cpp).
    TRegrasLinhas::Alcance AlcanceRegrasLinhas() const override;
    // Print, PDF and e-mail save an order being edited first, closing it (and posting)
    // unless its type prints open ones.
    bool Gravar(bool AFechar) override;
    void MostrarNovoDocumento() override;
    void DepoisDeFechar() override;
    bool GravarParaSaida(bool AFechar, bool AProcessar) override;
    QString SqlBloqueio() const override;
    void MostrarNomes() override;
    void showEvent(QShowEvent* e) override;

private:
    void CriarPaginas();
    void CriarCargas();
    bool PodeCarregar() const;
    TCargaEncomenda CarregarArtigos(TCargaPor por, const QVariant& chave, const kv::FilterSql& filtro);
    TRubricasSearchForm* m_rubricas = nullptr;
    kv::FibDataSet* m_listagemArtigos = nullptr;
    void CriarCabecalho();
    // The header's lists and VAT rows; the user fields' captions of the settings.
    void LigarCabecalho();
    // What the header shows of the order as it stands (no writes).
    void MostrarCabecalhoEncomenda();
    // The entity's delivery addresses and the order's own, as stored.
    void MostrarMoradasDaEncomenda();
    QList<QLineEdit*> m_valoresLucro;
    QWidget* m_rubricaHolder = nullptr;
    TTreePopupField* m_rubrica = nullptr;
    // The band "CONTROLO" (what is satisfied and pending) shows for a closed or voided
    // order only.
    void ActualizarBandaControlo();
    // The band "FINANCEIRO" follows the profit right, and a suppliers' order has none.
    void ActualizarBandaFinanceiro();
    const Lado m_lado;
    TResultadoLancamentos m_lancamentos;
    QList<std::function<void()>> m_desligar;
};

class TEncomendasCliForm : public TEncomendasForm {
    Q_OBJECT
public:
    explicit TEncomendasCliForm(TMyDM& dm, QWidget* parent = nullptr);
};
class TEncomendasForForm : public TEncomendasForm {
    Q_OBJECT
public:
    explicit TEncomendasForForm(TMyDM& dm, QWidget* parent = nullptr);
};

// The editor of each side kept for the company, hosted in its tab (made hidden when
// needed), for other windows to open orders in.
TEncomendasCliForm* GetEncomendasCliForm();
TEncomendasForForm* GetEncomendasForForm();

// The two editors' openers and document-editor registrations.
void RegisterEncomendasEditors();
