/*
 * Fills a caller-owned memory table with the fields of a document line, added in groups that share
 * a type and size. It neither opens the table nor creates an index, so both are left to the
 * caller. It is meant to run once on a table that has no fields yet, because it adds names without
 * checking for ones already there.
 */
#pragma once

#include "platform/data/MemTable.h"

// The memory line table of the invoicing editor, in the part the engine touches.
inline void defineLinhas(kv::MemTable& t) {
    using kv::FieldType;
    t.addField(QStringLiteral("Linha"), FieldType::AutoInc);
    // Plain ASCII names, so fromLatin1 keeps them unchanged. A new field belongs in the list whose
    // type and size it shares.
    for (const char* f : {"Codigo", "REF_ARTIGO", "LOTE", "HOR", "VER"})
        t.addField(QString::fromLatin1(f), FieldType::String, 40);
    for (const char* f : {"Un", "Uni1", "Uni2", "Uni3"})
        t.addField(QString::fromLatin1(f), FieldType::String, 5);
    t.addField(QStringLiteral("Descricao"), FieldType::String, 255);
    t.addField(QStringLiteral("IVA_OBS"), FieldType::String, 1024);
    for (const char* f : {"Armazem", "Vendedor", "tipo_qtd", "Iva", "Parent_Linha", "tipo_stk"})
        t.addField(QString::fromLatin1(f), FieldType::Integer);
    t.addField(QStringLiteral("DataEntrega"), FieldType::Date);
    for (const char* f :
         {"Tem_Linhas", "ReadOnly", "Tem_Grelhas", "Tem_Series", "Tem_Lotes", "IS_REFERENCIA"})
        t.addField(QString::fromLatin1(f), FieldType::Boolean);
    for (const char* f :
         {"Qtd",           "QtdInicial",      "QtdStk",     "Qtd_A",       "Qtd_B",      "Qtd_C",
          "Qtd_ABC",       "QtdFactor",       "QtdTotal",   "Preco",       "Preco_Base", "Desconto_1",
          "Desconto_2",    "Desconto_3",      "Taxa_Iva",   "Total",       "Total_Base", "Iliquido",
          "VDesco",        "VDescoFinal",     "VIva",       "VIncidencia", "Custo_Un",   "Custo_Total",
          "Lucro_Valor",   "Lucro_Per",       "EcoValor",   "T_EcoValor",  "EcoREEE",    "T_EcoREEE",
          "DireitosAutor", "T_DireitosAutor", "Uni1Factor", "Uni2Factor",  "Uni3Factor"})
        t.addField(QString::fromLatin1(f), FieldType::Float);
}
