// The stock lists over the stock fixture: each opens from its command under its right
// with its title, category and row actions; stock by warehouse lists the article rows of
// every warehouse with their value, the totals list the warehouse-0 rows without any
// warehouse column, the out-of-stock list what is at or below nothing or its minimum; the
// movements list the live article rows signed; the entries and exits open the entity of
// their side; the article user fields take the company's captions.
#include "CompanyUserFixture.h"

#include "analyses/stock/windows/AnalisesStocksForms.h"
#include "analyses/windows/AnalysesWindows.h"
#include "core/analysis/windows/AnaliseBaseForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// An unreadable script comes back as an empty string, not as an error; SetUp asserts on that, so a
// missing fixture stops the test before a company is opened over nothing.
QString stocks() {
    QFile f(QStringLiteral(KV_ANALYSES_FIXTURES "/stocks.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A company and a main window are made afresh for each test. The tests open a list through abrir,
// then read its dataset and grid directly; the window found belongs to the program, so callers
// keep a plain pointer and do not delete it.
struct AnalisesStocksTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // A function-local static runs its initialiser once in the process, while SetUp runs for
        // each test; the registration is therefore not repeated.
        static const bool registered = (RegisterAnalyses(), true);
        Q_UNUSED(registered);
        const QString script = stocks();
        ASSERT_FALSE(script.isEmpty());
        // An ASSERT inside a helper leaves only that helper. The wrapper makes SetUp stop too, so
        // dm is not dereferenced below after a failed opening.
        ASSERT_NO_FATAL_FAILURE(openCompany(script, 70410, QStringLiteral("ACEDE = 1")));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        main->resize(1366, 768);
        main->show();
    }
    void TearDown() override {
        // The main window was built over *dm, so it goes before the base class takes the company
        // down.
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // Gives the user the right, runs the command and looks the window up by the command's opener.
    // Null stands for several failures alike: an unknown command, a command that did not run, a
    // window of another type or one that is not visible.
    TAnaliseBaseForm* abrir(const char* comando, int direito) {
        // The grant is written for the number passed, not for the command's own right. A caller
        // can thus pass -1 to try a command while leaving its real right as it was set before.
        CompanyFixture::grant(kUserId, direito, QStringLiteral("ACEDE = 1"));
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        if (!c || !main->RunCommand(*c)) return nullptr;
        auto* w = qobject_cast<TAnaliseBaseForm*>(RegisteredWindow(QString::fromLatin1(c->opener)));
        return w && w->isVisible() ? w : nullptr;
    }
    // The rows as "code@warehouse=stock", in the list's order.
    static QString linhas(TAnaliseBaseForm& w, const char* codigo = "ARTIGO_ID") {
        // Reading the rows walks the dataset to its end, so a test that needs a current row
        // afterwards has to locate it again. A row of article TIJ in warehouse 2 with three units
        // missing reads "TIJ@2=-3".
        QStringList t;
        for (w.MyDataSet->first(); !w.MyDataSet->eof(); w.MyDataSet->next())
            t << QStringLiteral("%1@%2=%3")
                     .arg(w.MyDataSet->value(QString::fromLatin1(codigo)).toString())
                     .arg(w.MyDataSet->value(QStringLiteral("ARMAZEM_ID")).toInt())
                     .arg(w.MyDataSet->value(QStringLiteral("STOCK")).toDouble());
        return t.join(QLatin1Char(' '));
    }
};

TEST_F(AnalisesStocksTest, EveryListOpensFromItsCommandUnderItsRightWithItsActions) {
    struct Caso {
        const char* comando;
        int direito;
        int categoria;
        const char* titulo;
        const char* accoes; // E entity, A article, O works, D document, P preview
    };
    // The right and the category are separate columns because they can differ: the serial number
    // list opens under 70433 but has category 70856, and the lots list opens under 70434 with
    // category 70857.
    const Caso casos[] = {
        {"AnaliseStkArmz", 70410, 70410, "LISTAGEM DE STOCK DE ARTIGOS POR ARMAZÉM", "A"},
        {"AnaliseStkArmzTotais", 70411, 70411, "LISTAGEM DE STOCK DE ARTIGOS POR ARMAZÉM [TOTAIS]", "A"},
        {"AnaliseStkRutura", 70417, 70417, "LISTAGEM DE ARTIGOS EM RUTURA DE STOCK POR ARMAZÉM", "A"},
        {"AnaliseStkMovs", 70420, 70420, "LISTAGEM DE MOVIMENTOS DE STOCK DE ARTIGOS", "ADP"},
        {"AnaliseDocStocks", 70430, 70430, "LISTAGEM DE ENTRADAS E SAÍDAS DE ARMAZÉNS", "ODP"},
        {"AnaliseDocStocksStk", 70431, 70431, "LISTAGEM DE ENTRADAS E SAÍDAS DE ARMAZÉNS POR ARTIGOS",
         "EAODP"},
        {"AnaliseDocStocksGrelhas", 70432, 70432,
         "LISTAGEM DE ENTRADAS E SAÍDAS DE ARMAZÉNS POR CORES E TAMANHOS", "EAODP"},
        {"AnaliseDocStocksNumSeries", 70433, 70856, "LISTAGEM DE ENTRADAS E SAÍDAS POR NÚMEROS DE SÉRIE",
         "EAODP"},
        {"AnaliseDocStocksLotes", 70434, 70857, "LISTAGEM DE ENTRADAS E SAÍDAS POR LOTES", "EAODP"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.comando);
        const TCommand* cmd = CommandRegistry::instance().commandByKey(QString::fromLatin1(c.comando));
        ASSERT_TRUE(cmd);
        EXPECT_EQ(cmd->rightId, c.direito);
        // The right is denied before it is given, so the later opening can be put down to the
        // grant and not to a right the user already had.
        CompanyFixture::grant(kUserId, c.direito, QStringLiteral("ACEDE = 0"));
        EXPECT_FALSE(abrir(c.comando, -1));
        TAnaliseBaseForm* w = abrir(c.comando, c.direito);
        ASSERT_TRUE(w) << shown();
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.titulo));
        EXPECT_EQ(w->MyCategoria, c.categoria);
        // The letters are added in the fixed order E, A, O, D, P. An expected string has to follow
        // it: "ADP" matches, "DAP" would not.
        QString accoes;
        if (w->AbrirEntidadeAct->isVisible()) accoes += QLatin1Char('E');
        if (w->AbrirArtigoAct->isVisible()) accoes += QLatin1Char('A');
        if (w->AbrirObraAct->isVisible()) accoes += QLatin1Char('O');
        if (w->ConsultarDocumentoAct->isVisible()) accoes += QLatin1Char('D');
        if (w->PreVisualizarDocumentoAct->isVisible()) accoes += QLatin1Char('P');
        EXPECT_EQ(accoes, QLatin1String(c.accoes));
        w->close();
    }
}

