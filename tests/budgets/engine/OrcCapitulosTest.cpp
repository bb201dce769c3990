// Chapter codes of budget lines: the text rules in one table, then the look-ups over
// memory lines.
#include "budgets/engine/OrcCapitulos.h"
#include "budgets/engine/OrcTabelas.h"

#include "platform/data/MemTable.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Checks the rules for chapter codes, first as pure text and then against rows in memory. One
// table of cases runs the four text functions, each from one code to another. The later tests use
// a small in-memory table of budget lines, filled one posted row at a time, to find the next free
// chapter, to find a line by its code, and to pad the top level in place. That last step writes
// only while the table is in edit state.
struct Linhas {
    MemTable t;
    Linhas() {
        DefineMemOrcLinhas(t);
        t.open();
    }
    int add(const QString& capitulo, const QString& prefixo = {}) {
        t.append();
        t.setValue("CAPITULO", capitulo);
        if (!prefixo.isEmpty()) t.setValue("PREFIXO_CAPITULO", prefixo);
        t.post();
        // Linha is never set here, so the number read back after the post is the table's own, and
        // the tests compare look-ups with it.
        return t.value("Linha").toInt();
    }
};

TEST(OrcCapitulos, RegrasDeTexto) {
    struct Caso {
        const char* regra;
        std::function<QString(const QString&)> f;
        const char* entrada;
        const char* esperado;
    };
    // The lambdas give four separate functions one signature, so a single table can hold them all.
    const auto inc = [](const QString& s) { return IncrementLevel(s); };
    const auto pai = [](const QString& s) { return GetParentCapitulo(s); };
    const auto mestre = [](const QString& s) { return GetMasterCapitulo(s); };
    const auto forcar = [](const QString& s) { return ForcarCapituloMestre(s); };
    // Only the part after the last dot moves: 001.09 gives 001.10, and 001.99 grows to 001.100.
    // The result is not always plain arithmetic, as 001.123 gives 001.13. Padding goes up to three
    // digits and never cuts, so 1234 stays as it is.
    const Caso casos[] = {
        {"seguinte", inc, "001", "002"},          {"seguinte", inc, "", "01"},
        {"seguinte", inc, "A5", "A06"},           {"seguinte", inc, "12B", "013"},
        {"seguinte", inc, "AB", "0001"},          {"seguinte", inc, "001.09", "001.10"},
        {"seguinte", inc, "001.99", "001.100"},   {"seguinte", inc, "001.123", "001.13"},
        {"seguinte", inc, "002.07", "002.08"},    {"seguinte", inc, "999", "1000"},
        {"pai", pai, "001.02.05", "001.02"},      {"pai", pai, "001", ""},
        {"mestre", mestre, "001.02.05", "001"},   {"mestre", mestre, "001", ""},
        {"três no topo", forcar, "7.03", "007.03"}, {"três no topo", forcar, "1.2", "001.2"},
        {"três no topo", forcar, "12", "012"},    {"três no topo, nunca cortado", forcar, "1234", "1234"},
        {"três no topo, nunca cortado", forcar, "12345", "12345"}, {"três no topo", forcar, "0012.1", "0012.1"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(c.f(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.esperado)) << c.regra << " " << c.entrada;
}

TEST(OrcCapitulos, NovoCapituloSegueOUltimoPelaOrdemDosCapitulos) {
    Linhas l;
    EXPECT_EQ(GetNovoCapitulo(l.t), "001");
    l.add("003");
    l.add("001");
    // 003 was posted before 001, so 004 shows that the highest code counts, not the last row
    // added.
    EXPECT_EQ(GetNovoCapitulo(l.t), "004");
    Linhas m;
    m.add("002.07");
    m.add("001");
    m.add("002");
    // 002.07 is last in chapter order, so the next code stays on its level as 002.08 instead of
    // opening 003.
    EXPECT_EQ(GetNovoCapitulo(m.t), "002.08");
}

TEST(OrcCapitulos, LinhaPaiPeloCodigoComoValor) {
    Linhas l;
    const int a = l.add("001");
    // The quote in the code would end a quoted filter text early, so finding this row shows the
    // code is matched as a value.
    const int b = l.add("00'1.01");
    l.add("001", "B"); // a later prefix: the first in chapter order wins
    // Puts the cursor on a known record, so the last check can tell whether a look-up moved it.
    l.t.setRecNo(0);
    EXPECT_EQ(GetParentLinhaFromCapitulo(l.t, "001"), a);
    EXPECT_EQ(GetParentLinhaFromCapitulo(l.t, "00'1.01"), b);
    EXPECT_EQ(GetParentLinhaFromCapitulo(l.t, "009"), -1);
    EXPECT_EQ(l.t.recNo(), 0) << "the editor's cursor moved";
}

TEST(OrcCapitulos, ForcarCapituloMestreEscreveSoEmEdicao) {
    Linhas l;
    l.add("7.03");
    EXPECT_EQ(ForceMasterCapituloLenght(l.t), "007.03");
    EXPECT_EQ(l.t.value("CAPITULO").toString(), "7.03") << "written while browsing";
    l.t.edit();
    EXPECT_EQ(ForceMasterCapituloLenght(l.t), "007.03");
    l.t.post();
    EXPECT_EQ(l.t.value("CAPITULO").toString(), "007.03");
    // A closed table has no current line to read, and the result is then an empty code.
    l.t.close();
    EXPECT_EQ(ForceMasterCapituloLenght(l.t), "");
}

} // namespace
