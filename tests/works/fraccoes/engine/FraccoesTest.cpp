// The building units of a works without a window: what a unit received and still has
// to receive follows its payment lines; a unit takes its lines, requests, notes and
// attachments with it; how a payment line is painted; the overdue instalments on a fixed
// day; the chart's categories; the buyer's check.
#include "CompanyFixture.h"
#include "QStringPrinter.h"
#include "SchemaProbe.h"
#include "TestSupport.h"

#include "works/fraccoes/engine/Fraccoes.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace kv;
using kvtest::rows;

// The day is a parameter, so the result does not depend on the clock. A highlight is decided
// first; then a line dated on or before that day with RECEBIDO at 0 is overdue; the rest is
// normal.
TEST(EstiloPagamento, DueAndNotReceivedIsRedAHighlightWinsNothingWithoutDates) {
    const QDate hoje(2024, 3, 15);
    const struct {
        const char* what;
        // QVariant keeps null apart from 0. With the same past date, a RECEBIDO of 0 would be
        // overdue, while "received not set" stays normal.
        QVariant data, recebido, realcado;
        TEstiloPagamento estilo;
    } casos[] = {
        {"due today, not received", hoje, 0, 0, TEstiloPagamento::Atrasado},
        {"due last month, not received", hoje.addMonths(-1), 0, 0, TEstiloPagamento::Atrasado},
        {"due tomorrow", hoje.addDays(1), 0, 0, TEstiloPagamento::Normal},
        {"received", hoje.addDays(-3), 1, 0, TEstiloPagamento::Normal},
        {"highlighted and received", hoje.addDays(-3), 1, 1, TEstiloPagamento::Realcado},
        {"highlighted, due later", hoje.addDays(9), 0, 1, TEstiloPagamento::Realcado},
        {"received not set", hoje.addDays(-3), QVariant(), 0, TEstiloPagamento::Normal},
        {"no date", QVariant(), 0, 0, TEstiloPagamento::Normal},
    };
    for (const auto& c : casos)
        EXPECT_EQ(EstiloPagamento(c.data, c.recebido, c.realcado, hoje), c.estilo) << c.what;
}

TEST(CategoriasGrafico, EachStateItsOwnColourAndTheUnitsWithoutOne) {
    const QVector<TEstadoFraccao> estados{{1, "Disponível", 0x00FF00, 0x000000},
                                          {4, "Reservada", 0xFFFF00, 0x0000FF}};
    // Three units make two categories: two units in state 4 and one without a state. State 1 has
    // no unit and gets no category, and the units without a state come first although the null is
    // second in the input.
    const QVector<TCategoriaGrafico> e = CategoriasPorEstado({4, QVariant(), 4}, estados);
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].texto, QStringLiteral("Sem Estado"));
    EXPECT_EQ(e[0].unidades, 1);
    // Null and not 0, because 0 is itself a colour: state 1 uses 0x000000 for its text.
    EXPECT_TRUE(e[0].cor.isNull());
    EXPECT_EQ(e[1].texto, QStringLiteral("Reservada"));
    EXPECT_EQ(e[1].unidades, 2);
    // The colour of state 4, not of the second state in the table's order.
    EXPECT_EQ(e[1].cor.toInt(), 0xFFFF00);

    // Typologies come as a map from ID to name and carry no colour, so their categories have a
    // null one.
    const QVector<TCategoriaGrafico> t = CategoriasPorTipologia({QVariant(), 3}, {{3, QStringLiteral("T3")}});
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].texto, QStringLiteral("Sem Tipologia"));
    EXPECT_EQ(t[1].texto, QStringLiteral("T3"));
    EXPECT_TRUE(t[1].cor.isNull());
}

