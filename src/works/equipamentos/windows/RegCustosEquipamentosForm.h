#pragma once

#include "works/common/windows/LoteLinhasForm.h"

class QPushButton;
class QTableWidget;
class TBarraVistas;
namespace kv {
class TRegCustosEquipamentos;
}

// "Registo de Custos de Equipamentos": costs of any equipment typed in memory with their
// files, written and applied together ("Guardar Dados"). The rules are the engine's
// (TRegCustosEquipamentos).
class TRegCustosEquipamentosForm : public TLoteLinhasForm {
    Q_OBJECT
public:
    explicit TRegCustosEquipamentosForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TRegCustosEquipamentosForm() override;

    bool Execute();
    bool HasUnsavedChanges() override;
    kv::TRegCustosEquipamentos& Dados() const { return *m_dados; }
    void BotaoColuna(const QString& field, int button);
    // A file of the current line (chosen in a dialog when none is given).
    bool JuntarFicheiro(const QString& caminho = {});
    bool RemoverAnexo();
    // The current line's files, shown below the lines.
    void MostrarAnexos();

    QTableWidget* Anexos;
    // "Vistas": font, columns, saved views, preview and export of the lines.
    TBarraVistas* Barra;
    QPushButton *btnJuntarAnexo, *btnRemoverAnexo;

protected:
    // The lines' columns fitted to the window on showing and activation.
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool Guardar() override;
    void Fechado() override;

private:
    TRegCustosEquipamentosForm(TMyDM& dm, kv::TRegCustosEquipamentos* dados, QWidget* parent);
    kv::TRegCustosEquipamentos* m_dados;
};

void RegisterRegCustosEquipamentos();
