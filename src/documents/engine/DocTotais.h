#pragma once

#include "documents/engine/DocUtils.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kv {
class DataSet;
}

// The totals of one document, in the document's currency unless the name says
// otherwise. The arithmetic that fills them lives beside this header; the
// document model keeps one instance as its TotaisDoc.
struct TDocTotais {
    double TIliquido = 0;
    double TDesco = 0;
    double TDescoFinal = 0;
    double TLiquido = 0;
    double TIva = 0;
    double TTotal = 0;
    double TCusto = 0;
    double TEcoValor = 0;
    double TEcoREEE = 0;
    double TDireitosAutor = 0;
    double TIncidencia = 0;
    double TIRS = 0;
    double TRetencao = 0;
    double TLucro = 0;
    double TLucroPercent = 0;
    double TEurosTotal = 0; // base currency
    double TEurosCusto = 0; // base currency
    double TPortes = 0;     // carriage as typed
    double TPortesLiquido = 0;
    double TPortesIva = 0;
    double TPeso = 0;
    double TVolume = 0;

    void Clear() { *this = TDocTotais{}; }
};

// ---------------------------------------------------------------------------------
// Line and total arithmetic of a document.
//
// Two layers. The pure functions below take plain values (a line, the header values
// of the master, the settings) and return the computed ones; nothing else is read or
// written. The data-set routines at the end read a memory line or the master by field
// name (case-insensitive), call the pure functions and write the results back: the
// document model calls them, tests reach both.
//
// Round(n, x) is RoundToDecimals(n, x). TD, PD and QD are the document type's total,
// price and quantity decimals. Amounts are in the document's currency; a base-currency
// amount is the document-currency one divided by the exchange rate.

// The document type's decimals, the company settings and the entity's exemptions.
struct TDocCalcConfig {
    int TDecimais = 2; // totals
    int PDecimais = 2; // prices
    int QDecimais = 2; // quantities
    // VAT code for VAT-exempt entities (IVA_ISENTO_ID of TAB_GERAL); none when null.
    std::optional<int> IvaIsentoId;
    bool LucroIgnoraIva = false; // LUCRO_IGNORA_IVA of TAB_GERAL
    int LucroTipo = cfgTMFraca;  // the company's profit type (TMargensLucro)
    bool IsentaIva = false;      // the document's entity is exempt from VAT
    bool IsentaTaxas = false;    // ... from the eco values and the authors' rights levy
};

// What the arithmetic reads of the master record. The Tem* flags say whether the
// master has the optional column; an absent column reads as 0 / false.
struct TDocCabecalho {
    double DescontoComercial = 0;
    double DescontoFinanceiro = 0;
    double DescontoFinal = 0;
    double DescontoPontos = 0;
    bool TemIrsDeduzir = false;
    bool IrsDeduzir = false;
    double IrsTaxa = 0;
    bool TemPRetencao = false;
    double PRetencao = 0;
    bool TemTRetencao = false;
    bool TemPortes = false;
    double Portes = 0;
    std::optional<int> IvaPortesId;
    double Cambio = 1; // as DocCambio reads it: never 0
    double UmEuroPontos = 0;
    // No customer card on a master that has the column: no points.
    bool PontosPermitidos = true;
};

// A VAT rate of the document (a row of its VAT summary table).
struct TDocIvaTaxa {
    double Taxa = 0; // percent
    bool Incluido = false;
};
// The rate of a VAT code; none when the document has no such rate (or no VAT table).
using TDocIvaLookup = std::function<std::optional<TDocIvaTaxa>(int ivaId)>;

// A VAT summary row: its rate and the two sums kept for it.
struct TDocIvaRow {
    int Id = 0;
    double Taxa = 0;
    bool Incluido = false;
    double Incidencia = 0;
    double Valor = 0;
};

