#pragma once

// The arithmetic of a budget on top of the document engine's: margins, the price from
// the cost, the forced price, five cost categories fed by cost rows, the roll-up into the
// master's cost totals and the spread of the indirect costs over the lines.
//
// Two layers, as in DocTotais.h: pure functions over plain values (a budget line, cost
// rows), then routines that read the memory tables into them and write back what
// changed. round(x, d) is RoundToDecimals; TD, PD, QD the type's total, price and
// quantity decimals; q(line) is QtdGeralLinha.

#include "budgets/engine/OrcTabelas.h"
#include "documents/engine/DocTotais.h"

#include <QHash>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace kv {
class DataSet;
class MemTable;
} // namespace kv

using TCategorias = std::array<double, kCategoriasCusto>;

// The category of a cost row's TIPO_CODIGO: 0 materials, 1 labour, 2 equipment, 3
// subcontracting; Null and any other value "Outros" (4).
int CategoriaCusto(std::optional<int> tipoCodigo);

// A budget line: the engine's line plus what budgets add. Unit values unless the name
// says total (CT, VT).
struct TOrcLinha {
    TDocLinha Doc;
    int Linha = 0;
    double KBase = 0, KExtra = 0; // margins, percent
    bool ForcarPV = false;        // the price is not derived from the cost
    double CustoDirecto = 0;      // Σ C
    double CustoIndirecto = 0;    // share of the indirect costs
    double CustoExtra = 0;
    TCategorias C{}, CT{}, V{}, VT{}, CP{};
    // Article data: purchase and cost prices, the five sale prices, the purchase VAT
    // code (none: the cost keeps any VAT it has).
    double PCompra = 0, PCusto = 0;
    TCategorias PVP{};
    std::optional<int> IvaCompra;
};

// A cost row: the engine's line (Qtd, Preco, discounts, VAT) plus its budget line's
// quantity; after OrcCalcCusto, Doc.Total is the cost per unit of the budget line.
struct TOrcCusto {
    TDocLinha Doc;
    int RefLinha = -1;
    std::optional<int> TipoCodigo;
    bool IndexarQtd = false; // the quantity is per unit of the budget line
    double QtdLinha = 0;
    double QtdA = 0, QtdB = 0, QtdC = 0;
    // × QtdLinha, unrounded
    double TQtd = 0, TQtdA = 0, TQtdB = 0, TQtdC = 0, TQtdABC = 0, TQtdTotal = 0;
    double TTotal = 0, TTotalBase = 0, TPreco = 0, TPrecoBase = 0;
};

// What a budget line reads of the master besides the engine's header.
struct TOrcCabecalho {
    TDocCabecalho Doc;
    bool ForcarPreco = false;       // FORCAR_PRECO
    std::optional<int> PrecoVenda;  // PRECO_VENDA: -2 PCOMPRA, -1 PCUSTO, 1..5 PVP1..5
};

// ---- pure arithmetic

// (1 - (1 - kBase/100)(1 - kExtra/100)) × 100; a kExtra ≤ 0 is ignored (k = kBase).
double MargemCombinada(double kBase, double kExtra);
// Custo_Un + Custo_Directo + Custo_Indirecto + Custo_Extra.
double OrcCustoUn(const TOrcLinha& l);

// The price of a line before the engine's arithmetic. With k ≠ 0, a quantity and no
// ForcarPV: Preco := round(CalcPrecoVenda(cost), PD), each V := the same on its C. With
// k = 0 and no ForcarPV: Preco := the unit cost, V untouched. Then, when the master
// forces prices: ForcarPV := true and Preco := PCOMPRA (-2), PCUSTO (-1) or PVPn (1..5).
void OrcCalcPreco(TOrcLinha& l, const TOrcCabecalho& c, const TDocCalcConfig& cfg);

// Profit of a computed line, per unit: p := (Total - VDescoFinal) / q (q 0: not
// divided), the unit cost c; unless the company ignores VAT, c loses the included VAT of
// the purchase code and p that of the line's code. LucroValor := p - c, LucroPer :=
// CalcMargemLucro(c, p).
void OrcCalcLinhaLucro(TOrcLinha& l, const TDocCalcConfig& cfg, const TDocIvaLookup& ivas);