TEST_F(AnalisesStocksTest, StockByWarehouseItsTotalsAndWhatIsOutOfStock) {
    TAnaliseBaseForm* armz = abrir("AnaliseStkArmz", 70410);
    ASSERT_TRUE(armz) << shown();
    // Article rows of the warehouses only: never a serial number's, never warehouse 0.
    EXPECT_EQ(linhas(*armz), QStringLiteral("CIM@1=2 PC@1=1 TIJ@1=10 TIJ@2=-3"));
    // linhas left the cursor past the last row, so the row is found again by both key fields; TIJ
    // alone would be ambiguous, as it has a row in two warehouses. Its 10 units show 50,00, which
    // is 5 a unit.
    ASSERT_TRUE(armz->MyDataSet->locate(QStringLiteral("ARTIGO_ID;ARMAZEM_ID"),
                                        QVariantList{QStringLiteral("TIJ"), 1}));
    EXPECT_EQ(armz->MyDataSet->fieldByName(QStringLiteral("VALOR_STOCK")).displayText(),
              QStringLiteral("50,00"));
    // Plain SQL gives the figure independently of the list: 2 + 1 + 10 - 3 = 10. The conditions
    // leave out warehouse 0, whose totals would count the same stock twice, and the serial number,
    // reference and lot rows.
    const double stock =
        workValue(QStringLiteral("SELECT SUM(STOCK) FROM STOCK_ARMAZENS WHERE ARMAZEM_ID > 0 AND "
                                 "IS_NUMSERIE = 0 AND IS_REFERENCIA = 0 AND IS_LOTE = 0"))
            .toDouble();
    EXPECT_DOUBLE_EQ(stock, 10.0);
    // The sum is put through the field's own display format, so the footer is compared in the same
    // mask as the column.
    EXPECT_EQ(armz->MyGrid->footerText(QStringLiteral("STOCK")),
              armz->MyDataSet->fieldByName(QStringLiteral("STOCK")).displayText(stock));

    TAnaliseBaseForm* totais = abrir("AnaliseStkArmzTotais", 70411);
    ASSERT_TRUE(totais) << shown();
    // TIJ joins its two warehouses here, 10 - 3 = 7; CIM and PC have stock in one warehouse and
    // keep their figures.
    EXPECT_EQ(linhas(*totais), QStringLiteral("CIM@0=2 PC@0=1 TIJ@0=7"));
    // Hiding a column is not enough: it must also be missing from what the user can bring back
    // when customizing the grid.
    for (const char* campo : {"ARMAZEM_ID", "NOME_ARMAZEM", "LOCALIZACAO"}) {
        SCOPED_TRACE(campo);
        EXPECT_FALSE(totais->MyGrid->isColumnVisible(QString::fromLatin1(campo)));
        EXPECT_FALSE(totais->MyGrid->isColumnCustomizable(QString::fromLatin1(campo)));
    }

    TAnaliseBaseForm* rutura = abrir("AnaliseStkRutura", 70417);
    ASSERT_TRUE(rutura) << shown();
    // The two rows come in for different reasons: TIJ is below zero in warehouse 2, while CIM
    // still has 2 units and is there through its minimum. PC with 1 and TIJ with 10 in warehouse 1
    // stay out.
    EXPECT_EQ(linhas(*rutura), QStringLiteral("CIM@1=2 TIJ@2=-3"));
}