// One document line: what the user typed (read) and what the arithmetic computes
// (written). The Tem* flags say whether the line table has the optional columns.
struct TDocLinha {
    // typed
    double Qtd = 0;
    double QtdABC = 0; // measure quantity; 0 when not used
    QString Un, Uni1, Uni2, Uni3;
    double Uni1Factor = 0, Uni2Factor = 0, Uni3Factor = 0;
    double Preco = 0;
    double Desconto1 = 0, Desconto2 = 0; // percent
    bool TemDesconto3 = false;
    double Desconto3 = 0; // money, after the percentages
    int Iva = 0;          // VAT code
    double TaxaIva = 0;
    double CustoUn = 0;
    double EcoValor = 0, EcoREEE = 0, DireitosAutor = 0; // per unit
    bool TemIrs = false;                                 // IRS_DEDUZIR and T_IRS
    bool IrsDeduzir = false;
    bool TemRetencao = false; // T_RETENCAO
    bool TemPeso = false;     // PESO_UN, PESO_TOTAL, VOLUME_UN, VOLUME_TOTAL
    double PesoUn = 0, VolumeUn = 0;
    bool MovimentaPontos = false;
    double PontosExtra = 0;
    int TipoPontos = 0;
    // computed
    double QtdFactor = 1;
    double QtdTotal = 0;
    double PrecoBase = 0;
    double Total = 0, TotalBase = 0;
    double Iliquido = 0, VDesco = 0, VDescoFinal = 0, VIncidencia = 0, VIva = 0;
    double CustoTotal = 0;
    double LucroValor = 0, LucroPer = 0;
    double TEcoValor = 0, TEcoREEE = 0, TDireitosAutor = 0;
    double TIrs = 0, TRetencao = 0;
    double PesoTotal = 0, VolumeTotal = 0;
    int TotalPontos = 0;
};

// The totals the master record receives (its column names), in the document's
// currency rounded to 2 decimals and, when TemBase, in the base currency rounded to 6.
struct TDocMasterTotais {
    double TOTAL = 0, T_ILIQUIDO = 0, T_DESCONTO = 0, T_DESCONTO_FINAL = 0, T_LIQUIDO = 0, T_IVA = 0;
    double T_CUSTO = 0, T_LUCRO = 0, T_IRS = 0, T_RETENCAO = 0, T_PESO = 0, T_VOLUME = 0;
    double T_ECO_VALOR = 0, T_ECO_REEE = 0, T_DIREITOS_AUTOR = 0;
    bool TemBase = false; // the exchange rate is positive
    double TOTAL_BASE = 0, PORTES_BASE = 0, T_IRS_BASE = 0, T_RETENCAO_BASE = 0, T_IVA_BASE = 0;
    double T_ILIQUIDO_BASE = 0, T_DESCONTO_BASE = 0, T_DESCONTO_FINAL_BASE = 0, T_LIQUIDO_BASE = 0;
    double T_LUCRO_BASE = 0, T_CUSTO_BASE = 0;
    double T_ECO_VALOR_BASE = 0, T_ECO_REEE_BASE = 0, T_DIREITOS_AUTOR_BASE = 0;
};

// ---- pure arithmetic

// Factor of the chosen unit: Un compared exactly with Uni1, Uni2, Uni3 in turn; the
// first match gives its factor. No match, an empty Un or a factor of 0 give 1.
double QtdFactorLinha(const TDocLinha& l);
// Qtd × QtdABC when QtdABC is not 0, else Qtd.
double QtdGeralLinha(const TDocLinha& l);
// What remains after the line's percentages: (1 - D1/100) × (1 - D2/100), the second
// factor only when D2 > 0 (a negative D1 raises the line, a negative D2 is ignored).
double PerDescoLinha(const TDocLinha& l);
// What remains after the document's percentages, which cascade: the product of
// (1 - D/100) over the commercial, financial, final and points discounts.
double PerDescoTotal(const TDocCabecalho& c);

