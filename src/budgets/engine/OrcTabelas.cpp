/*
 * Builds the field lists of the two memory tables of a budget, its lines and its cost rows. Both
 * start from the common document line, with 1024 passed as its size, and then add their own
 * fields; RegistarOrcamentos hands the two functions to the document kind. Labels and the index
 * come after the fields they name.
 */
#include "budgets/engine/OrcTabelas.h"

#include "documents/engine/DocKind.h"
#include "platform/data/MemTable.h"

using namespace kv;

namespace {

void addFields(MemTable& t, std::initializer_list<const char*> names, FieldType type, int size = 0) {
    for (const char* n : names) t.addField(QString::fromLatin1(n), type, size);
}

} // namespace

void DefineMemOrcLinhas(MemTable& t) {
    DefineMemDocLinhas(t, 1024);
    addFields(t, {"PREFIXO_CAPITULO"}, FieldType::String, 5);
    addFields(t, {"CAPITULO", "CAPITULO_CLIENTE", "PARENT_CAPITULO"}, FieldType::String, 30);
    addFields(t, {"ForcarPV", "Ignora_CI"}, FieldType::Boolean);
    addFields(t, {"IVA_COMPRA_ID"}, FieldType::Integer);
    addFields(t, {"Sumario"}, FieldType::String, 1024);
    addFields(t,
              {"Custo_Directo", "Custo_Indirecto", "Custo_Extra", "K_Base", "K_Extra", "Margem_Valor",
               "Margem_Per"},
              FieldType::Float);
    // Five prefixes by five suffixes give 25 fields, from C_MATERIAIS to CP_OUTROS. Orcamento.cpp
    // composes the same names when it loads, saves and resets a line, so both must change
    // together.
    for (const char* prefixo : {"C_", "CT_", "V_", "VT_", "CP_"})
        for (const char* sufixo : kSufixosCategoria)
            t.addField(QString::fromLatin1(prefixo) + QString::fromLatin1(sufixo), FieldType::Float);
    for (const auto& [campo, caption] : {std::pair{"PREFIXO_CAPITULO", "Prefixo do Capítulo"},
                                         {"CAPITULO", "Capítulo"},
                                         {"CAPITULO_CLIENTE", "Capítulo do Cliente"},
                                         {"Sumario", "Sumário"}})
        t.fieldByName(QString::fromLatin1(campo)).setDisplayLabel(QString::fromUtf8(caption));
    t.fieldByName(QStringLiteral("K_Base")).setDisplayLabel(QStringLiteral("K Base"));
    t.fieldByName(QStringLiteral("K_Extra")).setDisplayLabel(QStringLiteral("K Extra"));
    t.fieldByName(QStringLiteral("Custo_Extra")).setDisplayLabel(QStringLiteral("Custo Extra"));
}

void DefineMemOrcCustos(MemTable& t) {
    // As long a description as the stored cost lines take.
    DefineMemDocLinhas(t, 1024);
    addFields(t, {"Ref_linha"}, FieldType::Integer);
    addFields(t, {"Indexar_Qtd"}, FieldType::Boolean);
    addFields(t, {"CAPITULO"}, FieldType::String, 30);
    addFields(t,
              {"Qtd_Linha", "T_QTD", "T_QTD_A", "T_QTD_B", "T_QTD_C", "T_QTD_ABC", "T_QTD_TOTAL", "T_TOTAL",
               "T_TOTAL_BASE", "T_PRECO", "T_PRECO_BASE"},
              FieldType::Float);
    // Ref_linha keeps the cost rows of one budget line together, and Linha orders them within it.
    t.addIndex(QString::fromLatin1(kIndiceCustosPorLinha), QString::fromLatin1(kCamposCustosPorLinha));
}
