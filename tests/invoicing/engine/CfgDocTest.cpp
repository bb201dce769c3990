// The rules of the document types without a window: what a type gets before it is stored,
// the report kind and controls of each category, and the types a user may issue.
#include "CompanyFixture.h"
#include "MessageLog.h"

#include "core/shell/engine/TiposDocumento.h"
#include "invoicing/engine/CfgDoc.h"
#include "platform/data/MemTable.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Checks how a document type's record is normalised before storing, which report and controls its
// category brings, and which users are offered it. The rules run on a row of an in-memory table,
// so they need no database, and the warnings they raise collect in texts, inherited from
// MessageLog. The report kind and the controls are plain lookups compared with tables of expected
// values. The last test opens a real company, because the list of users lives in its tables.
struct CfgDocRegras : ::testing::Test, kvtest::MessageLog {
    MemTable t;
    CfgDocRegras() {
        for (const char* f : {"TIPOVALOR", "TIPOMOV", "TIPO_DOC", "TIPO_STK", "DESTINO", "TIPO_CC", "SINAL",
                              "NUMERADOR_MANUAL", "PRINT_NAO_FECHA"})
            t.addField(QLatin1String(f), FieldType::Integer);
        t.open();
    }
};

TEST_F(CfgDocRegras, ATypeGetsItsGroupStockSignAndLosesWhatACertifiedTypeMayNotHave) {
    // N is written as a null. The rules treat it differently from 0: a null TIPOVALOR gives a null
    // TIPOMOV, while an unlisted 9 becomes 0 in both columns.
    const QVariant N;
    struct Caso {
        const char* nome;
        // in: TIPOVALOR, TIPO_DOC, TIPO_STK, DESTINO, TIPO_CC, SINAL, manual, sem fechar
        QVariant in[8];
        // out: TIPOVALOR, TIPOMOV, TIPO_STK, SINAL, manual, sem fechar
        QVariant out[6];
        QStringList avisos;
    };
    // An unset SINAL is filled from DESTINO and TIPO_CC: supplier with 0 gives -1, supplier with 1
    // stays null, customer with 1 gives -1. A sign already given stays as it is. TIPO_DOC 11 turns
    // a TIPO_STK of 0 into 1.
    const Caso casos[] = {
        {"obra venda", {5, 1, N, 0, -1, 1, 0, 0}, {5, 2, N, 1, 0, 0}, {}},
        {"obra fora da lista", {9, 1, N, 0, -1, 1, 0, 0}, {0, 0, N, 1, 0, 0}, {}},
        {"obra sem tipo", {N, 1, N, 0, -1, 1, 0, 0}, {N, N, N, 1, 0, 0}, {}},
        {"inventário", {0, 11, 0, 1, -1, 1, 0, 0}, {0, 0, 1, 1, 0, 0}, {}},
        {"fornecedor a débito sem sinal", {0, 0, 1, 1, 0, N, 0, 0}, {0, 0, 1, -1, 0, 0}, {}},
        {"fornecedor a crédito sem sinal", {0, 0, 1, 1, 1, N, 0, 0}, {0, 0, 1, N, 0, 0}, {}},
        {"cliente a crédito sem sinal", {0, 0, -1, 0, 1, N, 0, 0}, {0, 0, -1, -1, 0, 0}, {}},
        {"cliente a crédito com sinal", {0, 0, -1, 0, 1, 1, 0, 0}, {0, 0, -1, 1, 0, 0}, {}},
        {"cliente certificado",
         {0, 0, -1, 0, 0, 1, 1, 1},
         {0, 0, -1, 1, 0, 0},
         {TCfgDoc::kSemNumeracaoManual, TCfgDoc::kSemImprimirSemFechar}},
        {"guia certificada",
         {0, 5, -1, 0, 0, 1, 0, 1},
         {0, 0, -1, 1, 0, 0},
         {TCfgDoc::kSemImprimirSemFechar}},
        {"fornecedor mantém", {0, 0, 1, 1, 1, 1, 1, 1}, {0, 0, 1, 1, 1, 1}, {}},
        {"orçamento de cliente mantém", {4, 1, N, 0, -1, 1, 1, 1}, {4, 2, N, 1, 1, 1}, {}},
    };
    const char* entrada[] = {"TIPOVALOR", "TIPO_DOC", "TIPO_STK",         "DESTINO",
                             "TIPO_CC",   "SINAL",    "NUMERADOR_MANUAL", "PRINT_NAO_FECHA"};
    const char* saida[] = {"TIPOVALOR", "TIPOMOV",          "TIPO_STK",
                           "SINAL",     "NUMERADOR_MANUAL", "PRINT_NAO_FECHA"};
    for (const Caso& c : casos) {
        // Cleared for each case, since texts would otherwise still hold the warnings of the case
        // before.
        texts.clear();
        t.append();
        for (int i = 0; i < 8; ++i) t.setValue(QLatin1String(entrada[i]), c.in[i]);
        // Works on the row still being edited, so the results are read back from it before the
        // cancel below drops it.
        TCfgDoc::RegrasAntesDeGravar(t);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(t.value(QLatin1String(saida[i])), c.out[i]) << c.nome << " " << saida[i];
        EXPECT_EQ(texts, c.avisos) << c.nome;
        t.cancel();
    }
}