TEST_F(AnalisesStocksTest, MovementsAreTheLiveArticleRowsSigned) {
    TAnaliseBaseForm* w = abrir("AnaliseStkMovs", 70420);
    ASSERT_TRUE(w) << shown();
    QStringList t;
    for (w->MyDataSet->first(); !w->MyDataSet->eof(); w->MyDataSet->next())
        t << QStringLiteral("%1 %2 %3")
                 .arg(w->MyDataSet->value(QStringLiteral("TIPO_DOC")).toString(),
                      w->MyDataSet->value(QStringLiteral("CODIGO")).toString())
                 .arg(w->MyDataSet->value(QStringLiteral("QTD")).toDouble());
    // The whole list is compared, so an extra row would fail as well. The entry counts +10 and the
    // customer's document -3, which agrees with the 7 of the totals list.
    EXPECT_EQ(t, QStringList({"EA TIJ 10", "DC TIJ -3"}));
}

TEST_F(AnalisesStocksTest, TheEntityActionOpensTheRowsSide) {
    QStringList abertos;
    for (const char* tipo : {"CLIENTES", "FORNECEDORES"}) {
        const QString t = QString::fromLatin1(tipo);
        // Bare widgets and a recorder are registered for both tables, so the test sees which one
        // was asked for and with which key. The table name is captured by value because it lives
        // for one turn of the loop; the list is shared by reference.
        RegisterRecordWindow(
            t, [](TMyDM&, QWidget*) -> QWidget* { return new QWidget; },
            [&abertos, t](QWidget*, const QVariant& key, bool) {
                abertos << t + QLatin1Char(' ') + key.toString();
                return true;
            });
    }
    struct Caso {
        const char* nome;
        const char* comando;
        int direito;
        const char* coluna;
        const char* valor;
        const char* abre;
    };
    // The same command appears with two rows that lead to different sides, so the side has to come
    // from the row and cannot be fixed for the window.
    const Caso casos[] = {
        {"a serial number bought", "AnaliseDocStocksNumSeries", 70433, "NUMSERIE", "SN001",
         "FORNECEDORES 601"},
        {"one returned by a customer", "AnaliseDocStocksNumSeries", 70433, "NUMSERIE", "SN002",
         "CLIENTES 501"},
        {"a line of a customer document", "AnaliseDocStocksStk", 70431, "TIPO_DOC", "DC", "CLIENTES 501"},
        {"a line of a supplier document", "AnaliseDocStocksStk", 70431, "TIPO_DOC", "EA", "FORNECEDORES 601"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TAnaliseBaseForm* w = abrir(c.comando, c.direito);
        ASSERT_TRUE(w) << shown();
        // The action works on the dataset's current row, so the row is located before the trigger.
        ASSERT_TRUE(w->MyDataSet->locate(QString::fromLatin1(c.coluna), QString::fromLatin1(c.valor)));
        abertos.clear();
        w->AbrirEntidadeAct->trigger();
        // Comparing the whole list also checks that one trigger opens one record; the clear above
        // keeps the previous case out of it.
        EXPECT_EQ(abertos, QStringList{QString::fromLatin1(c.abre)});
    }
    for (const char* tipo : {"CLIENTES", "FORNECEDORES"}) UnregisterRecordWindow(QString::fromLatin1(tipo));
}

TEST_F(AnalisesStocksTest, ArticleUserFieldsTakeTheCompanysCaptions) {
    // The caption is changed before either window is opened, so both are built with the new text
    // in the database.
    exec(QStringLiteral("UPDATE TAB_GERAL SET A_USER1N = 'Peso bruto' WHERE FILIAL = '';"));
    for (const auto& [comando, direito] :
         {std::pair{"AnaliseStkArmz", 70410}, std::pair{"AnaliseStkMovs", 70420}}) {
        SCOPED_TRACE(comando);
        TAnaliseBaseForm* w = abrir(comando, direito);
        ASSERT_TRUE(w) << shown();
        EXPECT_EQ(w->MyGrid->columnCaption(QStringLiteral("USER1N")), QStringLiteral("Peso bruto"));
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (!out.isEmpty() && direito == 70410) {
            w->MyDataSet->first();
            // Pending events are handled first, so that the picture shows the window after its
            // last layout and painting.
            QCoreApplication::processEvents();
            EXPECT_TRUE(main->grab().save(out + QStringLiteral("/stock-por-armazem.png")));
        }
    }
}

} // namespace