namespace {

// Works 1 "Edifício Sol" with units 10 (sold at 200,000 to customer 11) and 20; works 2
// "Moradias" with unit 30; customer 11.
const char* const kFraccoes =
    "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Comprador');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (1, 'Edifício Sol');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (2, 'Moradias');\n"
    "INSERT INTO OBRAS_FRACCOES (ID, OBRA_ID, BLOCO, FRACCAO, ANDAR, DESIGNACAO, VALOR_VENDA_FINAL, CLIENTE_ID) "
    "VALUES (10, 1, 'A', 'A', 1, '1.º Esq.', 200000, 11);\n"
    "INSERT INTO OBRAS_FRACCOES (ID, OBRA_ID, BLOCO, FRACCAO, ANDAR, DESIGNACAO) "
    "VALUES (20, 1, 'A', 'B', 1, '1.º Dto.');\n"
    "INSERT INTO OBRAS_FRACCOES (ID, OBRA_ID, BLOCO, FRACCAO, ANDAR, DESIGNACAO) "
    "VALUES (30, 2, 'U', 'U', 0, 'Moradia 1');\n";

// No user logs in and no engine object is kept. The tests write plain SQL, so the totals they
// check have to be kept by the database itself.
struct FraccoesTest : kvtest::CompanyFixture {
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kFraccoes))); }
    // "received|balance" of a unit, in whole euros.
    QString unidade(int id) {
        // The ID is bound as a parameter. A column's name cannot be bound, so it is put into the
        // text of the query.
        const QVariantMap p{{QStringLiteral("ID"), id}};
        // Rounds to whole euros and turns a null into 0, so this helper shows neither cents nor a
        // missing total. The test of the unit paid in full reads the columns unrounded.
        const auto euros = [&](const char* coluna) {
            return QString::number(
                kvtest::scalar(db(), QStringLiteral("SELECT %1 FROM OBRAS_FRACCOES WHERE ID = :ID").arg(QLatin1String(coluna)),
                               p)
                    .toDouble(),
                'f', 0);
        };
        return euros("VALOR_RECEBIDO") + QLatin1Char('|') + euros("VALOR_SALDO");
    }
    // Mind the order: line, unit, works. arg() writes a double with six significant digits, so
    // 50000 and 150000 pass unchanged but 15416.67 would be stored as 15416.7.
    void pagamento(int id, int fraccao, int obra, const char* data, double valor, int recebido) {
        exec(QStringLiteral("INSERT INTO OBRAS_FRACCOES_PAGAMTS (ID, FRACCAO_ID, OBRA_ID, DATA, VALOR, RECEBIDO) "
                            "VALUES (%1, %2, %3, '%4', %5, %6);")
                 .arg(id)
                 .arg(fraccao)
                 .arg(obra)
                 .arg(QLatin1String(data))
                 .arg(valor)
                 .arg(recebido));
    }
};

} // namespace

TEST_F(FraccoesTest, WhatAUnitReceivedAndStillHasToReceiveFollowsItsPaymentLines) {
    EXPECT_EQ(unidade(10), QStringLiteral("0|200000"));
    pagamento(1, 10, 1, "2024-01-10", 50000, 1);
    pagamento(2, 10, 1, "2024-06-10", 150000, 0);
    // The line not yet received does not count: 200000 - 50000 leaves 150000.
    EXPECT_EQ(unidade(10), QStringLiteral("50000|150000"));
    const struct {
        const char* what;
        const char* sql;
        const char* depois;
    } passos[] = {
        {"the second line ticked", "UPDATE OBRAS_FRACCOES_PAGAMTS SET RECEBIDO = 1 WHERE ID = 2",
         "200000|0"},
        {"a received line deleted", "DELETE FROM OBRAS_FRACCOES_PAGAMTS WHERE ID = 1", "150000|50000"},
        {"the final value changed", "UPDATE OBRAS_FRACCOES SET VALOR_VENDA_FINAL = 180000 WHERE ID = 10",
         "150000|30000"},
        {"a received total typed over is read again", "UPDATE OBRAS_FRACCOES SET VALOR_RECEBIDO = 1 WHERE ID = 10",
         "150000|30000"},
        {"a line moved to another unit", "UPDATE OBRAS_FRACCOES_PAGAMTS SET FRACCAO_ID = 20 WHERE ID = 2",
         "0|180000"},
    };
    for (const auto& p : passos) {
        exec(QString::fromLatin1(p.sql) + QLatin1Char(';'));
        EXPECT_EQ(unidade(10), QString::fromLatin1(p.depois)) << p.what;
    }
    // Unit 20 has no final value, which counts as 0: 0 - 150000. The balance may go below zero and
    // is not held at 0.
    EXPECT_EQ(unidade(20), QStringLiteral("150000|-150000"));
}

