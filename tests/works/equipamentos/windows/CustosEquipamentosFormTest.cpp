// The equipment costs batch window offscreen: two costs written and applied from the
// window, leaving with lines asks first, and a screenshot.
#include "CompanyUserFixture.h"
#include "QStringPrinter.h"

#include "platform/data/MemTable.h"
#include "works/equipamentos/engine/CustosEquipamentos.h"
#include "works/equipamentos/windows/RegCustosEquipamentosForm.h"

#include <QAction>
#include <QApplication>

using namespace kv;

namespace {

const char* const kCustos =
    "INSERT INTO EQUIPAMENTOS (ID, NOME, INACTIVO, CONTADOR) VALUES (5, 'Grua torre', 0, 1200);\n"
    "INSERT INTO FORNECEDORES (ID, NOME, INACTIVO) VALUES (8, 'Oficina Norte', 0);\n";

struct CustosEquipamentosFormTest : CompanyUserFixture {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kCustos), TRegCustosEquipamentos::kMenu, kAllRights));
        dm->SetUserName(QStringLiteral("RUI"));
    }
};

} // namespace

TEST_F(CustosEquipamentosFormTest, TheCostsBatchIsWrittenAndAppliedFromItsWindow) {
    QWidget host;
    TRegCustosEquipamentosForm w(*dm, &host);
    w.setWindowFlags(Qt::Widget);
    ASSERT_TRUE(w.Execute());
    host.show();
    DataSet& l = w.Dados().Linhas();
    for (const char* documento : {"FT 1", "FT 2"}) {
        l.append();
        l.setValue(QStringLiteral("EQUIPAMENTO_ID"), 5);
        l.setValue(QStringLiteral("DOCUMENTO"), QString::fromLatin1(documento));
        l.setValue(QStringLiteral("FORNECEDOR_PK"), QStringLiteral("8"));
        l.setValue(QStringLiteral("QTD"), 2.0);
        l.setValue(QStringLiteral("VALOR"), 30.0);
        l.post();
    }
    EXPECT_EQ(l.value(QStringLiteral("EQUIPAMENTO_NOME")).toString(), QStringLiteral("Grua torre"));
    EXPECT_EQ(l.value(QStringLiteral("FORNECEDOR_NOME")).toString(), QStringLiteral("Oficina Norte"));
    EXPECT_EQ(l.value(QStringLiteral("CONTADOR")).toInt(), 1200);
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        w.resize(1366, 768);
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(out + QStringLiteral("/registo-custos-equipamentos.png")));
    }

    // Leaving with lines asks; a No stays.
    answer = kv::AnswerNo;
    w.actSair->trigger();
    EXPECT_EQ(texts, QStringList{QStringLiteral("Existem registos por guardar. Pretende sair?")});
    EXPECT_TRUE(w.isVisible());
    texts.clear();
    answer = kv::AnswerYes;

    w.actGuardar->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(l.recordCount(), 0);
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTOS_CUSTOS WHERE OK = 1 AND TOTAL = 60")).toInt(),
              2);
    EXPECT_DOUBLE_EQ(
        workValue(QStringLiteral("SELECT CUSTOS FROM EQUIPAMENTOS_INFO WHERE EQUIPAMENTO_ID = 5")).toDouble(), 120);
}
