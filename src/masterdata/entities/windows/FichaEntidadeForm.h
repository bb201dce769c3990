#pragma once

#include "core/forms/windows/ContentFormBase.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QGroupBox;
class QTableWidget;
class TLookupField;
namespace kv {
class TFichaEntidade;
}
namespace kv::ui {
class TBarChart;
class TDBGrid;
class TLookupComboBox;
} // namespace kv::ui

// The record window of a customer or a supplier: the address, commercial and
// current-account data, contacts, additional addresses, discounts, notes and
// attachments, and the read-only pages; a customer's cards and a supplier's staff,
// licence and insurance pages. What differs between the two comes from the record's
// profile; TFichaClientesForm and TFichaFornecedoresForm only choose the record.
class TFichaEntidadeForm : public TContentBaseForm {
    Q_OBJECT
public:
    // The window owns the record.
    TFichaEntidadeForm(TMyDM& dm, kv::TFichaEntidade* dados, QWidget* parent = nullptr);

    kv::TFichaEntidade& Registo() const { return *m_dados; }
    using TContentBaseForm::Execute;
    // From its command: the first entity.
    bool Execute() { return Execute(QVariant()); }
    // By the entity's text key (the windows that hold ENTIDADE_PK); the first entity
    // when none has it.
    bool ExecutePK(const QString& pk);
    bool OpenData() override;
    void SetupView() override;
    // A supplier's number that is not there says so by name.
    void SearchByID(const QVariant& id) override;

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
    void ImportarExcel();
    // The ageing table shown on "Conta Corrente" (rows "A VENCER", "VENCIDOS", "TOTAL").
    QTableWidget* tblResumo = nullptr;
    QTabWidget* pcFacturacao = nullptr;
    QTabWidget* pcEncomendas = nullptr;
    kv::ui::TDBGrid *ReceitasGrid, *ContaCorrenteGrid, *VendasDocGrid, *VendasArtigoGrid;
    kv::ui::TDBGrid* OrcamentosGrid = nullptr;
    kv::ui::TDBGrid* EncomendasDocGrid = nullptr;
    kv::ui::TDBGrid* EncomendasArtigoGrid = nullptr;
    // A supplier's staff: the list and the cards.
    kv::ui::TDBGrid* PessoalGrid = nullptr;
    QListView* PessoalCartoes = nullptr;
    kv::ui::TBarChart *GraficoDocumentos, *GraficoArtigos;

    // The look-up fields by their column ("X" and "#" beside the lists).
    TLookupField* Campo(const QString& field) const;
    kv::ui::TDBGrid *ContactosGrid, *MoradasGrid, *CartoesGrid = nullptr, *NomesGrid = nullptr,
                                                  *DescontosGrid, *NotasGrid, *AnexosGrid, *TodosGrid;
    QTabWidget *pcID, *pcGeral;
    QCheckBox* cbBloqueada = nullptr;
    kv::ui::TLookupComboBox* icbTipoBloqueio = nullptr;
    QLineEdit* edDiasBloqueio = nullptr;
    QLabel* lblLigadoA = nullptr;
    QLineEdit *edEmail = nullptr, *edWeb = nullptr;
    // The user-field groups, by column (their captions follow the company's settings).
    QGroupBox* GrupoUtilizador(const QString& field) const;

private:
    // The picker of this side; true when a row was chosen.
    bool EscolherEntidade(QVariant& id, bool comFicha);
    void ActualizarDias();
    void ShowUserFieldCaptions();
    void mostrarCampoUtilizador(const QString& field);
    void MostrarResumo();
    // "Orçamentos" and "Encomendas" (FichaEntidadeForm_Documentos.cpp).
    void AddPaginaOrcamentos();
    void AddPaginaEncomendas();

    kv::TFichaEntidade* m_dados;
    bool m_cliente;
    QList<TLookupField*> m_campos;
    TLookupField* m_ligadoA = nullptr;
    QWidget* m_paginaResumo = nullptr;
};
