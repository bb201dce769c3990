#pragma once

// "Registo de Conta Corrente": a manual entry of a customer's or supplier's current
// account inserted or changed, by categories ("DATAS", "DOCUMENTO", "VALORES",
// "DIVERSOS"); the rules are the entry's (EditCCorrentes.h).

#include "core/forms/windows/ContentForm.h"
#include "invoicing/engine/EditCCorrentes.h"

#include <memory>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace kv::ui {
class TDataBinder;
class TLookupComboBox;
class TTreeLookupEditor;
} // namespace kv::ui

class TEditCCorrentesForm : public TContentForm {
    Q_OBJECT
public:
    explicit TEditCCorrentesForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TEditCCorrentesForm() override;

    // A new entry of the customer or supplier; true when it was stored.
    bool ExecuteCli(qint64 AEntidade);
    bool ExecuteFor(qint64 AEntidade);
    // The entry with that GUID changed; false (after "Movimento não encontrado!") when
    // there is none, or when it was not stored.
    bool EditCliRecord(const QString& AGuid);
    bool EditForRecord(const QString& AGuid);

    TEntradaContaCorrente* Entrada() const { return m_entrada.get(); }
    kv::ui::TDataBinder* Binder;
    QDateEdit *deData, *deVencimento;
    QLineEdit *edDocumento, *edTotal, *edImposto, *edEntidade, *edObra, *edReferencia;
    kv::ui::TLookupComboBox *cbTipo, *cbSerie, *cbMoeda, *cbTipoValor;
    QPlainTextEdit *meDesignacao, *meObs;
    kv::ui::TTreeLookupEditor* edRubrica;
    QCheckBox* cbAprovado;
    QLabel *lblEntidade, *lblObra, *lblAprovado;
    QPushButton *btnSave, *btnCancel, *btnSair;

private:
    bool correr(bool clientes, const std::function<bool()>& abrir);
    void mostrar();
    void escolherEntidade();
    void escolherObra();
    void guardar();

    std::unique_ptr<TEntradaContaCorrente> m_entrada;
};

TEditCCorrentesForm* EnsureEditCCorrentesForm();
