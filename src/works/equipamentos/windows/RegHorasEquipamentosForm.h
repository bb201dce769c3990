#pragma once

#include "works/common/windows/LoteLinhasForm.h"

class QLineEdit;
namespace kv {
class TRegHorasEquipamentos;
}

// "Registo de Utilização de Equipamentos": usage lines of any equipment typed in memory,
// priced from the equipment's units, and written together ("Guardar Linhas") with each
// row posted to its works. The rules are the engine's (TRegHorasEquipamentos).
class TRegHorasEquipamentosForm : public TLoteLinhasForm {
    Q_OBJECT
public:
    explicit TRegHorasEquipamentosForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TRegHorasEquipamentosForm() override;

    bool Execute();
    kv::TRegHorasEquipamentos& Dados() const { return *m_dados; }
    void BotaoColuna(const QString& field, int button);

    QLineEdit* edtEquipamento;
    QLineEdit* edtObra;

protected:
    bool Guardar() override;
    void Fechado() override;

private:
    TRegHorasEquipamentosForm(TMyDM& dm, kv::TRegHorasEquipamentos* dados, QWidget* parent);
    kv::TRegHorasEquipamentos* m_dados;
};

void RegisterRegHorasEquipamentos();
