// The salaries pivot opened from the salary view over the detail's hours rows.
#include "works/pessoal/windows/VencimentosPessoalForm.h"

#include "core/analysis/windows/AnalisePivotBaseForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "platform/data/FibDataSet.h"

namespace vencimentos_pivot_int {
// Must stay equal to kPivot in VencimentosPessoalForm.cpp, which decides whether the button is
// enabled.
const QString kPivot = QStringLiteral("EnsureHostedAnalisePivotVencimentosForm");
} // namespace vencimentos_pivot_int

// The cast gives null for a missing window or one of another class, and then nothing happens.
void TVencimentosPessoalForm::AnaliseDinamica() {
    if (!m_detalhe || !UserAcessos().Acede(kMenu)) return;
    auto* pivot = qobject_cast<TAnalisePivotBaseForm*>(EnsureRegisteredWindow(vencimentos_pivot_int::kPivot));
    if (pivot) pivot->Execute(*m_detalhe);
}

// Recarregar ends here even after a failed reading, so LerDe can be given a closed data set.
void TVencimentosPessoalForm::ActualizarAnaliseDinamica() {
    if (!m_detalhe) return;
    if (auto* pivot = qobject_cast<TAnalisePivotBaseForm*>(RegisteredWindow(vencimentos_pivot_int::kPivot)))
        pivot->LerDe(*m_detalhe);
}
