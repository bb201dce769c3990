#pragma once

#include "core/forms/windows/ContentFormBase.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/DBSetup.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QToolButton;
class TMyDM;

namespace kv {
class DataSetModel;
class FibDataSet;
} // namespace kv

// The company register without its window: the EMPRESAS rows with their rights and
// checks, the users allowed into the focused company, and the creation of a company's
// database from the company schema of the system database.
class TEmpresasRegister : public QObject {
    Q_OBJECT
public:
    static constexpr int kMenuId = 90400;

    struct User {
        int id = -1;
        QString nome;
    };

    explicit TEmpresasRegister(TMyDM& dm, QObject* parent = nullptr);
    ~TEmpresasRegister() override;

    // EMPRESA_ID, NOME, LOCALIZACAO, SERVER_TIPO, SERVER_NOME of the general database in
    // name order, with its own transactions. New rows take their key from the database.
    kv::FibDataSet& Empresas() { return *m_empresas; }
    void Open();
    void Close();

    // The users allowed into the current company, by name; none while a new row is
    // being inserted.
    QVector<User> AuthorisedUsers();
    // Users are added and removed while the company row is neither edited nor inserted.
    bool CanChangeUsers() const;
    // Gives the user access to the current company (committed at once).
    bool AddUser(int userId);
    // Asks with the user's name, then takes the access away (committed at once).
    bool RemoveUser(const User& user);

    // The server type was changed while editing: "Monoposto" empties the server name,
    // "Servidor Remoto" puts this computer's name there.
    void ServerTypeChanged(int serverTipo);

    // "Criar": the current company's database made from the company schema, where the
    // data module's one composition of a company file says; an empty location is then
    // filled with that file. Failures are shown and leave no file and the row unchanged.
    bool CreateDatabase();

    // This computer's name in upper case; replaceable in tests.
    std::function<QString()> computerName;

signals:
    // The users of the current company may have changed (another row, an addition, a removal).
    void usersChanged();

private:
    void guardInsert();
    void guardEdit();
    void guardDelete();
    void checkBeforePost();

    TMyDM& m_dm;
    TUserAcessos m_rights;
    kv::FibDataSet* m_empresas;
    bool m_internalEdit = false;
    // The row as it was when its editing started.
    kv::CompanyRow m_editedFrom;
};

// "Gestão de Empresas": the EMPRESAS rows, their authorised users and "Criar".
class TEmpresasDlgForm : public TContentBaseForm {
    Q_OBJECT
public:
    explicit TEmpresasDlgForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TEmpresasDlgForm() override;

    using TContentBaseForm::Execute;
    // Right Acede 90400, then the window modally over the companies; they are closed again
    // when it closes. True when the window was shown.
    bool Execute();

    TEmpresasRegister& Register() { return *m_register; }
    QLineEdit* nomeEdit() const { return m_nome; }
    QLineEdit* localizacaoEdit() const { return m_localizacao; }
    QComboBox* serverTipoBox() const { return m_serverTipo; }
    QLineEdit* serverNomeEdit() const { return m_serverNome; }
    QToolButton* browseButton() const { return m_browse; }
    QPushButton* criarButton() const { return m_criar; }
    QListWidget* usersList() const { return m_users; }
    QPushButton* addUserButton() const { return m_addUser; }
    QPushButton* removeUserButton() const { return m_removeUser; }
    QTableView* allCompaniesView() const { return m_all; }

    // The database file dialog and the user chooser; tests put their own answers here.
    std::function<QString(QWidget* parent, const QString& startDir)> chooseDatabaseFile;
    std::function<int(QWidget* parent)> chooseUser;

    void BrowseClick();
    void CriarClick();
    void AddUserClick();
    void RemoveUserClick();

    void CloseData() override;
    bool OpenData() override;

private:
    void fillUsers();
    void updateStates();

    TMyDM& m_dm;
    TEmpresasRegister* m_register = nullptr;
    kv::DataSetModel* m_model = nullptr;
    QLineEdit* m_id = nullptr;
    QLineEdit* m_nome = nullptr;
    QLineEdit* m_localizacao = nullptr;
    QComboBox* m_serverTipo = nullptr;
    QLineEdit* m_serverNome = nullptr;
    QToolButton* m_browse = nullptr;
    QPushButton* m_criar = nullptr;
    QListWidget* m_users = nullptr;
    QPushButton* m_addUser = nullptr;
    QPushButton* m_removeUser = nullptr;
    QTableView* m_all = nullptr;
    QWidget* m_usersPage = nullptr;
    kv::FibDataSet* m_baseDataSet = nullptr;
};

// Registers the companies window under its command's opener key.
void RegisterEmpresasDlgForm();
