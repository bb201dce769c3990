#pragma once

// The memory records of a budget: its lines and its cost rows (the cost rows of the
// lines and the document's indirect ones share the definition).

namespace kv {
class MemTable;
}

// The five cost categories of a budget line, in TIPO_CODIGO order, and the suffixes of
// their fields (C_MATERIAIS, CT_MAO_OBRA …).
inline constexpr int kCategoriasCusto = 5;
inline constexpr const char* kSufixosCategoria[kCategoriasCusto] = {"MATERIAIS", "MAO_OBRA", "EQUIPAMENTOS",
                                                                    "SUB_EMPREITADAS", "OUTROS"};

// The memory line of a budget: the commercial line plus chapters, margins, the forced
// price, the four unit costs and the category fields C_, CT_, V_, VT_, CP_, and the
// purchase VAT code of its article (IVA_COMPRA_ID, article data like PCUSTO).
void DefineMemOrcLinhas(kv::MemTable& t);

// The memory cost row: the commercial line plus Ref_linha (the budget line's Linha, -1
// for an indirect cost), Indexar_Qtd, Qtd_Linha, CAPITULO and the T_ totals for the
// whole line quantity. Index kIndiceCustosPorLinha (fields kCamposCustosPorLinha, which a
// view names) orders them by line.
void DefineMemOrcCustos(kv::MemTable& t);
inline constexpr const char* kIndiceCustosPorLinha = "POR_LINHA";
inline constexpr const char* kCamposCustosPorLinha = "Ref_linha;Linha";
