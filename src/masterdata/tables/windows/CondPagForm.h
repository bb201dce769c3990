/*
 * Declares a form that keeps its condition-dependent editors as members, so that handlers can
 * enable or disable them after construction; the accessors hand out those same widgets.
 */
#pragma once

#include "masterdata/tables/windows/TabelaEspecialForm.h"

class QGroupBox;
class QLineEdit;
class TTabelaCondicoesPagamento;
namespace kv::ui {
class TLookupComboBox;
}

// "Tabela de Condições de Pagamento": a condition's days, discounts and instalments.
// The editors open follow the condition and the periodicity chosen.
class TCondPagForm : public TTabelaEspecialForm {
    Q_OBJECT
public:
    explicit TCondPagForm(TMyDM& dm, QWidget* parent = nullptr);

    TTabelaCondicoesPagamento& Condicoes() const;
    kv::ui::TLookupComboBox* condicaoBox() const { return m_condicao; }
    kv::ui::TLookupComboBox* periodicidadeBox() const { return m_periodicidade; }
    QLineEdit* diasEdit() const { return m_dias; }
    QGroupBox* prestacoesGroup() const { return m_prestacoes; }
    QLineEdit* prestacoesDiasEdit() const { return m_prestacoesDias; }

protected:
    void Opened() override;

private:
    void condicaoChanged(const QVariant& condicao);
    // Takes the raw value so that a null can be told apart from 0.
    void periodicidadeChanged(const QVariant& periodicidade);

    // These pointers are null until the constructor has built the page; the enabling methods use
    // them without a check.
    kv::ui::TLookupComboBox* m_condicao = nullptr;
    kv::ui::TLookupComboBox* m_periodicidade = nullptr;
    QLineEdit* m_dias = nullptr;
    QGroupBox* m_prestacoes = nullptr;
    QLineEdit* m_prestacoesDias = nullptr;
};
