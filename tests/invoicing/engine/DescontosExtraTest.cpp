// Chained discounts, and the invoicing statements on a new installation.
#include "SystemFixture.h"
#include "SharedInstallation.h"

#include "invoicing/engine/DescontosExtra.h"
#include "invoicing/InvoicingSql.h"

#include <gtest/gtest.h>

namespace {

// Checks how chained discounts combine and print, and that the invoicing statements prepare on a
// fresh database.
TEST(DescontosExtra, ChainedOneAfterAnother) {
    // Each discount applies to what the previous one left: 10 then 5 takes 100 to 90 and then
    // 85.5, so 14.5 in all.
    struct Caso {
        QList<double> descontos;
        double combinado;
    } casos[] = {{{}, 0}, {{10}, 10}, {{10, 5}, 14.5}, {{100, 30}, 100}, {{50, 50, 50}, 87.5}};
    for (const Caso& c : casos) EXPECT_NEAR(DescontoCombinado(c.descontos), c.combinado, 1e-9);
    EXPECT_EQ(TextoPercentagem(14.5), QStringLiteral("14,50%"));
    EXPECT_EQ(TextoDesconto(5, true), QStringLiteral("       5,00%"));
    EXPECT_EQ(TextoDesconto(12.5, false), QStringLiteral("+     12,50%"));
}

TEST(NamedStatements, TheInvoicingOnesPrepareOnANewInstallation) {
    kvtest::SystemFixture& f = kvtest::sharedInstallation(); // only read
    int prepared = 0;
    EXPECT_EQ(kvtest::UnpreparedStatements(f, InvoicingStatements(), prepared), QStringList());
    // Guards against passing with hardly any statement tried.
    EXPECT_GT(prepared, 3);
}

} // namespace
