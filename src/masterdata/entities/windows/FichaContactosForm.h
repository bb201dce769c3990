#pragma once

#include "core/forms/windows/ContentFormBase.h"

class QFrame;
class QLabel;
class QLineEdit;
class QTabBar;
class TLookupField;
namespace kv {
class TFichaContactos;
}
namespace kv::ui {
class TDBGrid;
}

// "Contactos (Ficha de Contactos)": the record window of a contact, its alerts, the
// contacts linked to it, its notes and attachments, and every contact by the initial of
// the name. Other windows name a contact by its text key (PK).
class TFichaContactosForm : public TContentBaseForm {
    Q_OBJECT
public:
    explicit TFichaContactosForm(TMyDM& dm, QWidget* parent = nullptr);

    kv::TFichaContactos& Dados() const { return *m_dados; }
    using TContentBaseForm::Execute;
    // From its command: the first contact.
    bool Execute() { return Execute(QVariant()); }

    // The contacts list and the pickers call these by name.
    // The window on that contact; false (after "Registo não existente!") when none has it.
    Q_INVOKABLE bool ShowContacto(const QString& pk);
    // The window on a new contact (create right).
    Q_INVOKABLE bool InsertContacto();
    // The window on that contact, being changed (change right).
    Q_INVOKABLE bool EditContacto(const QString& pk);

    bool OpenData() override;
    // By the text key (PK) or the number (ID); the letter strip goes back to "123".
    bool LocateRecord(const QVariant& keyField, const QVariant& value) override;
    bool HasUnsavedChanges() override;
    QString DiscardQuestion() const override;

    // "Ligado ao Contacto:" and "Ligado ao Vendedor:": "…" asks the picker, "X" clears;
    // only while the row is edited.
    void PesquisarContacto();
    void LimparContacto();
    void PesquisarVendedor();
    void LimparVendedor();
    // The alert panel and the names beside the links, for the contact shown.
    void ShowContactoInfo();
    // "Contexto": vCard files and the imports under the create right.
    void ImportarVCard(const QString& file);
    void ExportarVCard(const QString& file);
    void ImportarExcel();

    TLookupField* Campo(const QString& field) const;
    QFrame* pnlAlerta = nullptr;
    QLabel* lblAlerta = nullptr;
    QLabel* lblContacto = nullptr;
    QLabel* lblVendedor = nullptr;
    QLineEdit* edtCodigo = nullptr;
    QTabBar* TabSet = nullptr;
    QTabWidget* pcID = nullptr;
    kv::ui::TDBGrid *LigadosGrid, *NotasGrid, *AnexosGrid, *TodosGrid;

private:
    // The contact's PK chosen in the picker; empty when none was.
    QString EscolherContacto();
    void LerListas();
    // The first page, with the focus on "Código".
    void MostrarPrimeiraPagina();

    kv::TFichaContactos* m_dados;
    QList<TLookupField*> m_campos;
};

// The opener (the contacts list calls the window by it) and the record kind "CONTACTOS".
void RegisterFichaContactos();