TEST_F(CfgDocRegras, EachCategoryHasItsReportsAndControls) {
    // Categories 0, 3 and 5 share report 11, and 6 and 7 share 15. Category 10 and a null one have
    // no report and give 0.
    const struct {
        QVariant categoria;
        int relatorio;
    } relatorios[] = {{0, 11}, {3, 11}, {5, 11}, {1, 13},  {2, 12}, {4, 14},        {6, 15},
                      {7, 15}, {8, 16}, {9, 17}, {11, 20}, {10, 0}, {QVariant(), 0}};
    for (const auto& r : relatorios)
        EXPECT_EQ(TCfgDoc::TipoRelatorio(r.categoria), r.relatorio) << r.categoria.toInt();

    using T = TCfgDoc::TControlos;
    // Flags left out keep their defaults, so T{} means no controls. Category 0 gains the warehouse
    // flags once tipoStk is -1, while category 1 gets nothing even with tipoStk 1.
    const struct {
        const char* nome;
        QVariant categoria, tipoStk;
        T esperado;
    } casos[] = {
        {"venda sem stock", 0, 0, T{.classeSaft = true, .tipoStk = true}},
        {"venda a sair", 0, -1,
         T{.classeSaft = true, .tipoStk = true, .movNeg = true, .armazem = true, .psa = true, .psma = true}},
        {"compra a entrar", 3, 1,
         T{.tipoStk = true,
           .actPCusto = true,
           .actPVenda = true,
           .actPCompra = true,
           .armazem = true,
           .psa = true,
           .psma = true}},
        {"orçamento", 1, 1, T{}},
        {"encomenda", 4, 1, T{.armazem = true, .psa = true, .psma = true}},
        {"vales", 10, QVariant(), T{}},
        {"sem categoria", QVariant(), 1, T{}},
    };
    for (const auto& c : casos)
        EXPECT_TRUE(TCfgDoc::Controlos(c.categoria, c.tipoStk) == c.esperado) << c.nome;
}

struct CfgDocTipos : kvtest::CompanyFixture {};

TEST_F(CfgDocTipos, ATypeListingUsersIsOfferedOnlyToThem) {
    // The ready set of types, the invoice listing user 7.
    ASSERT_NO_FATAL_FAILURE(openCompany(QString()));
    // The procedure runs first, because the row added after it refers to type FT. That one row is
    // enough to close FT to user 8.
    exec(QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                        "INSERT INTO TAB_TIPODOC_USERS (CODIGO, USER_ID) VALUES ('FT', 7);"));
    QStringList sete, oito;
    ASSERT_TRUE(CarregarTiposDocumento(db(), 7, 0, 0, sete));
    ASSERT_TRUE(CarregarTiposDocumento(db(), 8, 0, 0, oito));
    // An entry reads code=text. Including the equals sign in the prefix keeps a longer code that
    // also begins with FT from counting as a match.
    auto tem = [](const QStringList& l, const char* codigo) {
        return std::any_of(l.begin(), l.end(),
                           [codigo](const QString& s) { return s.startsWith(QLatin1String(codigo) + '='); });
    };
    EXPECT_TRUE(tem(sete, "FT"));
    EXPECT_FALSE(tem(oito, "FT"));
    // A type that lists nobody is everybody's.
    EXPECT_TRUE(tem(sete, "FR"));
    EXPECT_TRUE(tem(oito, "FR"));
}

} // namespace
