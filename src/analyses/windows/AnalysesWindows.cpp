/*
 * Puts the grid services and the analyses in place at start-up. The platform's grids receive the
 * export and column chooser as functions, then the members of each analysis family are handed to
 * the window registry. Families with windows of their own register through their own function; the
 * others loop over their list and take the default window. The salary pivot is registered by hand
 * at the end.
 */
#include "analyses/windows/AnalysesWindows.h"

#include "analyses/billing/engine/AnalisesFacturacao.h"
#include "analyses/billing/engine/AnalisesFacturacaoDetalhe.h"
#include "analyses/billing/engine/GraficosPivotsFacturacao.h"
#include "analyses/budgets/engine/AnalisesOrcamentos.h"
#include "analyses/export/windows/GridCustomizeForm.h"
#include "analyses/export/windows/GridExportDlg.h"
#include "analyses/listings/windows/ListagensForms.h"
#include "analyses/orders/engine/AnalisesEncomendas.h"
#include "analyses/settlements/windows/AnalisesLiquidacoesForms.h"
#include "analyses/staff/engine/AnalisesPessoal.h"
#include "analyses/stock/windows/AnalisesStocksForms.h"
#include "analyses/works/engine/AnalisesObras.h"
#include "core/analysis/windows/AnaliseBaseForm.h"
#include "core/analysis/windows/AnalisePivotBaseForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "platform/ui/GridExportService.h"

void RegisterAnalyses() {
    kv::ui::GridExportService::Install(&kv::RunGridExportRequest);
    // The chooser lives on the stack and is destroyed when this function returns, so Execute has
    // to be finished with the grid by then.
    kv::ui::GridCustomizeService::Install([](kv::ui::TDBGrid* grid, QWidget* parent) {
        kv::TcxGridCustomizeForm f(parent);
        f.Execute(grid);
    });
    RegisterListagensEntidades();
    for (const TAnaliseMembro& m : AnalisesFacturacao()) RegisterAnalysisMember(m);
    for (const TAnaliseMembro& m : GraficosPivotsFacturacao()) RegisterAnalysisMember(m);
    for (const TAnaliseMembro& m : AnalisesFacturacaoDetalhe()) RegisterAnalysisMember(m);
    for (const TAnaliseMembro& m : AnalisesObras()) RegisterAnalysisMember(m);
    for (const TAnaliseMembro& m : AnalisesOrcamentos()) RegisterAnalysisMember(m);
    RegisterAnalisesLiquidacoes();
    for (const TAnaliseMembro& m : AnalisesEncomendas()) RegisterAnalysisMember(m);
    RegisterAnalisesStocks();
    for (const TAnaliseMembro& m : AnalisesPessoal()) RegisterAnalysisMember(m);
    // Not a member of the list: it has no select, only the rows the salary view gives it.
    RegisterWindowOpener(
        pessoal_analises::kPivotVencimentos, QStringLiteral("TAnalisePivotBaseForm"),
        TWindowLifetime::PerCompany, true,
        [](TMyDM& dm, QWidget* parent) -> QWidget* {
            // The member is built again at each opening, so the registry keeps no copy of it.
            return new TAnalisePivotBaseForm(dm, PivotVencimentos(), parent);
        },
        TWindowRun([](QWidget* w) { w->show(); }));
}
