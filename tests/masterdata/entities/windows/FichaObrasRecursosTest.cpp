// The works record window's "Recursos": the staff hours of the works by employee and
// salary month and the equipment usage by equipment and month, read when shown; the
// works' building units, read-only.
#include "CompanyUserFixture.h"

#include "masterdata/entities/engine/FichaObras.h"
#include "masterdata/entities/windows/FichaObrasForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTabWidget>

using namespace kv;

namespace {

// Works 3: Ana in March (two rows) and April, Bruno in March, the crane twice in March;
// works 5: Ana and the crane in March.
const QString kRecursos =
    QStringLiteral("INSERT INTO OBRAS (ID, NOME) VALUES (3, 'Moradia');\n"
                   "INSERT INTO OBRAS (ID, NOME) VALUES (5, 'Armazém');\n"
                   "INSERT INTO PESSOAL (ID, PK, NOME) VALUES (1, 'P1', 'Ana');\n"
                   "INSERT INTO PESSOAL (ID, PK, NOME) VALUES (2, 'P2', 'Bruno');\n"
                   "INSERT INTO PESSOAL_HORAS (PESSOAL_ID, OBRA_ID, ANO, MES, DATA, HORAS, VALOR_TOTAL) "
                   "  VALUES (1, 3, 2024, 3, '2024-03-04', 8, 80);\n"
                   "INSERT INTO PESSOAL_HORAS (PESSOAL_ID, OBRA_ID, ANO, MES, DATA, HORAS, VALOR_TOTAL) "
                   "  VALUES (1, 3, 2024, 3, '2024-03-05', 4, 40);\n"
                   "INSERT INTO PESSOAL_HORAS (PESSOAL_ID, OBRA_ID, ANO, MES, DATA, HORAS, VALOR_TOTAL) "
                   "  VALUES (2, 3, 2024, 3, '2024-03-05', 6, 54);\n"
                   "INSERT INTO PESSOAL_HORAS (PESSOAL_ID, OBRA_ID, ANO, MES, DATA, HORAS, VALOR_TOTAL) "
                   "  VALUES (1, 3, 2024, 4, '2024-04-01', 8, 80);\n"
                   "INSERT INTO PESSOAL_HORAS (PESSOAL_ID, OBRA_ID, ANO, MES, DATA, HORAS, VALOR_TOTAL) "
                   "  VALUES (1, 5, 2024, 3, '2024-03-06', 2, 20);\n"
                   "INSERT INTO EQUIPAMENTOS (ID, NOME) VALUES (4, 'Grua');\n"
                   "INSERT INTO EQUIPAMENTOS_HORAS (EQUIPAMENTO_ID, OBRA_ID, DATA, QTD, VALOR_UN) "
                   "  VALUES (4, 3, '2024-03-04', 8, 25);\n"
                   "INSERT INTO EQUIPAMENTOS_HORAS (EQUIPAMENTO_ID, OBRA_ID, DATA, QTD, VALOR_UN) "
                   "  VALUES (4, 3, '2024-03-20', 2, 25);\n"
                   "INSERT INTO EQUIPAMENTOS_HORAS (EQUIPAMENTO_ID, OBRA_ID, DATA, QTD, VALOR_UN) "
                   "  VALUES (4, 5, '2024-03-20', 1, 25);\n");

// Gives both page tests and the building units test the same company, filled with the rows above
// and with all rights on the works record's menu. No form is kept here: a test builds its own on
// the stack, so it is destroyed before the fixture's TearDown takes the data module away.
struct FichaObrasRecursosTest : CompanyUserFixture {
    void SetUp() override {
        // A fatal assertion inside openCompany merely returns from openCompany; the macro makes
        // SetUp fail as well, and googletest then leaves the test body out instead of running it
        // on a half-made company.
        ASSERT_NO_FATAL_FAILURE(openCompany(kRecursos, TFichaObrasForm::kMenu, kAllRights));
    }
};

} // namespace

// The rows are grouped by month and employee and ordered by month first. Ana's two March rows
// become one, 8 + 4 = 12 h and 80 + 40 = 120, and her April row stays apart. Her 2 h on works 5
// must stay out; with them March would read 14 h and 140.
TEST_F(FichaObrasRecursosTest, StaffHoursByEmployeeAndMonth) {
    TFichaObrasForm form(*dm);
    ASSERT_TRUE(form.Execute(3));
    // The outer page comes first and the inner one after it: the hours are read when shown, and
    // the check of active() below relies on that.
    form.pcID->setCurrentWidget(form.pcRecursos);
    form.pcRecursos->setCurrentIndex(0);
    EXPECT_EQ(form.pcRecursos->tabText(0), QStringLiteral("Pessoal"));
    FibDataSet& p = form.Dados().Pessoal();
    ASSERT_TRUE(p.active());
    QStringList linhas;
    // One text per row, joined afterwards, lets a single comparison check the grouping, the sums
    // and the order, and a failure prints the whole list.
    for (p.first(); !p.eof(); p.next())
        linhas << QStringLiteral("%1/%2 %3 %4: %5 h, %6")
                      .arg(p.value("ANO").toInt())
                      .arg(p.value("MES").toInt())
                      .arg(p.value("PESSOAL_ID").toInt())
                      .arg(p.value("NOME").toString())
                      .arg(p.value("HORAS").toDouble())
                      .arg(p.value("VALOR_HORAS").toDouble());
    EXPECT_EQ(linhas.join(QStringLiteral(" | ")).toStdString(),
              "2024/3 1 Ana: 12 h, 120 | 2024/3 2 Bruno: 6 h, 54 | 2024/4 1 Ana: 8 h, 80");
    // The dataset may hold the value while the grid hides it, so the column is checked on its own;
    // this user has all rights.
    EXPECT_TRUE(form.PessoalGrid->isColumnVisible(QStringLiteral("VALOR_HORAS")));
    form.close();
}

