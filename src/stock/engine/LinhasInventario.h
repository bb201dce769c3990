#pragma once

// What a count's line does beyond the stock family's line rules, without a window: a
// line of an article without batches keeps no batch, a negative count is refused, and
// its batch step (a batch unknown to the article is entered, any other chosen; either
// way the line counts against that batch's stock). It holds the family's rules as a
// count takes them (the chooser
// moves batches too, a line whose warehouse or article changed reads its stock again,
// no line alerts, no origin document), made after its own hook so that the batch is
// cleared before they compare it with the one the edit began with.

#include "stock/engine/RegrasLinhasStock.h"

#include <functional>
#include <memory>

class TInventarios;
struct TGuardasLinha;

class TLinhasInventario {
public:
    TLinhasInventario(TInventarios& documento, TGuardasLinha& guardas);
    ~TLinhasInventario();
    TLinhasInventario(const TLinhasInventario&) = delete;
    TLinhasInventario& operator=(const TLinhasInventario&) = delete;

    // The family's rules over the count's lines: their chooser, their after-post steps
    // (the batch step is this one's CheckForLotes; the window supplies the others).
    TRegrasLinhasStock& Regras() { return *m_regras; }
    static TOpcoesRegrasStock Opcoes();

    // ---- what the window supplies: the batch entry and the batch choice; true on OK.
    std::function<bool(bool mostrar)> LoteEntrada;
    std::function<bool(bool mostrar, double& custo)> LoteSaida;

    // The current line's batch: nothing while it runs already, for a line without code
    // or batches or counted 0, or on a type that moves no stock. A batch the article
    // does not know yet opens the entry, any other line the choice; after the entry, or
    // an OK in the choice, the line (left in edit) has its batch's stock in its warehouse
    // (0 for a new batch) and its difference against it, and a line whose cost comes with
    // its batch takes the chosen one's.
    void CheckForLotes(bool mostrar);

private:
    TInventarios& m_doc;
    TGuardasLinha& m_guardas;
    int m_gancho = -1;
    std::unique_ptr<TRegrasLinhasStock> m_regras;
};
