#pragma once

#include "core/forms/windows/ContentForm.h"
#include "output/mail/engine/EmailCompose.h"
#include "output/mail/windows/EmailHTMLEditorForm.h"

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;
namespace kv {
class MemTable;
}
namespace kv::ui {
class TDBGrid;
}

// "Selecção de Endereços de Email": addresses picked from the customers, suppliers,
// contacts, salesmen, staff, users, or the cards of a vCard file.
class TEmailSelectAddressesForm : public TContentForm {
    Q_OBJECT
public:
    explicit TEmailSelectAddressesForm(TMyDM& dm, QWidget* parent = nullptr);

    // The fields start with the texts given; on "Ok" they come back. True on "Ok".
    bool Execute(TAddressAddButtonKind defaultButton, QString& toEmails, QString& ccEmails,
                 QString& bccEmails);
    // Shows a source (the tabs' order: "Clientes" … "Ficheiro vCard").
    void SeleccionarFonte(int index);
    // Appends the focused row's address to a field.
    void Adicionar(TAddressAddButtonKind kind);

    // The vCard file to list (tests put their own). Returns the previous one.
    using FileChooser = std::function<QString(QWidget* parent)>;
    static FileChooser SetVCardChooser(FileChooser chooser);

    QListWidget* Fontes = nullptr;
    kv::ui::TDBGrid* Grid = nullptr;
    QLineEdit* edPara = nullptr;
    QLineEdit* edCc = nullptr;
    QLineEdit* edBcc = nullptr;
    QPushButton* btnPara = nullptr;
    QPushButton* btnCc = nullptr;
    QPushButton* btnBcc = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancelar = nullptr;
    kv::MemTable* Enderecos = nullptr;

private:
    static FileChooser& chooser();
    QLineEdit* field(TAddressAddButtonKind kind) const;

    TAddressAddButtonKind m_default = abkTo;
    // The file's cards, read once per use of the dialog.
    std::optional<QVector<kv::TEmailAddressRow>> m_vcard;
};

TEmailSelectAddressesForm* CreateEmailSelectAddressesForm(TMyDM& dm);
