// The window "Recálculo de Stocks" offscreen: opened from its command under its access
// right, run only with the change right and after its question, a progress dialog while
// it runs, its log; a screenshot after a run.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/rights/engine/Acessos.h"
#include "core/shell/engine/Commands.h"
#include "documents/engine/StockMovs.h"
#include "stock/windows/RecalcStocksForm.h"

#include <QAction>
#include <QDir>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTest>

using namespace kv;

namespace recalc_form_test {

// A purchase of A posted, another one whose posting never completed.
const char* kRecalculo =
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, STK_ACT_PCUSTO) "
    "VALUES ('VFC', 'Compra', 0, 1, 1, 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A', 'Cimento');\n"
    "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, CODIGO, "
    "QTD_TOTAL, "
    "STK_DELTA, PRECO, PRECO_LIQUIDO, DESTINO) VALUES ('VFC', 'A', 2026, 1, '2026-03-01', 1, 'A', 'A', 10, "
    "1, 5, 5, "
    "1);\n"
    "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, CODIGO, "
    "QTD_TOTAL, "
    "STK_DELTA, PRECO, PRECO_LIQUIDO, DESTINO) VALUES ('VFC', 'A', 2026, 2, '2026-03-02', 1, 'A', 'A', 10, "
    "1, 7, 7, "
    "1);\n";

// Notes that a progress dialog showed.
struct VigiaProgresso : QObject {
    // Nothing sets this back to false, so an instance can vouch for one run only; a second run
    // needs a new one.
    bool visto = false;
    bool eventFilter(QObject* o, QEvent* e) override {
        // Installed on the application, the filter gets the events of all its objects, so the cast
        // picks out the progress dialogs. It doesn't need a pointer to the dialog, which the form
        // makes for itself.
        if (e->type() == QEvent::Show && qobject_cast<QProgressDialog*>(o)) visto = true;
        // False lets the event go on to its receiver; true would swallow it, and the dialog's own
        // handling with it.
        return false;
    }
};

// Each test starts from a wrong stock of 99, where the two purchases of 10 make 20. The figure
// alone then tells whether a recalculation ran.
struct RecalcStocksFormTest : CompanyUserFixture {
    void SetUp() override {
        // Access is the only right given here; a test that needs the change right grants it
        // itself.
        ASSERT_NO_FATAL_FAILURE(
            openCompany(QString::fromUtf8(kRecalculo), 90102, QStringLiteral("ACEDE = 1")));
        dm->SetUserName(QStringLiteral("RUI"));
        // Only document 1 is posted. Document 2 has its row in STOCK_MOVIMENTOS but was never
        // processed, so the recalculation has to pick it up.
        TStockMovs movs(dm->WorkDatabase());
        ASSERT_TRUE(
            movs.Processar(QStringLiteral("RUI"), 1, 2026, QStringLiteral("VFC"), QStringLiteral("A"), 1));
        // There is no WHERE, so the rows of every warehouse are spoilt, including the one stock()
        // reads.
        kvtest::CompanyFixture::exec(
            dm->WorkDatabase(), QStringLiteral("UPDATE STOCK_ARMAZENS SET STOCK = 99, PRECO_CUSTO = 1;"));
    }
    // Reads the row of warehouse 0, although both movements name warehouse 1.
    double stock() {
        return workValue(QStringLiteral(
                             "SELECT STOCK FROM STOCK_ARMAZENS WHERE ARTIGO_ID = 'A' AND ARMAZEM_ID = 0"))
            .toDouble();
    }
};

} // namespace recalc_form_test

using recalc_form_test::RecalcStocksFormTest;

