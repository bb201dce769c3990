#pragma once

// "FECHO DE MÊS": the choices of a monthly salary closing (bank account and how the
// employees are paid, works costs and their document), remembered per installation in
// "vencimentos_fecho_mes.ini"; "Avançar" runs the closing (FechoMesVencimentos.h).

#include "core/forms/windows/ContentForm.h"
#include "works/pessoal/engine/FechoMesVencimentos.h"

#include <memory>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TTreePopupField;
namespace kv {
class FibDataSet;
class MemTable;
namespace ui {
class TLookupComboBox;
}
} // namespace kv

class TVencimentosFechoMesForm : public TContentForm {
    Q_OBJECT
public:
    explicit TVencimentosFechoMesForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TVencimentosFechoMesForm() override;

    // Closes `ano`/`mes` for the listed employees (the view's rows, in their order); true
    // when the dialog ended with the closing done.
    bool Execute(int ano, int mes, const QVector<kv::TFuncionarioFecho>& lista);

    // The choices as the controls hold them, and back.
    kv::TFechoMesOpcoes Opcoes() const;
    void MostrarOpcoes(const kv::TFechoMesOpcoes& o);
    // "Avançar": runs the closing; the dialog closes only when it was done.
    void Avancar();
    QString FicheiroDefinicoes() const;

    QCheckBox* CBCheckBox;
    QGroupBox* GrupoBanco;
    kv::ui::TLookupComboBox* ContaBancariaLookupCombo;
    TTreePopupField* BankRubricaPopupEdit;
    QDateEdit* DataBancoEdit;
    QLineEdit* DescricaoTextEdit;
    QRadioButton *olLancar1RB, *olLancarNRB;
    QLineEdit* NumDocTextEdit;
    QSpinBox* NumDocSpinEdit;
    QRadioButton *NomeNaDescricaoRB, *NomeNaNotaRB;
    QCheckBox* COCheckBox;
    QGroupBox* GrupoObras;
    TTreePopupField* ObrasRubricaPopupEdit;
    QLineEdit* Descricao2TextEdit;
    QDateEdit* DataObraEdit;
    QLineEdit* NumDoc2TextEdit;
    kv::ui::TLookupComboBox* TipoDocLookupCombo;
    QPlainTextEdit* NotaMemo;
    QPushButton *AvancarButton, *CancelarButton;

    // Run by each closing before its phases (tests make one fail).
    std::function<void(const QString& fase)> antesDaFase;

private:
    bool abrirDados();
    void fecharDados();
    void activarGrupos();

    int m_ano = 0, m_mes = 0;
    QVector<kv::TFuncionarioFecho> m_lista;
    kv::MemTable* m_rubricas; // the two chosen rubrics, as the tree boxes edit them
    std::unique_ptr<kv::FibDataSet> m_tiposDoc, m_contas, m_rubricasBanco, m_rubricasObra;
};

TVencimentosFechoMesForm& EnsureVencimentosFechoMesForm(TMyDM& dm);
