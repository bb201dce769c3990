// What an entity brings to the invoicing header: the withholding and the currency.
#include "invoicing/engine/CabecalhoDoc.h"
#include "platform/data/MemTable.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

TEST(CabecalhoDoc, TheEntityBringsItsWithholdingAndTheFirstCurrencyKnown) {
    struct Caso {
        double retencao;
        const char* moedaEntidade;
        const char* moedaEmpresa;
        const char* moeda;
        bool deduz;
    } casos[] = {{15, "USD", "EUR", "USD", true},
                 {0, "", "GBP", "GBP", false},
                 {0, "", "", "EUR", false},
                 {-1, "", "", "EUR", false}};
    for (const Caso& c : casos) {
        MemTable master, entidade, cfg;
        for (const char* f : {"IRS_TAXA", "IRS_DEDUZIR", "MOEDA_ID"})
            master.addField(f, FieldType::String, 10);
        entidade.addField("RETENCAO", FieldType::Float);
        entidade.addField("MOEDA_ID", FieldType::String, 5);
        cfg.addField("MOEDA_ID", FieldType::String, 5);
        for (MemTable* t : {&master, &entidade, &cfg}) {
            t->open();
            t->append();
        }
        entidade.setValue("RETENCAO", c.retencao);
        entidade.setValue("MOEDA_ID", QString::fromLatin1(c.moedaEntidade));
        cfg.setValue("MOEDA_ID", QString::fromLatin1(c.moedaEmpresa));
        EXPECT_EQ(AplicarEntidadeAoCabecalho(master, entidade, &cfg), QString::fromLatin1(c.moeda))
            << c.retencao;
        EXPECT_EQ(master.value("MOEDA_ID").toString(), QString::fromLatin1(c.moeda));
        EXPECT_EQ(master.value("IRS_DEDUZIR").toString() == QLatin1String("1"), c.deduz) << c.retencao;
        EXPECT_EQ(master.value("IRS_TAXA").isNull(), !c.deduz);
    }
}

} // namespace
