#pragma once

// The stock-movement editors: documents that send goods to a works or bring them back
// (category 7), and, as a subclass, transfers between warehouses (category 6). The
// type decides the direction; the header's side (DESTINO) only chooses the entity's
// table, and a works chosen on the header brings its customer. Closing writes the
// stock rows in the database and applies them; a works type with "Lançar em Obras"
// posts the total to the works.

#include "documents/engine/DocPostings.h"
#include "invoicing/windows/DocBaseForm.h"
#include "platform/ui/GridView.h"

#include <QMap>

class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TMovimentoStock;
class TRegrasLinhasStock;
namespace kv {
class FibDataSet;
}
namespace kv::ui {
class TLookupComboBox;
}

class TMovStocksObrasForm : public TDocBaseForm {
    Q_OBJECT
public:
    explicit TMovStocksObrasForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TMovStocksObrasForm() override;

    bool InitiateDlg(const QString& ATipoDoc, const QString& ASerieDoc) override;
    void SetupDocSQL() override;
    void UpdateStocksCaption() override;
    // A stock document touches no current account: nothing to warn of.
    bool CheckCCBloqueada(bool) override { return true; }
    void EnableDoc(int AEstado) override;
    void CopiarDocumento() override;
    void LancarDocumentoEmObras() override {}
    void LancarDocumentoEmContaCorrente() override {}
    void LancarDocumentoEmBancos() override {}
    // "Lançar em Stocks": writes and applies what a closed document lacks; the engine says
    // why nothing was done ("Este documento já está lançado em stocks!", "Este documento
    // não movimenta stocks!").
    void LancarDocumentoEmStocks() override;
    // "Editar Estados": the delivery states of the closed document shown.
    void EditarEstados();
    // Batches and serial numbers where the line's goods leave or enter (the stock rules').
    void CheckForLotes(bool AShowDlg) override;
    void CheckForNumSeries(bool ShowDlg) override;
    void VerNumSeries() override;
    // The ribbon's "Armazém:": every line moves to the warehouse, which new lines take;
    // false (and the chooser back on the warehouse new lines take) when refused.
    bool EscolherArmazemLinhas(const QVariant& armazem);
    // "Ligação a outros Documentos": the chosen documents of the category become the
    // origin, their lines (asked for orders) replacing or following the lines there.
    void LigarDocumentosDe(TTipoDocumento categoria);
    // "Importar Linhas de Excel": the stock documents' spreadsheet import.
    void ImportarLinhasDeExcel();
    QMenu* LigarDocMenu = nullptr;
    QAction* LigarEncomendasBtn = nullptr;
    // The rules of the stock lines (made with the grid, after the tables open).
    std::unique_ptr<TRegrasLinhasStock> RegrasStock;
    // The line grid's columns under the stock bands.
    static kv::ui::TGridView VistaLinhas();

    // The save: the checks listed together, the confirmation of a new document, the
    // store, and on closing the works and stock postings. False when nothing was stored.
    virtual bool SaveDoc(bool Fechar);
    // The user's layout file of the lines ("_MSOLinhasGrid.ini"; the transfers' "_MSALinhasGrid.ini").
    QString GetLinhasGridIniFile(int AUserID) const { return GetGridIniFile(AUserID); }
    // The works in OBRA_ID (the transfers: the warehouse in ARMAZEM_ID) changed.
    virtual void ObraChanged();
    // The header's side changed: the entity goes and its list is the side's.
    void DestinoChanged();
    // What the last closing save and its postings did.
    const TResultadoLancamentos& UltimosLancamentos() const { return m_lancamentos; }
    TMovimentoStock* Movimento() const;

    // Transfers move goods between the company's warehouses (the subclass).
    bool ModoArmazem = false;
    QAction *btnEditarEstados, *btnLigarDocs, *ImportLinhasExcelButton;
    // The ribbon's "Armazém:": the warehouse new lines take.

    // The category, access key, caption and layout file of a variant.
    struct Variante {
        TTipoDocumento categoria;
        int acesso;
        const char* titulo;
        const char* ficheiroGrelha;
    };

protected:
    // The stored document read (SkipDoc's steps of this family).
    void LerDocumento() override;
    void LeituraFalhou(int AEstado) override;
    TMovStocksObrasForm(TMyDM& dm, QWidget* parent, const Variante& v);

    TDocumento* CriarDocumento() override;
    QString SqlBloqueio() const override;
    void MostrarNomes() override;
    bool Gravar(bool AFechar) override;
    void PrepararNovoDocumento() override;
    void MostrarNovoDocumento() override;
    bool GravarParaSaida(bool AFechar, bool AProcessar) override;
    // A header's field the user changed.
    virtual void CampoAlterado(const QString& campo);
    // The entity list on the table of the header's side (customers or suppliers).
    void AbrirEntidadesDoLado();
    // The header that a new document starts with (after the engine's).
    virtual void NovoCabecalho();
    // The table the entity list stands on.
    QString m_tabelaEntidades;

private:
    // The line grid (MovStocksForm_Linhas.cpp): made in the constructor, bound after the tables open.
    void CriarLinhasStock();
    // The link menu (MovStocksForm_Copiar.cpp).
    void CriarLigacoes();
    void LigarLinhasStock();
    // The user's and type's rights the line rules follow, at each new or shown document.
    void ActualizarRegrasLinhas();
    void CriarPaginas();
    void CriarCabecalho();
    void LigarCabecalho();
    void CriarEscolhaArmazem();
    TResultadoLancamentos m_lancamentos;
    QList<std::function<void()>> m_desligar;
    // "Rúbrica:": the heading tree with its "X" (the base's).
    QWidget* RubricaHolder = nullptr;
    TTreePopupField* RubricaField = nullptr;
};

// Transfers between warehouses: the header names the warehouse the goods leave from;
// each line the one they go to.
class TMovStocksArmzForm : public TMovStocksObrasForm {
    Q_OBJECT
public:
    explicit TMovStocksArmzForm(TMyDM& dm, QWidget* parent = nullptr);

    void InicializarNovoDocumento(bool ALimparLinhas) override;
    bool SaveDoc(bool Fechar) override;
    // The header's warehouse: its name beside it.
    void ObraChanged() override;
    // The warehouses in ID order: 0 the first, 1 the one before, 2 the one after, 3 the
    // last; only while the document takes changes.
    void NavegarArmazens(int direccao);
    // F4 and "…": the warehouse picker.
    void EscolherArmazem();

    QLineEdit* edArmazem = nullptr;
    QLabel* lblArmazemNome = nullptr;
    QToolButton* btnArmazem[4] = {};

protected:
    void CampoAlterado(const QString& campo) override;
    void NovoCabecalho() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    kv::FibDataSet* ibtArmazens = nullptr;
};

TMovStocksObrasForm* GetMovStocksObrasForm();
TMovStocksArmzForm* GetMovStocksArmzForm();

// The two editors' openers and document-editor registrations.
void RegisterMovStocksEditors();
