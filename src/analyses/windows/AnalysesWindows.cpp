#include "analyses/windows/AnalysesWindows.h"

#include "analyses/billing/engine/AnalisesFacturacao.h"
#include "analyses/billing/engine/GraficosPivotsFacturacao.h"
#include "analyses/export/windows/GridCustomizeForm.h"
#include "analyses/export/windows/GridExportDlg.h"
#include "analyses/listings/windows/ListagensForms.h"
#include "analyses/orders/engine/AnalisesEncomendas.h"
#include "analyses/settlements/windows/AnalisesLiquidacoesForms.h"
#include "analyses/stock/windows/AnalisesStocksForms.h"
#include "core/analysis/windows/AnaliseBaseForm.h"
#include "platform/ui/GridExportService.h"

void RegisterAnalyses() {
    kv::ui::GridExportService::Install(&kv::RunGridExportRequest);
    kv::ui::GridCustomizeService::Install([](kv::ui::TDBGrid* grid, QWidget* parent) {
        kv::TcxGridCustomizeForm f(parent);
        f.Execute(grid);
    });
    RegisterListagensEntidades();
    for (const TAnaliseMembro& m : AnalisesFacturacao()) RegisterAnalysisMember(m);
    for (const TAnaliseMembro& m : GraficosPivotsFacturacao()) RegisterAnalysisMember(m);
    RegisterAnalisesLiquidacoes();
    for (const TAnaliseMembro& m : AnalisesEncomendas()) RegisterAnalysisMember(m);
    RegisterAnalisesStocks();
}
