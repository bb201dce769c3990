// The equipment usage and staff pay windows offscreen: a batch written from its window,
// the sheet of one equipment (an unknown equipment, a confirmed cancel) and screenshots.
#include "CompanyUserFixture.h"
#include "QStringPrinter.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "works/common/windows/ObraKeyBox.h"
#include "works/equipamentos/engine/HorasEquipamentos.h"
#include "works/equipamentos/windows/GestaoHorasEquipForm.h"
#include "works/equipamentos/windows/RegHorasEquipamentosForm.h"
#include "works/pessoal/engine/FinanPessoal.h"
#include "works/pessoal/windows/RegFinanPessoalForm.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>

using namespace kv;

namespace {

// The names, the price 25 and the pay are what the windows must bring in by themselves. Ana's
// hourly 10 agrees with her month: 1600 over the 160 of unit "M".
const char* const kUtilizacao =
    "UPDATE OR INSERT INTO TAB_UNIDADES (UN_ID, DESIGNACAO) VALUES ('H', 'Hora') MATCHING (UN_ID);\n"
    "UPDATE OR INSERT INTO TAB_UNIDADES_TRABALHO (UN_ID, DESIGNACAO, FACTOR_QTD, FACTOR_VALOR) "
    "VALUES ('M', 'Mês', 160, 1) MATCHING (UN_ID);\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Edifício Sol');\n"
    "INSERT INTO EQUIPAMENTOS (ID, NOME, UNIDADE1_ID, PRECO_UN1, INACTIVO, LANCA_CUSTO) "
    "  VALUES (5, 'Grua torre', 'H', 25, 0, 1);\n"
    "INSERT INTO EQUIPAMENTOS_HORAS (EQUIPAMENTO_ID, OBRA_ID, DATA, QTD, UNIDADE_ID, VALOR_UN) "
    "  VALUES (5, 7, '2024-03-04', 8, 'H', 25);\n"
    "INSERT INTO PESSOAL (ID, PK, NOME, INACTIVO) VALUES (1, 'P1', 'Ana Sousa', 0);\n"
    "INSERT INTO PESSOAL_INFO (PESSOAL_ID, ANO, MES, SALARIO, UNIDADE_ID, VALOR_HORA) VALUES (1, 2024, 3, "
    "1600, "
    "'M', 10);\n";

// One login serves the three windows: the batch's menu is granted on opening the company, the
// sheet's and the pay's right after.
struct HorasEquipamentosFormTest : CompanyUserFixture {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            openCompany(QString::fromUtf8(kUtilizacao), TRegHorasEquipamentos::kMenu, kAllRights));
        dm->SetUserName(QStringLiteral("RUI"));
        grant(kUserId, TGestaoHorasEquip::kMenu, kAllRights);
        grant(kUserId, TRegFinanPessoal::kMenu, kAllRights);
    }
    // Does nothing unless KV_SCREENSHOT_DIR is set. Otherwise it resizes the window and lets the
    // layout settle before grabbing it, so the window stays at 1366 x 768 for the rest of the
    // test.
    static void screenshot(QWidget* w, const QString& name) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        w->resize(1366, 768);
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

} // namespace

TEST_F(HorasEquipamentosFormTest, TheUsageBatchIsWrittenAndPostedFromItsWindow) {
    QWidget host;
    TRegHorasEquipamentosForm w(*dm, &host);
    w.setWindowFlags(Qt::Widget);
    ASSERT_TRUE(w.Execute());
    host.show();
    DataSet& l = w.Dados().Linhas();
    l.append();
    l.setValue(QStringLiteral("EQUIPAMENTO_ID"), 5);
    l.setValue(QStringLiteral("OBRA_ID"), 7);
    // Unit and price are left to the equipment: 6 x 25 = 150, the total looked for in the works'
    // movements at the end.
    l.setValue(QStringLiteral("QTD"), 6.0);
    l.post();
    // The two boxes name the equipment and the works of the current line, of which only the
    // numbers were set.
    EXPECT_EQ(w.edtEquipamento->text(), QStringLiteral("Grua torre"));
    EXPECT_EQ(w.edtObra->text(), QString::fromUtf8("Edifício Sol"));
    screenshot(&w, QStringLiteral("registo-utilizacao-equipamentos"));
    w.actGuardar->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(l.recordCount(), 0);
    // The total tells this line from the seeded row, which would be 8 x 25 = 200.
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 21 AND TOTAL = 150"))
            .toInt(),
        1);
}

TEST_F(HorasEquipamentosFormTest, TheSheetOfOneEquipment) {
    QWidget host;
    TGestaoHorasEquipForm w(*dm, &host);
    w.setWindowFlags(Qt::Widget);
    ASSERT_TRUE(w.Execute());
    host.show();
    // The sheet opens on the only equipment there is, without one being chosen.
    EXPECT_EQ(w.Equipamento->lblNome->text(), QStringLiteral("Grua torre"));
    EXPECT_EQ(w.Dados().Horas().recordCount(), 1);
    w.Equipamento->edtObra->setText(QStringLiteral("999"));
    // Setting the text does not emit the signal, so Return is emitted by hand to start the search.
    // In this window the box's edtObra takes the equipment's number.
    emit w.Equipamento->edtObra->returnPressed();
    EXPECT_EQ(texts.value(0), QString::fromUtf8("Equipamento não encontrado!"));
    texts.clear();
    screenshot(&w, QStringLiteral("gestao-utilizacao-equipamentos"));

    // A row changed and another being typed; a confirmed cancel keeps nothing.
    FibDataSet& h = w.Dados().Horas();
    // This change is posted to the data set and the next row is left unposted, so the cancel has
    // to undo both kinds.
    h.edit();
    h.setValue(QStringLiteral("QTD"), 9.0);
    h.post();
    h.append();
    h.setValue(QStringLiteral("QTD"), 3.0);
    w.actCancelarSair->trigger();
    EXPECT_EQ(texts,
              QStringList{QString::fromUtf8("Tem a certeza que quer cancelar todas as alterações que fez?")});
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(workValue(QStringLiteral("SELECT LIST(QTD) FROM EQUIPAMENTOS_HORAS")).toDouble(), 8);
}

TEST_F(HorasEquipamentosFormTest, ThePayBatchIsWrittenFromItsWindow) {
    QWidget host;
    TRegFinanPessoalForm w(*dm, &host);
    w.setWindowFlags(Qt::Widget);
    ASSERT_TRUE(w.Execute());
    host.show();
    DataSet& l = w.Dados().Linhas();
    l.append();
    // Only the person, the month and the bonus are typed; the name has to follow from the person's
    // number.
    l.setValue(QStringLiteral("PESSOAL_ID"), 1);
    l.setValue(QStringLiteral("ANO"), 2024);
    l.setValue(QStringLiteral("MES"), 4);
    l.setValue(QStringLiteral("PREMIOS"), 100.0);
    l.post();
    EXPECT_EQ(l.value(QStringLiteral("NOME")).toString(), QStringLiteral("Ana Sousa"));
    screenshot(&w, QStringLiteral("registo-financeiro-pessoal"));
    w.actGuardar->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // The hourly value 10.00 was not typed. It is the one in Ana's row for March, now in the
    // history for month 4.
    EXPECT_EQ(workValue(QStringLiteral(
                            "SELECT PESSOAL_ID || ':' || MES || ':' || CAST(VALOR_HORA AS NUMERIC(18,2)) "
                            "FROM PESSOAL_INFO_HIST"))
                  .toString(),
              QStringLiteral("1:4:10.00"));
}