TEST_F(RecalcStocksFormTest, RunsOnlyWithTheChangeRightAfterItsQuestionShowingProgressAndLog) {
    TRecalcStocksForm form(*dm);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Recálculo de Stocks"));
    EXPECT_TRUE(form.actRecalculoSimples->isEnabled());
    EXPECT_FALSE(form.actRecalculoCompleto->isEnabled());

    // The access right alone does not run it.
    EXPECT_FALSE(form.IniciarRecalculoSimples().has_value());
    // Still the spoilt figure: the refused call touched nothing.
    EXPECT_DOUBLE_EQ(stock(), 99);

    // Granted while the form is already open, so the right has to be read at the time of the run
    // and not kept from the form's construction.
    grant(QStringLiteral("ACEDE = 1, ALTERA = 1"));
    answer = kv::AnswerNo;
    // Drops whatever the refusal above showed, so that the count below is of the question alone.
    texts.clear();
    EXPECT_FALSE(form.IniciarRecalculoSimples().has_value());
    // An assertion and not an expectation, because at(0) on an empty list would be out of range.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.at(0).endsWith(QStringLiteral("Quer iniciar o recálculo?")));
    EXPECT_DOUBLE_EQ(stock(), 99);

    answer = kv::AnswerYes;
    recalc_form_test::VigiaProgresso vigia;
    // The filter is in place only around the run, so a dialog it notes belongs to that run.
    qApp->installEventFilter(&vigia);
    const auto r = form.IniciarRecalculoSimples();
    qApp->removeEventFilter(&vigia);
    // Stops here when nothing ran, since the next line dereferences the optional.
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, TRecalculoStocks::Resultado::Concluido);
    EXPECT_TRUE(vigia.visto);
    // 10 + 10 = 20. Adding to the spoilt stock would give 119, and leaving out document 2 would
    // give 10.
    EXPECT_DOUBLE_EQ(stock(), 20);
    const QStringList log = form.mmStatus->toPlainText().split(QLatin1Char('\n'));
    EXPECT_TRUE(log.at(0).startsWith(QStringLiteral("Inicio do recalculo de stocks: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("Inicialização do stock a zero.")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("A processar documento: Numero: 2 Tipo: VFC Ano: 2026 Série: A")));
    // A is the only article, so the range starts and ends with it, and both purchases are counted.
    EXPECT_TRUE(log.contains(QStringLiteral("Artigos A a A: 2 movimentos.")));
    // The time taken differs from run to run, so only the start of the line is compared.
    EXPECT_TRUE(std::any_of(log.cbegin(), log.cend(), [](const QString& l) {
        return l.startsWith(QStringLiteral("Tempo de processamento: "));
    }));
    // The action has to be usable again once the run is over.
    EXPECT_TRUE(form.actRecalculoSimples->isEnabled());

    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        QDir().mkpath(out);
        form.resize(1366, 768);
        form.show();
        // Lets the event loop show and paint the window before it is grabbed.
        QTest::qWait(50);
        EXPECT_TRUE(form.grab().save(out + QStringLiteral("/recalculo-stocks.png")));
        form.hide();
    }
}

TEST_F(RecalcStocksFormTest, TheCommandOpensItOnlyWithItsRight) {
    CommandRegistry& registry = CommandRegistry::instance();
    // The registry is one instance shared by the whole program, so the check found here is put
    // back at the end. The one set below captures this fixture and must not outlive it.
    const CommandRegistry::AccessCheck previous = registry.accessCheck();
    registry.setAccessCheck([this](int id, TRightKind) { return TUserAcessos(*dm).Acede(id); });
    const TCommand* c = registry.commandByKey(QStringLiteral("RecalcStocks"));
    ASSERT_TRUE(c);
    RegisterRecalcStocks();
    grant(QStringLiteral("ACEDE = 0"));
    EXPECT_FALSE(registry.open(*c));
    grant(QStringLiteral("ACEDE = 1"));
    bool aberta = false;
    // Set before the command is opened, as the handler must be waiting when the window appears. It
    // triggers actSair so that the window does not stay open and hold up the test.
    kvtest::onModal<TRecalcStocksForm>([&aberta](TRecalcStocksForm* w) {
        aberta = true;
        EXPECT_FALSE(w->actRecalculoCompleto->isEnabled());
        w->actSair->trigger();
    });
    EXPECT_TRUE(registry.open(*c));
    // Shows that the handler met the window, which the result of open() alone would not tell.
    EXPECT_TRUE(aberta);
    registry.setAccessCheck(previous);
}
