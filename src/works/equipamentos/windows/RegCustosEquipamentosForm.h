#pragma once

#include "works/common/windows/LoteLinhasForm.h"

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
    kv::TRegCustosEquipamentos& Dados() const { return *m_dados; }
    void BotaoColuna(const QString& field, int button);

protected:
    bool Guardar() override;
    void Fechado() override;
    bool PodeSair() override;

private:
    TRegCustosEquipamentosForm(TMyDM& dm, kv::TRegCustosEquipamentos* dados, QWidget* parent);
    kv::TRegCustosEquipamentos* m_dados;
};

void RegisterRegCustosEquipamentos();
