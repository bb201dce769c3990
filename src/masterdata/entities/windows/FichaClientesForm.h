#pragma once

#include "core/forms/windows/ContentFormBase.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QGroupBox;
class QTableWidget;
class TLookupField;
namespace kv {
class TFichaClientes;
}
namespace kv::ui {
class TBarChart;
class TDBGrid;
class TLookupComboBox;
} // namespace kv::ui

// "Clientes (Ficha de Clientes)": the record window of a customer with its address,
// commercial and current-account data, contacts, additional addresses, cards,
// discounts, notes and attachments.
class TFichaClientesForm : public TContentBaseForm {
    Q_OBJECT
public:
    explicit TFichaClientesForm(TMyDM& dm, QWidget* parent = nullptr);

    kv::TFichaClientes& Dados() const { return *m_dados; }
    using TContentBaseForm::Execute;
    // From its command: the first customer.
    bool Execute() { return Execute(QVariant()); }
    // By the customer's text key (the windows that hold ENTIDADE_PK); the first customer
    // when no customer has it.
    bool ExecutePK(const QString& pk);
    bool OpenData() override;
    void SetupView() override;

    // "Pesquisar": the customer picker (a row being edited is cancelled first, if the
    // user agrees); the chosen customer is shown.
    void Pesquisar();
    // "Ligado a:": "…" asks the picker, "X" clears it (only while the row is edited).
    void PesquisarLigadoA();
    void LimparLigadoA();
    void ShowLigadoA();
    void EnviarEmail();
    void AbrirWeb();
    // The discount row's buttons: the article picker, and the family trees (3 first
    // families, 4 second families).
    void DescontoArtigo();
    void DescontoFamilia(int tipo);
    // The card's number button: the next card code when the card has none.
    void NumeroCartao();
    // The contact's "Observação" in the text dialog.
    void ObservacaoContacto();
    // "!" of "Contribuinte:": the VAT number checked by the European service; the answer
    // is only shown.
    void ValidarNIF();
    // "Contexto": vCard files (the dialogs choose them), and the imports under the
    // create right.
    void ImportarVCard(const QString& file);
    void ExportarVCard(const QString& file);
    void ImportarDadosExternos();
    void ImportarExcel();
    // The ageing table shown on "Conta Corrente" (rows "A VENCER", "VENCIDOS", "TOTAL").
    QTableWidget* tblResumo = nullptr;
    QTabWidget* pcFacturacao = nullptr;
    kv::ui::TDBGrid *ReceitasGrid, *ContaCorrenteGrid, *VendasDocGrid, *VendasArtigoGrid;
    kv::ui::TBarChart *GraficoDocumentos, *GraficoArtigos;

    // The look-up fields by their column ("X" and "#" beside the lists).
    TLookupField* Campo(const QString& field) const;
    kv::ui::TDBGrid *ContactosGrid, *MoradasGrid, *CartoesGrid, *NomesGrid, *DescontosGrid, *NotasGrid,
        *AnexosGrid, *TodosGrid;
    QTabWidget *pcID, *pcGeral;
    QCheckBox* cbBloqueada = nullptr;
    kv::ui::TLookupComboBox* icbTipoBloqueio = nullptr;
    QLineEdit* edDiasBloqueio = nullptr;
    QLabel* lblLigadoA = nullptr;
    QLineEdit *edEmail = nullptr, *edWeb = nullptr;
    // The user-field groups, by column (their captions follow the company's settings).
    QGroupBox* GrupoUtilizador(const QString& field) const;

private:
    void ActualizarDias();
    void ShowUserFieldCaptions();
    void LerMoedas();
    void MostrarResumo();

    kv::TFichaClientes* m_dados;
    QList<TLookupField*> m_campos;
    QList<QGroupBox*> m_grupos;
    TLookupField* m_ligadoA = nullptr;
    QWidget* m_paginaResumo = nullptr;
};

// The opener, the record kind "CLIENTES".
void RegisterFichaClientes();