// The whole line: OrcCalcPreco, the engine's CalcLinha with the full unit cost (its
// CustoTotal := OrcCustoUn × q; Custo_Un itself untouched), the profit, then CT := C × q,
// VT := V × q (unrounded) and CP := round(CalcPercentagem(C, Custo_Directo), 2).
void OrcCalcLinha(TOrcLinha& l, const TOrcCabecalho& c, const TDocCalcConfig& cfg, const TDocIvaLookup& ivas);

// A cost row: the engine's CalcLinha; a row not indexed is divided by QtdLinha (when not
// 0) so Total and TotalBase are per unit of the budget line; the T_ values := × QtdLinha.
void OrcCalcCusto(TOrcCusto& r, const TDocCabecalho& c, const TDocCalcConfig& cfg, const TDocIvaLookup& ivas);

// A line's category costs from the per-category sums of its cost rows' Total:
// C := round(sum, TD), CustoDirecto := round(Σ sums, TD).
void OrcAplicarCustos(TOrcLinha& l, const TCategorias& somas, int td);

// The budget's sums over its lines (in the lines' order).
struct TOrcSomas {
    TCategorias CT{}, VT{};
    double Extra = 0; // (Custo_Un + Custo_Extra) × q: cost that no cost row explains
    double Lucro = 0; // LucroValor × q
};
void OrcSomarLinha(TOrcSomas& s, const TOrcLinha& l);

// The master's cost columns: CT_/VT_ := round(sum, TD), T_CUSTO_DIRECTO := round(Σ CT +
// Extra, TD), T_CUSTO_INDIRECTO := round(indirect, TD); the _BASE ones the amount /
// cambio rounded to 6.
struct TOrcMasterCustos {
    TCategorias CT{}, CTBase{}, VT{}, VTBase{};
    double TCustoDirecto = 0, TCustoDirectoBase = 0, TCustoIndirecto = 0, TCustoIndirectoBase = 0;
};
TOrcMasterCustos OrcCustosMaster(const TOrcSomas& s, double indirecto, double cambio, int td);

// Unit shares of an indirect total over the lines, rounded to TD. Weight of a line:
// VIncidencia / tLiquido; with tLiquido 0 its direct cost CustoTotal / Σ CustoTotal;
// with that 0 too an equal share over the lines with a quantity. The line's share is
// total × weight / q (q 0: not divided).
std::vector<double> OrcRepartirIndirectos(const std::vector<TOrcLinha>& linhas, double indirecto,
                                          double tLiquido, int td);

// The totals of a budget from its computed lines: the engine's (SomarLinha, FecharTotais,
// CalcTotais) with T_LUCRO := Σ LucroValor × q, and the cost columns.
struct TOrcTotais {
    TDocTotais Doc;
    TDocMasterTotais Master;
    TOrcMasterCustos Custos;
};
TOrcTotais OrcSomarDocumento(const std::vector<TOrcLinha>& linhas, std::vector<TDocIvaRow>* ivas,
                             const TDocCabecalho& c, const TDocCalcConfig& cfg, double indirecto);

// A complete recalculation on plain values: the cost rows dealt out by RefLinha and
// computed (QtdLinha := q of their line), every line's share 0 and its categories and
// price from them, the totals. With indirectos: then the indirect rows (QtdLinha as they
// are), their sum spread over the lines, the lines and totals again.
TOrcTotais OrcCalcDocumento(std::vector<TOrcLinha>& linhas, std::vector<TOrcCusto>& custos,
                            std::vector<TOrcCusto>* indirectos, std::vector<TDocIvaRow>* ivas,
                            const TOrcCabecalho& c, const TDocCalcConfig& cfg);

// ---- over memory tables

// The tables of a budget the routines work on. Doc as for the engine (Master, Linhas,
// Ivas, TempIvas, the working counter); its CalcularLinha and CustoUn hooks are set by
// TOrcCalculo. Custos holds the lines' cost rows, CustosDoc the indirect ones (both
// defined by DefineMemOrcCustos).
struct TOrcCalcTabelas {
    TDocCalcTabelas Doc;
    kv::MemTable* Custos = nullptr;
    kv::MemTable* CustosDoc = nullptr;
};

