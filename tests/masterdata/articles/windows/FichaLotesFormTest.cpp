// "Ficha de Lotes" offscreen: a lot of every article or of one, the search, what may be
// changed and where it is written, the movements signed, the opener.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "masterdata/articles/engine/FichaLotes.h"
#include "masterdata/articles/windows/FichaLotesForm.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DataSetActions.h"

#include <QApplication>
#include <QLineEdit>

using namespace kv;
using A = kv::ui::TDataSetActions;

namespace {

// Lot L7 exists under both articles and L8 under A1 only, so a lot number alone does not identify
// a row. The single movement takes 3 of L7 out of A1, stored as QTD 3 with STK_DELTA -1.
struct FichaLotesTest : CompanyUserFixture {
    void SetUp() override {
        static const bool registado = (RegisterMasterData(), true);
        Q_UNUSED(registado);
        // Stops SetUp as well when the company fails to open, which a plain call would not do.
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral(
                "INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (1, 'A1', 'Cimento');"
                "INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (2, 'A2', 'Cal');"
                "INSERT INTO ARTIGOS_LOTES (ID, CODIGO, LOTE) VALUES (1, 'A1', 'L7');"
                "INSERT INTO ARTIGOS_LOTES (ID, CODIGO, LOTE) VALUES (2, 'A2', 'L7');"
                "INSERT INTO ARTIGOS_LOTES (ID, CODIGO, LOTE) VALUES (3, 'A1', 'L8');"
                "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
                "CODIGO, "
                "IS_REFERENCIA, IS_NUMSERIE, IS_LOTE, QTD, QTD_TOTAL, STK_DELTA, ANULADO, DESTINO, "
                "ENTIDADE_ID) "
                "VALUES ('VFA', '-', 2026, 8, '2026-02-01', 1, 'A1', 'L7', 0, 0, 1, 3, 3, -1, 0, 0, 7);"),
            TFichaLotes::kMenu, kAllRights));
    }
    // Reads the remaining rows first, so that the count does not depend on how many have been
    // fetched so far.
    static int linhas(FibDataSet& ds) {
        ds.fetchAll();
        return ds.recordCount();
    }
};

TEST_F(FichaLotesTest, ALotOfEveryArticleOrOfOneAndTheSearch) {
    TFichaLotesForm form(*dm);
    // No count can be -1, so a handler that never ran shows up as a failure and not as an empty
    // result.
    int semArtigo = -1, comArtigo = -1, inexistente = -1;
    QString minusculas;
    kvtest::onModal<TFichaLotesForm>([&](TFichaLotesForm* w) {
        semArtigo = linhas(*w->ibtPrincipal);
        // Both codes are typed in lower case and still have to find L7 of A1; the name read below
        // tells it from the L7 of A2.
        w->PesquisarLote(QStringLiteral("l7"), QStringLiteral("a1"));
        comArtigo = linhas(*w->ibtPrincipal);
        minusculas = w->ibtPrincipal->value("NOME").toString();
        // Lot and article both exist but not together. The result is empty and gives the one
        // message expected.
        w->PesquisarLote(QStringLiteral("L8"), QStringLiteral("A2"));
        inexistente = linhas(*w->ibtPrincipal);
        w->reject();
    });
    form.Execute(QStringLiteral("L7"), QString());
    EXPECT_EQ(semArtigo, 2);
    EXPECT_EQ(comArtigo, 1);
    EXPECT_EQ(minusculas, QStringLiteral("Cimento"));
    EXPECT_EQ(inexistente, 0);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Registo não encontrado!")});
}

TEST_F(FichaLotesTest, ObservationsAndDatesGoToTheLotsRowAndMovementsAreSigned) {
    TFichaLotesForm form(*dm);
    bool numeroFixo = false;
    double quantidade = 0;
    kvtest::onModal<TFichaLotesForm>([&](TFichaLotesForm* w) {
        FibDataSet& p = *w->ibtPrincipal;
        ASSERT_TRUE(w->alPrincipal->run(A::Edit));
        // Read while the row is being edited, since the lot number has to stay locked even then.
        numeroFixo = p.fieldByName(QStringLiteral("LOTE")).readOnly();
        p.setValue("OBS", QStringLiteral("Armazenar seco"));
        p.setValue("DATA_VALIDADE", QDate(2027, 6, 30));
        EXPECT_TRUE(w->alPrincipal->run(A::Post)) << shown();
        FibDataSet& mov = w->Dados().Movimentos();
        // Quantities are shown with their sign: 3 x -1 = -3. With any other number of movements
        // the 0 stays and the check fails.
        if (linhas(mov) == 1) quantidade = mov.value("QTD").toDouble();
        w->reject();
    });
    // Naming the article narrows the window to one lot, so the edit in the handler cannot land on
    // the other L7.
    form.Execute(QStringLiteral("L7"), QStringLiteral("A1"));
    EXPECT_TRUE(numeroFixo);
    EXPECT_DOUBLE_EQ(quantidade, -3);
    EXPECT_EQ(workValue(QStringLiteral("SELECT OBS FROM ARTIGOS_LOTES WHERE CODIGO = 'A1' AND LOTE = 'L7'"))
                  .toString(),
              QStringLiteral("Armazenar seco"));
    EXPECT_EQ(workValue(QStringLiteral("SELECT DATA_VALIDADE FROM ARTIGOS_LOTES WHERE ID = 1")).toDate(),
              QDate(2027, 6, 30));
    // Row 2 is the L7 of A2. It must stay untouched, which proves that the update goes by article
    // and lot together.
    EXPECT_TRUE(workValue(QStringLiteral("SELECT OBS FROM ARTIGOS_LOTES WHERE ID = 2")).isNull());
}

TEST_F(FichaLotesTest, ItOpensFromItsCommandOnTheSearch) {
    TMainForm main(*dm);
    main.confirmClose = false;
    main.show();
    QApplication::setActiveWindow(&main);
    // Goes through the registered command and not the form's constructor, so the link between the
    // key and the window is tested too.
    const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("FichaLotes"));
    ASSERT_TRUE(c);
    bool vazia = false;
    kvtest::onModal<TFichaLotesForm>([&](TFichaLotesForm* w) {
        // Taken before the optional picture, whose search fills the window. It starts as false, so
        // the test also fails if the command opens nothing.
        vazia = w->ibtPrincipal->isEmpty();
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (!out.isEmpty()) {
            w->PesquisarLote(QStringLiteral("L7"), QStringLiteral("A1"));
            w->resize(900, 580);
            QCoreApplication::processEvents();
            w->grab().save(out + QStringLiteral("/ficha-lotes.png"));
        }
        w->reject();
    });
    // The empty argument names no lot, so the window opens with no record, ready for a search.
    main.RunCommand(*c, QString());
    EXPECT_TRUE(vazia);
}

} // namespace
