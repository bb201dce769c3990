/*
 * Chooses the window for each stock analysis: an item list's own window, a plain list that
 * captions the article user fields again after data opens, or the default one.
 */
#include "analyses/stock/windows/AnalisesStocksForms.h"

#include "analyses/listings/windows/ListagensForms.h"
#include "analyses/stock/engine/AnalisesStocks.h"
#include "analyses/stock/windows/AnalisesItensStockForms.h"
#include "platform/ui/DBGrid.h"

void TAnaliseStocksForm::AposAbrirDados() {
    // Every preparation assigns the member's view again, captions included.
    AplicarLegendasCamposUtilizador(DataModule(), *MyGrid);
}

void RegisterAnalisesStocks() {
    for (const TAnaliseMembro& m : AnalisesStocks()) {
        // The item windows come first, so a key that also answers to LegendasDeArtigo still gets
        // its own window.
        if (TFabricaAnalise lista = FabricaListaDeItens(m.chave))
            RegisterAnalysisMember(m, lista);
        else if (LegendasDeArtigo(m.chave))
            RegisterAnalysisMember(m, [](TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent) {
                return new TAnaliseStocksForm(dm, membro, parent);
            });
        else
            RegisterAnalysisMember(m);
    }
}
