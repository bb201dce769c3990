#pragma once

#include "core/forms/windows/ContentForm.h"
#include "core/users/engine/UsersAdmin.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "Configuração do Email do Utilizador": the user's own mail account (USERS.MAIL_*).
class TUserEmailSettingsForm : public TContentForm {
    Q_OBJECT
public:
    explicit TUserEmailSettingsForm(TMyDM& dm, QWidget* parent = nullptr);

    // The user's row in edit; false without showing when there is none. True when the
    // changes were saved ("Ok").
    bool Execute(int userId);
    // "Ok": saves; false (with the message shown) when it could not.
    bool Guardar();

    QLineEdit* edEmail = nullptr;
    QLineEdit* edNome = nullptr;
    QLineEdit* edEmpresa = nullptr;
    QLineEdit* edResposta = nullptr;
    QLineEdit* edSmtpServidor = nullptr;
    QLineEdit* edSmtpUtilizador = nullptr;
    QLineEdit* edSmtpChave = nullptr;
    QSpinBox* edSmtpPorta = nullptr;
    QComboBox* cbSmtpLigacao = nullptr;
    QLineEdit* edPopServidor = nullptr;
    QLineEdit* edPopUtilizador = nullptr;
    QLineEdit* edPopChave = nullptr;
    QSpinBox* edPopPorta = nullptr;
    QComboBox* cbPopLigacao = nullptr;
    QCheckBox* ckPopAntes = nullptr;
    QCheckBox* ckManter = nullptr;
    QLabel* lbSemEncriptacao = nullptr;
    QPushButton* btnCopiar = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancelar = nullptr;

private:
    void mostrar();
    void recolher();
    void ligacaoMudou(kv::MailServer server, int encryption);
    void avisarSemEncriptacao();

    TUsersAdmin m_admin;
    TUserRecord m_record;
    bool m_smtpTyped = false;
    bool m_popTyped = false;
};

TUserEmailSettingsForm* CreateUserEmailSettingsForm(TMyDM& dm);