// The arithmetic of one line, in place. Reads the typed values, the header and the
// settings; `ivas` gives the rate of the line's VAT code. Rounding points:
//  - QtdTotal and CustoTotal from the quantity as typed; then Qtd := Round(QD),
//    Preco := Round(PD), Desconto3 := Round(TD); later values use those.
//  - For an exempt entity Iva becomes IvaIsentoId (when set) and VIva is 0; for a
//    taxes-exempt entity the eco totals are 0, otherwise per-unit value × quantity.
//  - G := Preco × Q; Total := G × PerDescoLinha - Desconto3; N := Round(TD, Total);
//    VDesco := Round(TD, G) - N; VDescoFinal := N × (1 - PerDescoTotal), unrounded.
//  - VAT not included: VIncidencia := N + eco - VDescoFinal, VIva := VIncidencia × rate
//    (unrounded); Iliquido := Round(4, G), VIncidencia := Round(4, ...).
//    VAT included (a rate marked Incluido and above 0): X := Round(TD, G - VDesco -
//    VDescoFinal + eco); VIva := Round(6, X - X/(1 + rate)); VIncidencia and Iliquido
//    are X without its VAT (Iliquido adding the discounts back, less the eco values),
//    both Round(6).
//  - TIrs / TRetencao: Iliquido × K × P × percent/100 (Desconto3 does not reduce them).
//  - Total := Round(TD, Total), the value after the line's discounts only; TotalBase
//    and PrecoBase divided by the exchange rate, unrounded.
// Unknown VAT code: rate 0, not included, TaxaIva left as it was. Profit and points are
// not touched (CalcLinhaLucro, CalcLinhaPontos).
void CalcLinha(TDocLinha& l, const TDocCabecalho& c, const TDocCalcConfig& cfg, const TDocIvaLookup& ivas);

// Profit of a computed line, in the document's currency like its other values: V :=
// Total - VDescoFinal, C := CustoTotal × cambio (costs come from the articles, in the base
// currency); unless the company ignores VAT, V loses the VAT of the line's code and C
// that of the purchase code `ivaCompra` (none: the cost as it is), included rates only.
// LucroValor := V - C; LucroPer := CalcMargemLucro of the company's profit type (cost C,
// price V).
void CalcLinhaLucro(TDocLinha& l, double cambio, std::optional<int> ivaCompra, const TDocCalcConfig& cfg,
                    const TDocIvaLookup& ivas);

// Loyalty points of a computed line. Not moving points: PontosExtra, TipoPontos and
// TotalPontos := 0. Otherwise B := (VIncidencia + VIva) / cambio, Pt := U × B, plus by
// TipoPontos when PontosExtra E > 0: 0 E × QtdTotal, 1 E × U × B, 2 (1 + E/100) × U × B;
// TotalPontos := Pt + 0.49 rounded to the nearest integer, halves to even.
void CalcLinhaPontos(TDocLinha& l, double cambio, double umEuroPontos);

// Carriage into the totals: TPortes and TPortesLiquido := portes, TPortesIva := 0; with
// a rate, the VAT is taken out of an included one (not 0) or added on top of the rest.
void CalcPortes(TDocTotais& t, double portes, std::optional<TDocIvaTaxa> taxa);
// The carriage into its VAT row; for an exempt entity the row's Valor and TPortesIva are 0.
void SomarPortesIvas(TDocIvaRow& row, TDocTotais& t, bool isentaIva);
// One line into its VAT row: VIncidencia (Round(4) unless the row is Incluido) and VIva
// (Round(6) unless Incluido); an exempt entity's row keeps Valor 0.
void SomarLinhaIvas(TDocIvaRow& row, const TDocLinha& l, bool isentaIva);
// One line into the totals (TIncidencia += Round(6, VIncidencia), the rest unrounded).
void SomarLinhaTotais(TDocTotais& t, const TDocLinha& l);
// One line into the VAT rows (the row of its code, when there is one) and the totals;
// a line of quantity 0 (a text line) counts nowhere.
void SomarLinha(TDocTotais& t, std::vector<TDocIvaRow>* ivas, const TDocLinha& l, bool isentaIva);
// After the lines: with VAT rows, TDesco and TDescoFinal := Round(TD), each row's Valor
// and Incidencia := Round(TD), TIncidencia := the rows' Incidencia less TPortesLiquido
// and TIva := the rows' Valor; without them TIncidencia stays the lines' sum. Then
// TLiquido := TIncidencia, or TIliquido - TDesco - TDescoFinal when that is 0.
void FecharTotais(TDocTotais& t, std::vector<TDocIvaRow>* ivas, int td);
// The master's totals. Zeroes TIva for an exempt entity and the eco totals for a
// taxes-exempt one; TTotal := Round(2, TIncidencia + TIva - TIRS) + TPortesLiquido;
// TCusto := Round(TD); money columns Round(2) (T_CUSTO at TD, T_LUCRO, weight, volume
// and eco values as they are); TLucroPercent from T_LIQUIDO and T_CUSTO. With a
// positive exchange rate TEurosTotal and TEurosCusto, and the base columns from the
// unrounded totals, Round(6). T_IRS is 0 unless the master deducts it, T_RETENCAO
// unless its percentage is above 0.
TDocMasterTotais CalcTotais(TDocTotais& t, const TDocCabecalho& c, const TDocCalcConfig& cfg);