// 185,000.00 in twelve instalments (eleven of 15,416.67 and one of 15,416.63) add up, in
// binary floating point, to a hair more than the price: what is received and what is left
// are kept in cents, so a unit paid in full is left exactly nothing to pay.
TEST_F(FraccoesTest, AUnitPaidInFullIsLeftExactlyNothingToPay) {
    exec(QStringLiteral("UPDATE OBRAS_FRACCOES SET VALOR_VENDA_FINAL = 185000 WHERE ID = 10;"));
    for (int i = 1; i <= 12; ++i)
        exec(QStringLiteral(
                 "INSERT INTO OBRAS_FRACCOES_PAGAMTS (ID, FRACCAO_ID, OBRA_ID, DATA, VALOR, RECEBIDO) "
                 "VALUES (%1, 10, 1, '2024-01-10', %2, %3);")
                 .arg(i)
                 .arg(i < 12 ? QStringLiteral("15416.67") : QStringLiteral("15416.63"))
                 .arg(i <= 3 ? 1 : 0));
    const auto valor = [&](const char* coluna) {
        return kvtest::scalar(
                   db(),
                   QStringLiteral("SELECT %1 FROM OBRAS_FRACCOES WHERE ID = 10").arg(QLatin1String(coluna)))
            .toDouble();
    };
    // EXPECT_EQ on purpose: EXPECT_DOUBLE_EQ accepts values a few units in the last place apart
    // and would hide the very remainder looked for. Three lines make 46250.01, and 185000 less
    // that is 138749.99.
    EXPECT_EQ(valor("VALOR_RECEBIDO"), 46250.01);
    EXPECT_EQ(valor("VALOR_SALDO"), 138749.99);
    exec(QStringLiteral("UPDATE OBRAS_FRACCOES_PAGAMTS SET RECEBIDO = 1;"));
    EXPECT_EQ(valor("VALOR_RECEBIDO"), 185000.0);
    EXPECT_EQ(valor("VALOR_SALDO"), 0.0);
    // The comparison with 0 is made by the database, where the smallest remainder would drop the
    // unit from the result. Unit 20 is kept out by having received nothing.
    EXPECT_EQ(
        kvtest::scalar(
            db(), QStringLiteral(
                      "SELECT LIST(ID) FROM OBRAS_FRACCOES WHERE VALOR_SALDO = 0 AND VALOR_RECEBIDO > 0"))
            .toString(),
        QStringLiteral("10"));
}

