#pragma once

#include "core/forms/windows/ContentForm.h"
#include "core/rights/engine/Acessos.h"
#include "core/rights/windows/AcessosTreeModel.h"
#include "core/users/engine/UsersAdmin.h"

#include <QHash>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimeEdit;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TMyDM;

// "Gestão de Utilizadores": users and groups, their options and mail account, the
// companies each may open and their rights per command. What it decides lives in
// TUsersAdmin and TAcessosTree; the window shows and forwards.
class TUserDlgForm : public TContentForm {
    Q_OBJECT
public:
    explicit TUserDlgForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TUserDlgForm() override;

    // Builds the rights tree, opens the users and their companies (and the rights when
    // that tab is active) and shows the window: in its tab when hosted, else modally
    // (the data is closed again afterwards). False when the data could not be opened.
    bool Execute();
    bool OpenData();
    void CloseData();

    // --- state
    // The focused row of the users tree; -1 for none.
    int FocusedId() const;
    bool FocusedIsGroup() const;
    // Focuses a row of the users tree; false when it is not there.
    bool LocateUser(int id);
    const TUserRecord& Record() const { return m_record; }
    TMyDM& DataModule() const { return m_dm; }
    TAcessosTree& AcessosTree() { return m_tree; }
    // The node and check column under the mouse when the rights menu opened (-1: none).
    int ClickedNode = -1;
    int ClickedColumn = -1;

    // --- commands
    void NovoGrupoClick();
    void EditarGrupoClick();
    void EliminarGrupoClick();
    void NovoUtilizadorClick();
    void EditarUtilizadorClick();
    void EliminarUtilizadorClick();
    void ImportarDefinicoesClick();
    void AdicionarZonaClick();
    void RemoverZonaClick();
    void AlterarClick();
    void GuardarClick();
    void CancelarClick();
    void CopiarRecepcaoClick();
    void GuardarAcessosClick();
    void ReporAcessosClick();
    void SairClick();
    // LoadAcessos for the focused row.
    void LoadAcessos();
    // The rights menu at a point of the tree's viewport; null when it has nothing to offer.
    QMenu* AcessosMenuAt(const QPoint& pos);

    // --- picture
    void FotoCortarClick();
    void FotoCopiarClick();
    void FotoColarClick();
    void FotoLimparClick();
    void FotoCarregarClick();
    void FotoGuardarClick();
    void FotoEsticarClick();

    // --- widgets, for tests and for the layout
    QTreeWidget* usersTree() const { return m_users; }
    QTabWidget* pages() const { return m_pages; }
    QWidget* acessosPage() const { return m_acessosPage; }
    QTreeView* acessosView() const { return m_acessosView; }
    TAcessosTreeModel* acessosModel() const { return m_acessosModel; }
    QTableWidget* companiesGrid() const { return m_companies; }
    // The editor of a USERS column (check box, line edit, spin box, combo box, time edit).
    QWidget* editorOf(const QString& column) const { return m_editors.value(column.toUpper()); }
    QLineEdit* mailPasswordBox(kv::MailServer server) const;
    QLabel* pictureLabel() const { return m_foto; }
    QAction* Action(const QString& caption) const;

    // Choosers the window asks; tests put their own answers here.
    std::function<int(QWidget* parent)> chooseCompany;
    std::function<QString(QWidget* parent, bool save)> choosePictureFile;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildBars();
    QWidget* buildOptionsPage();
    QWidget* buildMailPage();
    QWidget* buildAcessosPage();
    QWidget* buildUsersPanel();
    QAction* addAction(const QString& caption, void (TUserDlgForm::*slot)());

    void fillUsers(int focusId);
    void focusChanged();
    void loadRow();
    void fillCompanies();
    void showRecord();
    void gatherRecord();
    void setEditing(bool on);
    void updateStates();
    void postPending();
    void showPicture();
    void setPicture(const QByteArray& bytes);
    bool beginPictureEdit();
    bool rightsTabActive() const;
    // Runs f; database and key failures are reported, and the answer is false.
    bool run(const std::function<void()>& f);
    // The right of this window's id; a refusal says so.
    bool allowed(int kind);

    TMyDM& m_dm;
    TUsersAdmin m_admin;
    TUserAcessos m_rights;
    TAcessosTree m_tree;
    TUserRecord m_record;
    bool m_open = false;
    bool m_filling = false;

    QTreeWidget* m_users = nullptr;
    QTableWidget* m_companies = nullptr;
    QTabWidget* m_pages = nullptr;
    QWidget* m_acessosPage = nullptr;
    QTreeView* m_acessosView = nullptr;
    TAcessosTreeModel* m_acessosModel = nullptr;
    QHash<QString, QWidget*> m_editors;
    QList<QWidget*> m_editArea;
    QLineEdit* m_smtpPassword = nullptr;
    QLineEdit* m_popPassword = nullptr;
    bool m_smtpTyped = false;
    bool m_popTyped = false;
    QLabel* m_foto = nullptr;
    QHash<QString, QAction*> m_actions;
    QPointer<QMenu> m_acessosMenu;
};

// Registers the window under its command's opener key ("CreateUserDlgForm").
void RegisterUserDlgForm();