// A whole document on plain values, as DocCalcularLinhas does it on data sets: totals
// cleared, VAT rows' sums cleared, carriage, then (with completo) every line computed
// with CalcLinha and its profit (no purchase VAT code) and points, every line summed,
// FecharTotais. `ivas` null: the document has no VAT table. The master values come
// from CalcTotais.
TDocTotais CalcDocumento(std::vector<TDocLinha>& linhas, std::vector<TDocIvaRow>* ivas,
                         const TDocCabecalho& c, const TDocCalcConfig& cfg, bool completo);
// A look-up over VAT rows held in a vector.
TDocIvaLookup IvaLookup(const std::vector<TDocIvaRow>* ivas);

// ---- over data sets

// The data sets of a document the routines work on. Only Linhas is needed; a missing
// VAT table means a document without VAT rows, a missing article table no profit.
struct TDocCalcTabelas {
    kv::DataSet* Master = nullptr;   // the master record
    kv::DataSet* Linhas = nullptr;   // memory lines
    kv::DataSet* Ivas = nullptr;     // memory VAT summary (ID, Taxa, Incluido, Incidencia, Valor)
    kv::DataSet* TempIvas = nullptr; // a second view of the VAT rows, for look-ups
    kv::DataSet* Artigos = nullptr;  // the article table (CODIGO, IVA_COMPRA_ID)
    // Puts the article table on a code; when empty, locate by CODIGO.
    std::function<bool(const QString& codigo)> LocateArtigo;
    // The engine's working counter: raised while these routines edit rows, so that the
    // editors' field-change handlers can ignore the engine's own edits; DocCalcularLinhas
    // refuses to start while it is raised. Any of the three may be empty.
    std::function<void()> BeginWorking;
    std::function<void()> EndWorking;
    std::function<bool()> IsWorking;
    // Steps an engine may take over with its own versions; empty: the routines here.
    // CalcularLinha and CalcularLinhaPontos act on the current line of Linhas (being
    // edited) in a complete recalculation, CalcularLinhaLucro after every line's arithmetic
    // and CalcularTotais at the end of a recalculation, on the totals record it was given.
    // CustoUn is the unit cost of a line.
    std::function<void()> CalcularLinha;
    std::function<void()> CalcularLinhaPontos;
    std::function<void()> CalcularLinhaLucro;
    std::function<void()> CalcularTotais;
    std::function<double(kv::DataSet& linha)> CustoUn;
    // BeginWorking, EndWorking and IsWorking over a plain counter (which must outlive
    // these tables).
    void SetWorkingCounter(int& counter) {
        BeginWorking = [&counter] { ++counter; };
        EndWorking = [&counter] {
            if (counter > 0) --counter;
        };
        IsWorking = [&counter] { return counter > 0; };
    }
};

// Raises the engine's working counter of some tables for its lifetime.
class TTabelasEmTrabalho {
public:
    explicit TTabelasEmTrabalho(const TDocCalcTabelas& tabs) : m_tabs(tabs) {
        if (m_tabs.BeginWorking) m_tabs.BeginWorking();
    }
    ~TTabelasEmTrabalho() {
        if (m_tabs.EndWorking) m_tabs.EndWorking();
    }
    TTabelasEmTrabalho(const TTabelasEmTrabalho&) = delete;
    TTabelasEmTrabalho& operator=(const TTabelasEmTrabalho&) = delete;

private:
    const TDocCalcTabelas& m_tabs;
};

