#pragma once

#include "works/common/windows/LoteLinhasForm.h"

namespace kv {
class TRegFinanPessoal;
}

// "Registo de Informação Financeira de Pessoal": the pay facts of many employees typed in
// memory and written together ("Guardar Linhas"). The rules are the engine's
// (TRegFinanPessoal).
class TRegFinanPessoalForm : public TLoteLinhasForm {
    Q_OBJECT
public:
    explicit TRegFinanPessoalForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TRegFinanPessoalForm() override;

    // Needs the access right; an empty batch of the current month.
    bool Execute();
    kv::TRegFinanPessoal& Dados() const { return *m_dados; }
    void BotaoColuna(const QString& field, int button);

protected:
    bool Guardar() override;
    void Fechado() override;

private:
    TRegFinanPessoalForm(TMyDM& dm, kv::TRegFinanPessoal* dados, QWidget* parent);
    kv::TRegFinanPessoal* m_dados;
};

void RegisterRegFinanPessoal();