// The crane's two March rows on works 3 become one: 8 + 2 = 10 h, and 8 x 25 + 2 x 25 = 250. The
// inserts give just a date, so the year and month shown have to follow from it. The single hour on
// works 5 must not count; it would make 11 h and 275.
TEST_F(FichaObrasRecursosTest, EquipmentUsageByEquipmentAndMonth) {
    TFichaObrasForm form(*dm);
    ASSERT_TRUE(form.Execute(3));
    form.pcID->setCurrentWidget(form.pcRecursos);
    form.pcRecursos->setCurrentIndex(1);
    EXPECT_EQ(form.pcRecursos->tabText(1), QStringLiteral("Equipamentos"));
    FibDataSet& e = form.Dados().Equipamentos();
    ASSERT_TRUE(e.active());
    // Fatal on purpose: the fields below are read from the current row without moving the cursor,
    // which makes sense when the two days really came out as one record.
    ASSERT_EQ(e.recordCount(), 1);
    EXPECT_EQ(QStringLiteral("%1/%2 %3 %4: %5, %6")
                  .arg(e.value("ANO").toInt())
                  .arg(e.value("MES").toInt())
                  .arg(e.value("EQUIPAMENTO_ID").toInt())
                  .arg(e.value("NOME").toString())
                  .arg(e.value("HORAS").toDouble())
                  .arg(e.value("VALOR_HORAS").toDouble())
                  .toStdString(),
              "2024/3 4 Grua: 10, 250");
    form.close();
}

// The units are read when their tab is shown, and just those of the works on screen: unit 12
// belongs to works 5 and must not appear. Units 10 and 11 are inserted with B before A, yet A is
// expected first, so the order comes from the unit's designation and not from its ID.
TEST_F(FichaObrasRecursosTest, TheWorksBuildingUnitsAreShownRightAfterGeralAndNeverChanged) {
    exec(QStringLiteral("INSERT INTO TAB_ESTADOS_FRACCOES (ID, DESIGNACAO) VALUES (1, 'Vendida');\n"
                        "INSERT INTO TAB_TIPOLOGIAS (ID, DESIGNACAO) VALUES (3, 'T3');\n"
                        "INSERT INTO OBRAS_FRACCOES (ID, OBRA_ID, BLOCO, FRACCAO, ANDAR, ESTADO_ID, TIPOLOGIA_ID, "
                        "VALOR_VENDA_FINAL) VALUES (10, 3, 'A', 'B', 2, 1, 3, 150000);\n"
                        "INSERT INTO OBRAS_FRACCOES (ID, OBRA_ID, BLOCO, FRACCAO, ANDAR, VALOR_VENDA_FINAL) "
                        "VALUES (11, 3, 'A', 'A', 1, 120000);\n"
                        "INSERT INTO OBRAS_FRACCOES (ID, OBRA_ID, BLOCO, FRACCAO, ANDAR) VALUES (12, 5, 'U', 'U', 0);\n"));
    TFichaObrasForm form(*dm);
    ASSERT_TRUE(form.Execute(3));
    EXPECT_EQ(form.pcID->tabText(1), QString::fromUtf8("Fracções"));
    FibDataSet& f = form.Dados().Fraccoes();
    EXPECT_FALSE(f.active()); // read when shown
    // Switching to the tab is what opens the dataset; it was still closed after Execute.
    form.pcID->setCurrentIndex(1);
    ASSERT_TRUE(f.active());
    QStringList linhas;
    for (f.first(); !f.eof(); f.next())
        linhas << f.value("BLOCO").toString() + f.value("FRACCAO").toString() + QLatin1Char(' ') +
                      f.value("NOME_TIPOLOGIA").toString() + QLatin1Char(' ') + f.value("NOME_ESTADO").toString();
    // Unit 11 has neither type nor state. It must still be listed, with both names empty, which
    // leaves "AA" followed by the two separating spaces. A join that dropped rows without a match
    // would lose it.
    EXPECT_EQ(linhas, QStringList({"AA  ", "AB T3 Vendida"}));
    EXPECT_TRUE(form.FraccoesGrid->readOnly());
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // An image is written when the variable names a folder; other runs end with the checks above.
    // Events are processed before the scroll bar is moved, so that the shown grid has been laid
    // out, and again afterwards, so that the image shows the first columns.
    if (!out.isEmpty()) {
        form.resize(1366, 768);
        form.show();
        QCoreApplication::processEvents();
        form.FraccoesGrid->view()->horizontalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.grab().save(out + QStringLiteral("/ficha-obras-fraccoes.png")));
    }
    form.close();
}