TEST_F(FraccoesTest, AUnitTakesItsLinesRequestsNotesAndAttachmentsWithIt) {
    pagamento(1, 10, 1, "2024-01-10", 50000, 1);
    // One of the two notes names no unit; it is the one that must outlive unit 10.
    exec(QStringLiteral(
        "INSERT INTO OBRAS_FRACCOES_PEDIDOS (FRACCAO_ID, OBRA_ID, DATA, DESIGNACAO) VALUES (10, 1, "
        "'2024-02-01', 'Roupeiro');"
        "INSERT INTO OBRAS_NOTAS (OBRA_ID, FRACCAO_ID, DESCRICAO) VALUES (1, 10, 'Visita');"
        "INSERT INTO OBRAS_NOTAS (OBRA_ID, DESCRICAO) VALUES (1, 'Da obra');"
        "INSERT INTO OBRAS_ANEXOS (PARENT_ID, FRACCAO_ID, DESCRICAO) VALUES (1, 10, 'Planta');"));
    // Counts whole tables, in the order payments, requests, notes, attachments, units.
    // RDB$DATABASE is Firebird's one-row table, so the query yields a single line.
    const QString conta = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM OBRAS_FRACCOES_PAGAMTS) || '|' || (SELECT COUNT(*) FROM "
        "OBRAS_FRACCOES_PEDIDOS) || '|' || (SELECT COUNT(*) FROM OBRAS_NOTAS) || '|' || (SELECT COUNT(*) FROM "
        "OBRAS_ANEXOS) || '|' || (SELECT COUNT(*) FROM OBRAS_FRACCOES) FROM RDB$DATABASE");
    EXPECT_EQ(rows(db(), conta), QStringList{"1|1|2|1|3"});
    // A note cannot name a unit that does not exist.
    EXPECT_TRUE(kvtest::runSql(db(), QStringLiteral("INSERT INTO OBRAS_NOTAS (OBRA_ID, FRACCAO_ID) VALUES (1, 999)"))
                    .startsWith(QStringLiteral("ERRO")));
    exec(QStringLiteral("DELETE FROM OBRAS_FRACCOES WHERE ID = 10;"));
    EXPECT_EQ(rows(db(), conta), QStringList{"0|0|1|0|2"});
    // The works takes its units.
    exec(QStringLiteral("DELETE FROM OBRAS WHERE ID = 2;"));
    // Unit 30 goes with works 2, from two units to one. The remaining note is of works 1 and
    // stays.
    EXPECT_EQ(rows(db(), conta), QStringList{"0|0|1|0|1"});
}

TEST_F(FraccoesTest, TheOverdueInstalmentsOfEveryWorksOnAGivenDay) {
    pagamento(1, 10, 1, "2024-03-14", 1000, 0);
    pagamento(2, 10, 1, "2024-03-15", 500, 0);
    pagamento(3, 10, 1, "2024-03-16", 700, 0);  // due tomorrow
    pagamento(4, 10, 1, "2024-03-01", 9000, 1); // received
    pagamento(5, 30, 2, "2024-02-01", 250, 0);
    const QVector<TPendente> p = LerPendentes(db(), QDate(2024, 3, 15));
    // Fatal, because the indexing below must not run past the end.
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0].obraId, 1);
    EXPECT_EQ(p[0].fraccaoId, 10);
    EXPECT_EQ(p[0].numero, 2);
    EXPECT_DOUBLE_EQ(p[0].valor, 1500);
    EXPECT_EQ(p[0].nomeObra, QString::fromUtf8("Edifício Sol"));
    EXPECT_EQ(p[0].fraccao, QString::fromUtf8("1.º Esq."));
    EXPECT_EQ(p[0].nomeCliente, QStringLiteral("Comprador"));
    EXPECT_EQ(p[1].obraId, 2);
    EXPECT_EQ(p[1].numero, 1);
    EXPECT_DOUBLE_EQ(p[1].valor, 250);
    // Unit 30 has no buyer and is listed all the same, with an empty name. A query that required a
    // customer would lose it.
    EXPECT_TRUE(p[1].nomeCliente.isEmpty());
    // A day earlier: only what was due by then.
    EXPECT_EQ(LerPendentes(db(), QDate(2024, 3, 14)).value(0).numero, 1);
}

TEST_F(FraccoesTest, ABuyerMustBeACustomer) {
    const QString msg = QStringLiteral("O campo \"CLIENTE\" deve apontar para um cliente existente!");
    // The answer is the message to show; an empty one means the buyer is accepted.
    EXPECT_EQ(VerificarCliente(db(), 999), msg);
    // Text that is no number gets the same message as an unknown ID, not a conversion error.
    EXPECT_EQ(VerificarCliente(db(), QStringLiteral("abc")), msg);
    EXPECT_TRUE(VerificarCliente(db(), 11).isEmpty());
    // A unit may have no buyer, so null passes.
    EXPECT_TRUE(VerificarCliente(db(), QVariant()).isEmpty());
}
