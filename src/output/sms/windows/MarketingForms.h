#pragma once

// Marketing messages: the list "Marketing via Email/SMS" (a tab of the main window), the
// register of sending accounts and the SMS editor, which writes a message and sends it
// at once through the gateway.

#include "core/forms/windows/ContentForm.h"
#include "platform/ui/GridView.h"

#include <QVariant>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;

namespace kv {
class FibDataSet;
namespace db {
class Transaction;
}
namespace ui {
class TDBGrid;
class TDataBinder;
class TDataSetActions;
class TLookupComboBox;
} // namespace ui
} // namespace kv

// The sending accounts: e-mail or SMS, each with its page.
class TBulkEmailsSMSAccountsForm : public TContentForm {
    Q_OBJECT
public:
    static constexpr int kMenu = 80400;
    explicit TBulkEmailsSMSAccountsForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TBulkEmailsSMSAccountsForm() override;
    // True when left with "Sair". What was saved ("Guardar", "Apagar") is written in the
    // dialog's own transaction: "Sair" commits it, any other way out rolls it back (after
    // asking, when rows were saved).
    bool Execute();
    bool HasUnsavedChanges() override;

    kv::FibDataSet* ibtContas = nullptr;
    kv::ui::TDataSetActions* Actions = nullptr;
    kv::ui::TDataBinder* Binder = nullptr;
    kv::ui::TLookupComboBox *cbTipo = nullptr, *cbLigacao = nullptr;
    QStackedWidget* Paginas = nullptr;
    QWidget *pgEmails = nullptr, *pgSms = nullptr;
    QLineEdit* edSmsChave = nullptr;
    QLineEdit* edSmtpPorta = nullptr;
    QAction* actSair = nullptr;

private:
    void mostrarPagina();
    QString m_chaveEscrita;
    std::unique_ptr<kv::db::Transaction> m_tr;
    bool m_saindo = false;
};

class TSMSEditorForm : public TContentForm {
    Q_OBJECT
public:
    explicit TSMSEditorForm(TMyDM& dm, QWidget* parent = nullptr);
    // True when a message was sent.
    bool ExecNew();
    // "Enviar Já": writes the message and sends it; true when the gateway took it.
    bool EnviarJa();

    kv::ui::TLookupComboBox *cbConta = nullptr, *cbCampanha = nullptr;
    QPlainTextEdit* edDestinatario = nullptr;
    QLineEdit* edAssunto = nullptr;
    QPlainTextEdit* edMensagem = nullptr;
    QGroupBox* gbMensagem = nullptr;
    QPushButton* btnEnviar = nullptr;
    QToolButton *btnContas = nullptr, *btnLimparCampanha = nullptr, *btnCampanhas = nullptr;

private:
    void lerListas();
    void contar();
    kv::FibDataSet *ibtContas = nullptr, *ibtCampanhas = nullptr;
    bool m_enviada = false;
};

class TBulkEmailsSMSForm : public TContentForm {
    Q_OBJECT
public:
    static constexpr int kMenu = 80400;
    explicit TBulkEmailsSMSForm(TMyDM& dm, QWidget* parent = nullptr);
    void Execute();
    void Contas();
    void NovoSMS();

    kv::FibDataSet* ibtMensagens = nullptr;
    kv::ui::TDBGrid* Grid = nullptr;
    QAction *actContas = nullptr, *actNovoSMS = nullptr, *actSair = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    kv::ui::TGridView m_vista;
    bool m_vistaAplicada = false;
};

TBulkEmailsSMSAccountsForm& CreateBulkEmailsSMSAccountsForm(TMyDM& dm);
TSMSEditorForm& CreateSMSEditorForm(TMyDM& dm);

// "Envio de Emails/SMS" hosts the list as a tab.
void RegisterMarketing();
