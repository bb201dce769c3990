// Bulk changes of a budget in memory: the margins of its lines and the prices of its
// cost rows, by range, calculation and condition.
#include "budgets/engine/OrcAlteracoes.h"
#include "budgets/engine/OrcTabelas.h"
#include "platform/data/MemTable.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Lines A/001 (K_Base 8), A/002, A/002.01 (12), A/002.03, A/003, B/002; each with one cost
// row of article A1 at 50.00 (type 0), and A/002.03 also one of A2 (type 1) at 50.00 and
// one of A1 at 0.00.
struct OrcEmMemoria {
    // The two tables are joined by number: Ref_linha in custos holds the Linha of the row in
    // linhas that the cost belongs to.
    MemTable linhas, custos;
    OrcEmMemoria() {
        // The fields have to be defined before the table is opened, and both tables must be open
        // before the first append below.
        DefineMemOrcLinhas(linhas);
        linhas.open();
        DefineMemOrcCustos(custos);
        custos.open();
        // The descriptions run from f down to a, so sorting by Descricao exactly reverses the
        // order in which the rows are made. Four of the six lines have K_Base 0, which is what the
        // zeros-only case counts.
        const struct {
            const char* prefixo;
            const char* capitulo;
            const char* descricao;
            double kBase;
        } ls[] = {{"A", "001", "f", 8},    {"A", "002", "e", 0}, {"A", "002.01", "d", 12},
                  {"A", "002.03", "c", 0}, {"A", "003", "b", 0}, {"B", "002", "a", 0}};
        for (const auto& l : ls) {
            linhas.append();
            linhas.setValue("PREFIXO_CAPITULO", QString::fromLatin1(l.prefixo));
            linhas.setValue("CAPITULO", QString::fromLatin1(l.capitulo));
            linhas.setValue("Descricao", QString::fromLatin1(l.descricao));
            linhas.setValue("K_Base", l.kBase);
            linhas.setValue("K_Extra", 0.0);
            linhas.post();
            // Linha is not set above, so it is read back from the row just posted, which has to be
            // still current at this point.
            custo(linhas.value("Linha").toInt(), "A1", 0, 50);
        }
        // The chapter alone is enough here because 002.03 exists only under prefix A. The two
        // extra costs are appended after the loop, so they are the seventh and eighth prices in
        // the expected strings.
        linhas.locate(QStringLiteral("CAPITULO"), QStringLiteral("002.03"));
        const int l0203 = linhas.value("Linha").toInt();
        custo(l0203, "A2", 1, 50);
        custo(l0203, "A1", 0, 0);
    }
    void custo(int linha, const char* codigo, int tipo, double preco) {
        custos.append();
        custos.setValue("Ref_linha", linha);
        custos.setValue("Codigo", QString::fromLatin1(codigo));
        custos.setValue("TIPO_CODIGO", tipo);
        custos.setValue("Preco", preco);
        custos.post();
    }
    // A field of every row, in the order the rows were made.
    static QString valores(MemTable& t, const char* campo) {
        // Walks a second table attached to the same data, so the reading loop does not step
        // through t itself. QString::number drops trailing zeros, which is why the expected
        // strings say 55 and 7.5 rather than 55.00 and 7.50.
        MemTable vista;
        vista.attachTo(&t);
        vista.open();
        QStringList out;
        for (vista.first(); !vista.eof(); vista.next()) out << QString::number(vista.value(campo).toDouble());
        return out.join(QLatin1Char(' '));
    }
    void naLinha(const char* prefixo, const char* capitulo) {
        // Both fields are needed: chapter 002 exists under A and under B. The result of locate is
        // not checked, so a new case must name a line the fixture has.
        linhas.locate(QStringLiteral("PREFIXO_CAPITULO;CAPITULO"),
                      QVariantList{QString::fromLatin1(prefixo), QString::fromLatin1(capitulo)});
    }
};