// The exchange rate: the master's CAMBIO, or 1 when it is 0 or missing (the 1 written
// back while the master is being edited or inserted).
double DocCambio(kv::DataSet* master);
// Stores a rate into CAMBIO while the master is being edited or inserted; else nothing.
void DocSetCambio(kv::DataSet* master, double cambio);
// The header values of the master (optional columns flagged).
TDocCabecalho DocCabecalho(kv::DataSet& master);
// IVA_ISENTO_ID, LUCRO_IGNORA_IVA and LUCRO_TIPO from the company's TAB_GERAL row.
void DocCalcConfigFrom(TDocCalcConfig& cfg, kv::DataSet& tabGeral);

// The entity table (open) stands on the master's entity (ENTIDADE_ID not null = its ID).
bool DocEntidadeIndicada(kv::DataSet* master, kv::DataSet* entidades);
// ... and that entity is exempt from VAT (ISENTO_IVA) / from the eco taxes (ISENTO_TAXAS).
bool DocEntidadeIsentaIva(kv::DataSet* master, kv::DataSet* entidades);
bool DocEntidadeIsentaTaxas(kv::DataSet* master, kv::DataSet* entidades);

// QtdFactor of the current line (being edited or inserted) from its unit.
void DocUpdateQtdFactor(kv::DataSet& linha);
// CalcLinha on the current line of `linha` (Linhas when null) when it is being edited
// or inserted: the VAT row of its code is located in Ivas (moving that cursor), the
// results are written back, then DocCalcularLinhaLucro. False when the line is not
// being edited.
bool DocCalcularLinha(const TDocCalcTabelas& tabs, const TDocCalcConfig& cfg, kv::DataSet* linha = nullptr);
// Profit of the current line of Linhas when it is being edited and there is an article
// table: the purchase VAT code is the article's (located by the line's CODIGO).
void DocCalcularLinhaLucro(const TDocCalcTabelas& tabs, const TDocCalcConfig& cfg);
// Points of the current line of Linhas when it is being edited and has MOVIMENTA_PONTOS.
void DocCalcularLinhaPontos(const TDocCalcTabelas& tabs);
// The same on a header already read (a load reads it once for all its lines).
void DocCalcularLinhaPontos(const TDocCalcTabelas& tabs, const TDocCabecalho& c);
// Recomputes the VAT rows and the totals (with completo every line first, each put in
// edit and posted) and writes them into the master through DocCalcularTotais. Nothing
// (false) while the engine is working or when the line table is missing or read-only.
// The lines' and VAT rows' controls stay disabled meanwhile; the line cursor returns to
// where it was.
bool DocCalcularLinhas(const TDocCalcTabelas& tabs, const TDocCalcConfig& cfg, TDocTotais& t, bool completo);
// CalcTotais written into the master while it is being edited or inserted (the columns
// it has; LINHAS the number of lines).
void DocCalcularTotais(const TDocCalcTabelas& tabs, const TDocCalcConfig& cfg, TDocTotais& t);
// The totals of a stored master (open): what its columns hold; TIncidencia and the
// carriage stay 0 until the next recalculation.
void DocInitTotais(kv::DataSet* master, int lucroTipo, TDocTotais& t);
inline void DocClearTotais(TDocTotais& t) {
    t.Clear();
}

// The engine's line of the current row of a memory line table (its computed values as
// stored), and what CalcLinha computes written back; the fields are looked up once, so a
// later arithmetic (budgets) can walk a table through the pure functions.
class TDocLeitorLinha {
public:
    explicit TDocLeitorLinha(kv::DataSet& linhas);
    ~TDocLeitorLinha();
    TDocLeitorLinha(const TDocLeitorLinha&) = delete;
    TDocLeitorLinha& operator=(const TDocLeitorLinha&) = delete;
    TDocLinha Ler() const;
    // CalcLinha's results and the typed values it rounds (not the profit or points);
    // soAlterados leaves a field that already holds its value unwritten.
    void Escrever(const TDocLinha& l, bool soAlterados = false) const;
    // The profit of the line.
    void EscreverLucro(const TDocLinha& l, bool soAlterados = false) const;

private:
    struct Campos;
    std::unique_ptr<Campos> m;
};
