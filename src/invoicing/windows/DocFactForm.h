#pragma once

// The invoicing editor: sales and purchase documents, delivery notes and other documents,
// for customers or for suppliers. Six subclasses fix the side, the category, the access
// key and the per-user line layout file; everything else is shared.

#include "core/shell/engine/DocEditors.h"
#include "documents/engine/DocPostings.h"
#include "invoicing/windows/DocBaseForm.h"

#include <QList>
#include <QMap>
#include <functional>
#include <memory>

class QKeyEvent;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TRegrasLinhas;
namespace kv {
class FibDataSet;
namespace db {
class Transaction;
}
class AnexosNotasBinding;
class AnexoBlob;
namespace ui {
class TDataSetActions;
class TLookupComboBox;
} // namespace ui
} // namespace kv

class TDocFactForm : public TDocBaseForm {
    Q_OBJECT
public:
    struct Familia {
        bool clientes;
        int acesso;         // help context and access key
        const char* titulo; // the window's caption
        TTipoDocumento categoria;
        const char* ficheiroGrelha; // after the user's definitions path
        const char* chaveJanela;    // the main window's opener of the editor
    };
    TDocFactForm(TMyDM& dm, QWidget* parent, const Familia& familia);
    ~TDocFactForm() override;

    bool InitiateDlg(const QString& ATipoDoc, const QString& ASerieDoc) override;
    bool ValidateDate(const QDateTime& ADate, QString& AErrorText) override;
    void EnableDoc(int AEstado) override;
    void CopiarDocumento() override;
    void ImportLinhasButtonClick() override;
    // "Importar Linhas de Excel".
    void btnImportLinhasExcelClick();
    // The six buttons of "Ligação a outros Documentos": the chosen documents of the
    // category linked, their lines imported unless declined.
    void ImportEncomendasBtnClick(TTipoDocumento categoria);
    QMenu* LigarDocMenu = nullptr;
    // "Rúbrica:": the heading tree with its "X" (the base's).
    QWidget* RubricaHolder = nullptr;
    TTreePopupField* RubricaField = nullptr;
    QAction *ImportLinhasExcelButton = nullptr, *LigarEncomendasBtn = nullptr, *LigarFacturacaoBtn = nullptr,
            *LigarOrcamentosBtn = nullptr, *LigarGuiasBtn = nullptr, *LigarDiversosBtn = nullptr,
            *LigarAutosBtn = nullptr;
    void LancarDocumentoEmObras() override;
    void LancarDocumentoEmStocks() override;
    void LancarDocumentoEmContaCorrente() override;

    // The save core: checks, asks what must be asked (confirmation, a manual number),
    // stores, and on a closing save posts unless AProcessar is off. False when nothing
    // was stored.
    bool GravarDocumento(bool AFechar, bool AProcessar);
    // The checks before a save; AMostrar shows what failed under "Irregularidades no
    // Documento".
    bool ValidarDocumento(bool AFechar, bool AMostrar);
    // The postings of the closed document; true when every one was made.
    bool ProcessaDocumento();
    // What the last closing save and postings did.
    const TResultadoLancamentos& UltimosLancamentos() const { return m_lancamentos; }
    // "&Lançar em Conta Corrente" while the closed document is not in the account.
    void ActualizarBotaoLancarCC();

    // ---- the lines (the grid is the base's; DocFactForm_Linhas.cpp)

    // The document's margin percent under the totals.
    void ActualizarMargemPercent() override;
    // The style of a line's cells ("" for none): short of stock, below cost.
    QString EstiloDaLinha(int linha) const;

    // ---- the header (DocFactForm_Cabecalho.cpp)
    // "Cliente Genérico": a one-off customer typed in place of an entity.
    void ClienteGenerico();
    // The POS payments are read only while their tab shows.
    void ActualizarPagamentosPOS();
    // The dispatch date's buttons: 1 the next day at 08:00, 2 none.
    void DataExpedicaoButtonClick(int botao);
    // What the header shows of the document as it stands (no writes).
    void MostrarCabecalho();
    // The company's names of the user fields on the header's boxes and the lines' columns.
    void ActualizarCamposUtilizador();
    // The captions of the header's user fields, by field.
    QMap<QString, QLabel*> CamposUtilizador;

    QTabWidget* pcMain_Header;
    QWidget* tsPagamentos;
    QPushButton* btnClienteGenerico;
    QToolButton* MoedaDBLkCambioBtn;
    kv::ui::TDBGrid *IvasGrid, *PagamentosGrid;

    QLabel* lblT_LUCRO2_PER;

protected:
    // The stored document read (SkipDoc's steps of this family).
    void LerDocumento() override;
    void MostrarDocumentoLido() override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

protected:
    // Before an output: the save (a closing one posts unless AProcessar is off) and,
    // after the paper, the postings it left.
    bool Gravar(bool AFechar) override;
    void AntesDoNovoDocumento() override;
    void MostrarNovoDocumento() override;
    bool GravarParaSaida(bool AFechar, bool AProcessar) override;
    void DepoisDeImprimir() override;
    void ActualizarTotais() override;
    void MostrarNomes() override;

private:
    void CriarMargem();
    void LigarCoresLinhas();
    void CriarCabecalho();
    void LigarCabecalho();
    void GuardarNotasAnexos(kv::DataSet& ds);
    bool NumeracaoManual() const;
    // The number dialog until a free number is typed; false when cancelled.
    bool PedirNumeroManual();
    TResultadoLancamentos m_lancamentos;
    int m_ultimoNumeroManual = 0;
    const Familia m_familia;
};

// The six editors.
class TDocFactCliForm : public TDocFactForm {
    Q_OBJECT
public:
    explicit TDocFactCliForm(TMyDM& dm, QWidget* parent = nullptr);
};
class TDocFactForForm : public TDocFactForm {
    Q_OBJECT
public:
    explicit TDocFactForForm(TMyDM& dm, QWidget* parent = nullptr);
};
class TDocGuiasCliForm : public TDocFactForm {
    Q_OBJECT
public:
    explicit TDocGuiasCliForm(TMyDM& dm, QWidget* parent = nullptr);
};
class TDocGuiasForForm : public TDocFactForm {
    Q_OBJECT
public:
    explicit TDocGuiasForForm(TMyDM& dm, QWidget* parent = nullptr);
};
class TDocOutrosCliForm : public TDocFactForm {
    Q_OBJECT
public:
    explicit TDocOutrosCliForm(TMyDM& dm, QWidget* parent = nullptr);
};
class TDocOutrosForForm : public TDocFactForm {
    Q_OBJECT
public:
    explicit TDocOutrosForForm(TMyDM& dm, QWidget* parent = nullptr);
};

// The editor kept for the company, hosted in its tab (made hidden when needed).
TDocFactCliForm* EnsureDocFactCliForm();
TDocFactForForm* EnsureDocFactForForm();
TDocGuiasCliForm* EnsureDocGuiasCliForm();
TDocGuiasForForm* EnsureDocGuiasForForm();
TDocOutrosCliForm* EnsureDocOutrosCliForm();
TDocOutrosForForm* EnsureDocOutrosForForm();

// The six editors' openers and document-editor registrations.
void RegisterDocFact();
