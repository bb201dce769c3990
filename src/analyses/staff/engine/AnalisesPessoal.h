#pragma once

// The staff and equipment analyses (lists, charts and pivots of staff hours, pay, and
// equipment use and costs), the productions list and chart and the vouchers list, as
// members; with the in-line copies of the staff and equipment lists.

#include "core/analysis/engine/AnaliseMembros.h"

namespace pessoal_analises {
inline const QString kListagemPessoal = QStringLiteral("EnsureHostedListagemPessoalForm");
inline const QString kListagemPessoalEmbutida = QStringLiteral("EnsureEmbeddedListagemPessoalForm");
inline const QString kListagemEquipamentos = QStringLiteral("EnsureHostedListagemEquipamentosForm");
inline const QString kListagemEquipamentosEmbutida = QStringLiteral("EnsureEmbeddedListagemEquipamentosForm");
inline const QString kPivotVencimentos = QStringLiteral("EnsureHostedAnalisePivotVencimentosForm");
} // namespace pessoal_analises

// The seventeen members and the two in-line lists.
QVector<TAnaliseMembro> AnalisesPessoal();

// The salaries pivot's member: it reads the rows the salary view gives it.
TAnaliseMembro PivotVencimentos();