// The budget's calculation over its memory tables. The routines raise the working
// counter while they edit rows (the editors' handlers ignore those edits) and do
// nothing when it is already raised. The lines' cursor returns to where it was; the
// cost rows are walked through a cursor of their own.
class TOrcCalculo {
public:
    TOrcCalculo(const TOrcCalcTabelas& tabs, const TDocCalcConfig& cfg);
    ~TOrcCalculo();
    TOrcCalculo(const TOrcCalculo&) = delete;
    TOrcCalculo& operator=(const TOrcCalculo&) = delete;

    const TDocCalcConfig& Config() const { return m_cfg; }
    void SetConfig(const TDocCalcConfig& cfg) { m_cfg = cfg; }
    TDocTotais& Totais() { return m_totais; }

    // The unit cost of a row of ds: OrcCustoUn for a line, Custo_Un for a cost row.
    double GetCustoUn(kv::DataSet& ds) const;
    // The whole line arithmetic on the current row of ds (Linhas when null) when it is
    // being edited; a table without K_Base (cost rows) gets only the engine's.
    void CalcularDocLinhaChanges(kv::DataSet* ds = nullptr);
    // The profit of the current line of Linhas when it is being edited.
    void CalcularDocLinhaLucro();
    // A cost row of ds (Custos when null) being edited: OrcCalcCusto.
    void CalcularDocCustosChanges(kv::DataSet* ds = nullptr);

    // The editor's step after a line or one of its cost rows was posted: the line's cost
    // rows and the line recomputed, the document's sums moved by that line (unless
    // somar is off: a type that totals only on request). linha -1: the current line of
    // Linhas. False while working or when the line is not there.
    bool UpdateCustosDaLinha(int linha = -1, bool somar = true);
    // The current line's categories to 0 and recomputed, its cost rows deleted, the
    // document's sums moved.
    void DeleteCustosDaLinha(int linha);

    // The roll-up. With completo every line's share goes to 0 and its cost rows, categories
    // and price are recomputed; then the master's cost columns, VAT rows and totals.
    // Nothing (false) while working, or on read-only or empty lines.
    bool CalcularDocLinhas(bool completo);
    // The complete roll-up, then the indirect rows summed and spread over the lines.
    bool CalcularDocLinhasCI();
    // The points of the current line of Linhas (the engine's rule).
    void CalcularDocLinhaPontos();

    // While a load writes its lines one after another, the header, the VAT rates and the
    // configuration stay as they are: read at the first line and kept until unfixed.
    void FixarCabecalho(bool fixo);
    bool CabecalhoFixo() const { return m_fixo; }

private:
    struct Campos;
    bool working() const;
    kv::MemTable* cursorCustos();
    void escreverLinha(kv::DataSet& ds, const TOrcLinha& l) const;
    TOrcLinha lerLinha(kv::DataSet& ds) const;
    TOrcCabecalho cabecalho() const;
    TDocIvaLookup lookupIvas() const;
    void recalcularCustosDaLinha(int linha, double qtd, const QString& capitulo, TCategorias& somas);
    void calcularLinhaComCustos(const TCategorias& somas, bool zerarIndirecto, const TOrcCabecalho& c,
                                const TDocIvaLookup& ivas);
    void lerCache();
    void actualizarCache();
    void somarEEscrever(double indirecto);
    double indirectoDoMaster() const;

    TOrcCalcTabelas m_tabs;
    TDocCalcConfig m_cfg;
    TDocTotais m_totais;
    TDocMasterTotais m_master; // what the last roll-up wrote
    std::unique_ptr<kv::MemTable> m_custosPorLinha; // a cursor of the cost rows by line
    std::unique_ptr<Campos> m_campos;
    // The computed lines in the lines' order, and the position of each Linha: the sums
    // are taken from here after a single line changed.
    std::vector<TOrcLinha> m_cache;
    QHash<int, int> m_posicao;
    bool m_cacheValida = false;
    bool m_fixo = false;
    mutable std::optional<TOrcCabecalho> m_cabecalhoFixo;
    mutable std::optional<TDocIvaLookup> m_ivasFixas;
};