TEST(OrcAlteracoes, MargensPorAlcanceCalculoECondicao) {
    struct Caso {
        const char* caso;
        const char* linha; // the current line's chapter, of prefix A
        // In the braces of each case the two flags choose K_Base and K_Extra, and the two numbers
        // after them are their values: false, true, 30, 4 leaves K_Base as it was and writes 4 to
        // K_Extra.
        TOrcMargensOpcoes o;
        bool ordenarPorDescricao;
        const char* kBase;
        const char* kExtra;
        int alteradas;
    };
    using A = TOrcAplicacao;
    using Op = TOrcOperacao;
    using C = TOrcCondicao;
    // The chapter scope, started from 002.03, reaches 002, 002.01 and 002.03: three lines. It
    // leaves out A/003, and also B/002, which has the same chapter number under another prefix. In
    // the zeros-only case 8 and 12 stay and the four zeros become 15. With neither flag set the
    // count is 0, even over the whole budget.
    const Caso casos[] = {
        {"orçamento, só a zeros",
         "001",
         {A::Orcamento, Op::Substituir, C::SoZeros, true, false, 15, 0},
         false,
         "8 15 12 15 15 15",
         "0 0 0 0 0 0",
         4},
        {"capítulo de 002.03",
         "002.03",
         {A::Capitulo, Op::Substituir, C::Todos, true, false, 20, 0},
         false,
         "8 20 20 20 0 0",
         "0 0 0 0 0 0",
         3},
        {"capítulo, as linhas ordenadas por descrição",
         "002.03",
         {A::Capitulo, Op::Substituir, C::Todos, true, false, 20, 0},
         true,
         "8 20 20 20 0 0",
         "0 0 0 0 0 0",
         3},
        {"adicionar 5 a 12",
         "002.01",
         {A::Linha, Op::Adicionar, C::Todos, true, false, 5, 0},
         false,
         "8 0 17 0 0 0",
         "0 0 0 0 0 0",
         1},
        {"subtrair 5 a 12",
         "002.01",
         {A::Linha, Op::Subtrair, C::Todos, true, false, 5, 0},
         false,
         "8 0 7 0 0 0",
         "0 0 0 0 0 0",
         1},
        {"só K_Extra",
         "002.01",
         {A::Linha, Op::Substituir, C::Todos, false, true, 30, 4},
         false,
         "8 0 12 0 0 0",
         "0 0 4 0 0 0",
         1},
        {"nada marcado",
         "002.01",
         {A::Orcamento, Op::Substituir, C::Todos, false, false, 30, 4},
         false,
         "8 0 12 0 0 0",
         "0 0 0 0 0 0",
         0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        // Built anew for each case, since the changes stay in the tables and would alter the
        // starting values of the next one.
        OrcEmMemoria orc;
        // Sorted this way, 002.03 (c) comes before 002.01 (d) and 002 (e), so the chapter's lines
        // must be found whatever order the table is in.
        if (c.ordenarPorDescricao) orc.linhas.setIndexFieldNames(QStringLiteral("Descricao"));
        orc.naLinha("A", c.linha);
        // The line is remembered by its Linha number, which identifies the row under either sort
        // order.
        const int antes = orc.linhas.value("Linha").toInt();
        EXPECT_EQ(AlterarMargens(orc.linhas, c.o), c.alteradas);
        EXPECT_EQ(orc.linhas.value("Linha").toInt(), antes) << "the current line stays";
        EXPECT_FALSE(orc.linhas.controlsDisabled());
        // Back to the order of creation, in which the expected strings are written; the check of
        // the current line has to come before this.
        orc.linhas.setIndexFieldNames(QString());
        EXPECT_EQ(OrcEmMemoria::valores(orc.linhas, "K_Base"), QString::fromLatin1(c.kBase));
        EXPECT_EQ(OrcEmMemoria::valores(orc.linhas, "K_Extra"), QString::fromLatin1(c.kExtra));
    }
}

TEST(OrcAlteracoes, PrecosDosCustos) {
    struct Caso {
        const char* caso;
        const char* linha;
        TOrcValoresOpcoes o;
        // When true, posting any cost row of article A2 throws.
        bool recusarA2;
        const char* precos; // the cost rows: one per line, then A2 and the zero row of 002.03
        // The exact message expected from the validation, or empty when the options are accepted.
        const char* aviso;
    };
    using A = TOrcAplicacao;
    using Op = TOrcOperacao;
    using C = TOrcCondicao;
    // The single valor goes to Percentagem or to Valor according to pct, and the other one keeps
    // its default. Leaving out tipo passes an empty optional, so the article type is not
    // specified.
    const auto opc = [](A a, Op op, C c, bool pct, double valor, const char* artigo,
                        std::optional<int> tipo = {}) {
        TOrcValoresOpcoes o;
        o.Aplicacao = a;
        o.Operacao = op;
        o.Condicao = c;
        o.PorPercentagem = pct;
        (pct ? o.Percentagem : o.Valor) = valor;
        o.Artigo = QString::fromLatin1(artigo);
        o.TipoArtigo = tipo;
        return o;
    };
    // Ten percent on 50 gives 55 or 45, while the zero row stays at 0. Replacing by 7.5 in A1 also
    // fills the zero row but leaves A2 at 50. Adding 2 to A2 gives 52 with type 1 and changes
    // nothing with type 0, because code and type must both match. The code with an apostrophe must
    // simply match no row, without an error.
    const Caso casos[] = {
        {"% adicionar 10", "001", opc(A::Orcamento, Op::Adicionar, C::Todos, true, 10, ""), false,
         "55 55 55 55 55 55 55 0", ""},
        {"% subtrair 10", "001", opc(A::Orcamento, Op::Subtrair, C::Todos, true, 10, ""), false,
         "45 45 45 45 45 45 45 0", ""},
        {"$ substituir 7.50 em A1", "001", opc(A::Orcamento, Op::Substituir, C::Todos, false, 7.5, "A1"),
         false, "7.5 7.5 7.5 7.5 7.5 7.5 50 7.5", ""},
        {"$ sem artigo", "001", opc(A::Orcamento, Op::Substituir, C::Todos, false, 7.5, ""), false,
         "50 50 50 50 50 50 50 0", "É necessário indicar o código de um artigo para alterar por valor!"},
        {"% a substituir", "001", opc(A::Orcamento, Op::Substituir, C::Todos, true, 10, ""), false,
         "50 50 50 50 50 50 50 0", "Para percentagens o tipo de cálculo não pode ser Substituir!"},
        {"capítulo de 002.03", "002.03", opc(A::Capitulo, Op::Adicionar, C::Todos, true, 10, ""), false,
         "50 55 55 55 50 50 55 0", ""},
        {"linha 002.03", "002.03", opc(A::Linha, Op::Adicionar, C::Todos, false, 1, "A1"), false,
         "50 50 50 51 50 50 50 1", ""},
        {"código e tipo", "001", opc(A::Orcamento, Op::Adicionar, C::Todos, false, 2, "A2", 1), false,
         "50 50 50 50 50 50 52 0", ""},
        {"código de outro tipo", "001", opc(A::Orcamento, Op::Adicionar, C::Todos, false, 2, "A2", 0), false,
         "50 50 50 50 50 50 50 0", ""},
        {"só a zeros", "001", opc(A::Orcamento, Op::Substituir, C::SoZeros, false, 3, "A1"), false,
         "50 50 50 50 50 50 50 3", ""},
        {"um código com plica", "001", opc(A::Orcamento, Op::Substituir, C::Todos, false, 3, "A'1"), false,
         "50 50 50 50 50 50 50 0", ""},
        {"uma linha recusada", "001", opc(A::Orcamento, Op::Adicionar, C::Todos, true, 10, ""), true,
         "55 55 55 55 55 55 50 0", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        OrcEmMemoria orc;
        // Registered after the fixture is built, otherwise the fixture could not post its own A2
        // row. The exception must not escape from the price change: the six A1 rows before it keep
        // their 55 and the refused row still reads 50.
        if (c.recusarA2)
            orc.custos.beforePost.add([](DataSet& d) {
                if (d.value(QStringLiteral("Codigo")).toString() == QStringLiteral("A2"))
                    throw std::runtime_error("A2");
            });
        // The current row of linhas sets the chapter or line whose costs are changed, so it must
        // be placed before the call.
        orc.naLinha("A", c.linha);
        // The outcome does not stop the call below: with options that give a warning, the change
        // is still requested and the expected prices are the untouched ones.
        EXPECT_EQ(ValidarAlteracaoValores(c.o), QString::fromUtf8(c.aviso));
        AlterarValoresCustos(orc.linhas, orc.custos, c.o);
        EXPECT_FALSE(orc.custos.controlsDisabled());
        // Matters most for the refused row: a failed post must not leave the table in edit mode
        // with the new price pending.
        EXPECT_FALSE(orc.custos.isEditing());
        EXPECT_EQ(OrcEmMemoria::valores(orc.custos, "Preco"), QString::fromLatin1(c.precos));
    }
}

} // namespace
