// The lists of colour/size references, serial numbers and lots over the stock fixture:
// each opens from its command under its right with its title; the stock lists show the
// item rows (the totals the warehouse-0 rows, without warehouse columns) and total stock
// and values, never identifiers; the movements show the item moved; the item lists open
// the focused item's card; the references list gives references their bar codes under
// the right to change articles, never onto a code in use, and imports grids only under
// the right to create them.
#include "CompanyUserFixture.h"

#include "analyses/listings/engine/CodigosBarrasListagem.h"
#include "analyses/stock/windows/AnalisesItensStockForms.h"
#include "analyses/windows/AnalysesWindows.h"
#include "core/analysis/windows/AnaliseBaseForm.h"
#include "core/common/engine/Ean.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Runs the analysis windows of a company database, built for each test from two SQL scripts, and
// compares what they show with expected rows and with figures queried straight from the tables.
// Most tests grant a right, run a command on the main window and fetch the resulting form from the
// window registry; two parts go to the engine or the list definitions without a window. Item cards
// and the grid import are replaced by spies that append to a shared string list, so tests clear it
// before the step they check. The script reader returns an empty string when a file can't be
// opened, which the set-up has to assert.
QString fixture(const char* nome) {
    QFile f(QStringLiteral(KV_ANALYSES_FIXTURES "/%1.sql").arg(QLatin1String(nome)));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Owns the main window that hosts the analyses and the log filled by the spies. The spies capture
// this object, so they must not outlive the test.
struct AnalisesItensStockTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;
    QStringList abertos; // what the spies were asked to open

    void SetUp() override {
        // GoogleTest builds a new fixture object for each test, so the function-local static keeps
        // the registration to one run per process. The comma expression is there only to give the
        // static a value.
        static const bool registered = (RegisterAnalyses(), true);
        Q_UNUSED(registered);
        // The item script is appended to the stock script, so its statements come after the ones
        // it is added to.
        const QString script = fixture("stocks") + fixture("itens_stock");
        ASSERT_FALSE(fixture("itens_stock").isEmpty());
        // A fatal assertion in a called function only leaves that function; the wrapper stops the
        // set-up here too, before the code below uses dm.
        ASSERT_NO_FATAL_FAILURE(openCompany(script, 70402, QStringLiteral("ACEDE = 1")));
        // The hooks live in an object shared by the whole program, not in this fixture. Each spy
        // records its kind, then the item, then the article, as in "lote L-7 CIM"; the expected
        // strings in the tests depend on that order.
        TFichasDosItens& f = FichasDosItens();
        f.referencia = [this](TMyDM&, QWidget*, const QVariant& r, const QString& a) {
            abertos << QStringLiteral("referencia %1 %2").arg(r.toString(), a);
        };
        f.numSerie = [this](TMyDM&, QWidget*, const QString& n, const QString& a) {
            abertos << QStringLiteral("numserie %1 %2").arg(n, a);
        };
        f.lote = [this](TMyDM&, QWidget*, const QString& l, const QString& a) {
            abertos << QStringLiteral("lote %1 %2").arg(l, a);
        };
        f.importarGrelhas = [this](TMyDM&, QWidget*) { abertos << QStringLiteral("importar"); };
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        main->resize(1366, 768);
        // In Qt a child widget counts as visible only while its ancestors are shown, so without
        // this the visibility test on a hosted window would fail.
        main->show();
    }
    // The order matters: the hooks go first because the spies point at this object, then the main
    // window, which was built on the data module, and only then the base class clears up what it
    // set up.
    void TearDown() override {
        ReporFichasDosItens();
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // Grants access to the given right, runs the command and returns its window, or null when the
    // command is unknown, is refused or leaves no visible analysis window. The grant touches only
    // the right passed in, so passing -1 tries the command with its real right left as it was.
    TAnaliseBaseForm* abrir(const char* comando, int direito) {
        CompanyFixture::grant(kUserId, direito, QStringLiteral("ACEDE = 1"));
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        if (!c || !main->RunCommand(*c)) return nullptr;
        // The window is found by the opener name held in the command, not by the command key, and
        // the cast gives null for a window of another type.
        auto* w = qobject_cast<TAnaliseBaseForm*>(RegisteredWindow(QString::fromLatin1(c->opener)));
        return w && w->isVisible() ? w : nullptr;
    }
    // The rows as "item@warehouse=stock", in the list's order.
    static QString linhas(TAnaliseBaseForm& w) {
        // Walks the dataset itself, so the cursor is left at the end and callers must move it
        // before reading a row. A stock of 4.0 is written as "4", giving for example
        // "CAM.AZ.S@1=4"; a null warehouse would read as 0, the same as a totals row.
        QStringList t;
        for (w.MyDataSet->first(); !w.MyDataSet->eof(); w.MyDataSet->next())
            t << QStringLiteral("%1@%2=%3")
                     .arg(w.MyDataSet->value(QStringLiteral("CODIGO")).toString())
                     .arg(w.MyDataSet->value(QStringLiteral("ARMAZEM_ID")).toInt())
                     .arg(w.MyDataSet->value(QStringLiteral("STOCK")).toDouble());
        return t.join(QLatin1Char(' '));
    }
    // Reads the next value to be handed out, not the last one used: starting from 100, three codes
    // use 100, 101 and 102 and leave 103 here.
    int contador() {
        return workValue(QStringLiteral("SELECT BARCODE_CONTADOR FROM TAB_GERAL WHERE FILIAL = ''")).toInt();
    }
    // The column number, 1 or 2, completes the field name. A null code and an empty one both come
    // back as an empty string. The reference is pasted into the SQL, so it must not contain a
    // quote.
    QString referencia(const char* ref, int coluna) {
        return workValue(QStringLiteral("SELECT CODIGO_BARRAS%1 FROM ARTIGOS_GRELHAS WHERE REFERENCIA = '%2'")
                             .arg(coluna)
                             .arg(QLatin1String(ref)))
            .toString();
    }
    // Builds the 13-digit code expected for a counter value, with the same 560 prefix the tests
    // store in the company settings. Comparisons made with it check which counter value a
    // reference received, not how the check digit is worked out.
    static QString ean(qint64 contador) {
        qint64 c = contador;
        return MakeEANCode(QStringLiteral("560"), c, 13);
    }
    // A double click on the first shown cell of the focused row.
    static void duploClique(TAnaliseBaseForm& w) {
        // The target is the view's current index, so a row must be focused first. Scrolling comes
        // before the rectangle is read because that rectangle is in viewport coordinates and moves
        // with the scroll; the events go to the viewport for the same reason. The function returns
        // void because the fatal assertion needs it.
        QAbstractItemView* v = w.MyGrid->view();
        QModelIndex i = v->currentIndex();
        ASSERT_TRUE(i.isValid());
        v->scrollTo(i);
        const QPoint p = v->visualRect(i).center();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, p);
    }
};

TEST_F(AnalisesItensStockTest, EveryListOpensFromItsCommandUnderItsRightWithItsTitle) {
    struct Caso {
        const char* comando;
        int direito; // also the category
        const char* titulo;
        const char* accoes; // A article, D document, P preview
        bool legendas;      // the article user fields captioned as the company named them
    };
    const Caso casos[] = {
        {"AnaliseStkGrelhasArmz", 70412, "LISTAGEM DE STOCK DE REFERÊNCIAS POR ARMAZÉM", "A", true},
        {"AnaliseStkGrelhasArmzTotais", 70413, "LISTAGEM DE STOCK DE REFERÊNCIAS POR ARMAZÉM [TOTAIS]", "A",
         true},
        {"AnaliseStkMovsGrelhas", 70421, "LISTAGEM DE MOVIMENTOS DE STOCK DE REFERÊNCIAS", "ADP", true},
        {"AnaliseStkGrelhas", 70402, "LISTAGEM DE REFERÊNCIAS (CORES E TAMANHOS)", "A", true},
        {"AnaliseStkMovsNumSeries", 70422, "LISTAGEM DE MOVIMENTOS DE STOCK DE NÚMEROS DE SÉRIE", "ADP",
         true},
        {"AnaliseNumSeries", 70403, "LISTAGEM DE NÚMEROS DE SÉRIE", "A", false},
        {"AnaliseStkNumSeriesArmz", 70416, "LISTAGEM DE STOCK DE NÚMEROS DE SÉRIE POR ARMAZÉM", "A", false},
        {"AnaliseStkMovsLotes", 70423, "LISTAGEM DE MOVIMENTOS DE STOCK DE LOTES", "ADP", false},
        {"AnaliseLotes", 70404, "LISTAGEM DE LOTES", "A", false},
        {"AnaliseStkLotesArmz", 70414, "LISTAGEM DE STOCK DE LOTES POR ARMAZÉM", "A", false},
        {"AnaliseStkLotesArmzTotais", 70415, "LISTAGEM DE STOCK DE LOTES POR ARMAZÉM [TOTAIS]", "A", false},
    };
    // The caption is stored before the windows are opened, since they are expected to show it in
    // place of their own.
    exec(QStringLiteral("UPDATE TAB_GERAL SET A_USER1C = 'Estação' WHERE FILIAL = '';"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.comando);
        const TCommand* cmd = CommandRegistry::instance().commandByKey(QString::fromLatin1(c.comando));
        ASSERT_TRUE(cmd);
        EXPECT_EQ(cmd->rightId, c.direito);
        // Access is taken away first, so the next call, which grants only right -1, has to fail.
        // This shows that the command is tied to its own right and not just to any grant.
        CompanyFixture::grant(kUserId, c.direito, QStringLiteral("ACEDE = 0"));
        EXPECT_FALSE(abrir(c.comando, -1));
        TAnaliseBaseForm* w = abrir(c.comando, c.direito);
        ASSERT_TRUE(w) << shown();
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.titulo));
        EXPECT_EQ(w->MyCategoria, c.direito);
        // The letters are added in the fixed order E, A, O, D, P, so expected strings must follow
        // it. "ADP" therefore also proves that the entity and work actions are hidden.
        QString accoes;
        if (w->AbrirEntidadeAct->isVisible()) accoes += QLatin1Char('E');
        if (w->AbrirArtigoAct->isVisible()) accoes += QLatin1Char('A');
        if (w->AbrirObraAct->isVisible()) accoes += QLatin1Char('O');
        if (w->ConsultarDocumentoAct->isVisible()) accoes += QLatin1Char('D');
        if (w->PreVisualizarDocumentoAct->isVisible()) accoes += QLatin1Char('P');
        EXPECT_EQ(accoes, QLatin1String(c.accoes));
        // The item's own user fields (serial numbers, lots) are not the article's.
        if (w->MyGrid->columnOf(QStringLiteral("USER1C")) >= 0 || c.legendas) {
            // Compares two truth values: when the flag is set the caption must be the company's,
            // otherwise it must be anything else. Lists without the column are skipped only when
            // the flag is false, so a column missing where it is expected isn't passed over.
            EXPECT_EQ(w->MyGrid->columnCaption(QStringLiteral("USER1C")) == QString::fromUtf8("Estação"),
                      c.legendas);
        }
        w->close();
    }
}

TEST_F(AnalisesItensStockTest, StockListsShowTheItemRowsAndTotalOnlyFigures) {
    struct Caso {
        const char* comando;
        int direito;
        const char* linhas;
        const char* item; // the item's own column, and a value of it on the first row
        const char* valor;
        const char* filtro; // the item's kind in STOCK_ARMAZENS
    };
    const Caso casos[] = {
        {"AnaliseStkGrelhasArmz", 70412, "CAM.AZ.S@1=4 CAM.AZ.S@2=1", "NOME_COR", "Azul",
         "IS_REFERENCIA = 1 AND ARMAZEM_ID > 0"},
        {"AnaliseStkGrelhasArmzTotais", 70413, "CAM.AZ.S@0=5", "NOME_TAMANHO", "Pequeno",
         "IS_REFERENCIA = 1 AND ARMAZEM_ID = 0"},
        {"AnaliseStkNumSeriesArmz", 70416, "SN001@1=1 SN003@2=1", "NUMSERIE_ORIGEM", "ORIG-1",
         "IS_NUMSERIE = 1 AND ARMAZEM_ID > 0"},
        {"AnaliseStkLotesArmz", 70414, "L-7@1=2 L-7@2=3", "LOTE_ORIGEM", "F-77",
         "IS_LOTE = 1 AND ARMAZEM_ID > 0"},
        {"AnaliseStkLotesArmzTotais", 70415, "L-7@0=5", "LOTE_ORIGEM", "F-77",
         "IS_LOTE = 1 AND ARMAZEM_ID = 0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.comando);
        TAnaliseBaseForm* w = abrir(c.comando, c.direito);
        ASSERT_TRUE(w) << shown();
        // Compares content, order and number of rows at once. The totals agree with the warehouse
        // rows: reference CAM.AZ.S has 4 and 1 by warehouse and 5 on warehouse 0, lot L-7 has 2
        // and 3 against 5.
        EXPECT_EQ(linhas(*w), QLatin1String(c.linhas));
        // Building the row text left the cursor at the end; the item's value is expected on the
        // first row.
        w->MyDataSet->first();
        const QString item = QString::fromLatin1(c.item);
        EXPECT_TRUE(w->MyGrid->isColumnVisible(item));
        EXPECT_EQ(w->MyDataSet->fieldByName(item).displayText(), QString::fromUtf8(c.valor));
        // The footers add up what the rows hold, as plain SQL does.
        for (const auto& [campo, expressao] :
             {std::pair{"STOCK", "STOCK"}, std::pair{"VALOR_STOCK", "STOCK * PRECO_CUSTO"}}) {
            // The filter must keep warehouse 0 apart from the others, because the totals rows sit
            // in the same table. Summing both kinds for lot L-7 would give 2 + 3 + 5 = 10 instead
            // of 5.
            const double soma = workValue(QStringLiteral("SELECT SUM(%1) FROM STOCK_ARMAZENS WHERE %2")
                                              .arg(QLatin1String(expressao), QLatin1String(c.filtro)))
                                    .toDouble();
            // The expected sum is formatted by the field itself, so the check follows the column's
            // own decimals and separators instead of repeating them here.
            EXPECT_EQ(w->MyGrid->footerText(QString::fromLatin1(campo)),
                      w->MyDataSet->fieldByName(QString::fromLatin1(campo)).displayText(soma))
                << campo;
        }
        // Never a key or a document number.
        for (const char* campo : {"ARMAZEM_ID", "ID", "PE_NUMERO", "UE_NUMERO", "CODIGO", "ORDEM"})
            EXPECT_EQ(w->MyGrid->footerText(QString::fromLatin1(campo)), QString()) << campo;
        // The kind of list is taken from the ending of the command name, case included. A totals
        // list added to the table under another ending would be checked as a warehouse list.
        const bool totais = QByteArray(c.comando).endsWith("Totais");
        for (const char* campo : {"ARMAZEM_ID", "NOME_ARMAZEM", "LOCALIZACAO"}) {
            EXPECT_EQ(w->MyGrid->isColumnVisible(QString::fromLatin1(campo)), !totais) << campo;
            // Hiding the warehouse columns in a totals list isn't enough; they must also not be
            // customizable.
            EXPECT_EQ(w->MyGrid->isColumnCustomizable(QString::fromLatin1(campo)), !totais) << campo;
        }
        w->close();
    }
}

TEST_F(AnalisesItensStockTest, MovementsShowTheItemMoved) {
    struct Caso {
        const char* comando;
        int direito;
        const char* codigo;
        const char* legenda;
    };
    const Caso casos[] = {
        {"AnaliseStkMovsGrelhas", 70421, "TIJ.R.M", "REFERÊNCIA"},
        {"AnaliseStkMovsNumSeries", 70422, "SN001", "NÚMERO DE SÉRIE"},
        {"AnaliseStkMovsLotes", 70423, "L-7", "NÚMERO DE LOTE"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.comando);
        TAnaliseBaseForm* w = abrir(c.comando, c.direito);
        ASSERT_TRUE(w) << shown();
        QStringList codigos;
        for (w->MyDataSet->first(); !w->MyDataSet->eof(); w->MyDataSet->next())
            codigos << w->MyDataSet->value(QStringLiteral("CODIGO")).toString();
        // The whole list is compared, so exactly one movement is expected in each window; a
        // duplicate row or a movement of another kind of item fails here.
        EXPECT_EQ(codigos, QStringList{QString::fromLatin1(c.codigo)});
        EXPECT_TRUE(w->MyGrid->isColumnVisible(QStringLiteral("CODIGO")));
        // The three windows share the field CODIGO, and only the caption tells which kind of item
        // it holds.
        EXPECT_EQ(w->MyGrid->columnCaption(QStringLiteral("CODIGO")), QString::fromUtf8(c.legenda));
        w->close();
    }
}

TEST_F(AnalisesItensStockTest, TheOpenButtonAndADoubleClickOpenTheFocusedItemsCard) {
    struct Caso {
        const char* comando;
        int direito;
        const char* coluna;
        const char* valor;
        const char* abre;
    };
    const Caso casos[] = {
        {"AnaliseStkGrelhas", 70402, "REFERENCIA", "CAM.VD.S", "referencia CAM.VD.S CAM"},
        {"AnaliseNumSeries", 70403, "NUMSERIE", "SN003", "numserie SN003 PC"},
        {"AnaliseLotes", 70404, "LOTE", "L-7", "lote L-7 CIM"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.comando);
        TAnaliseBaseForm* w = abrir(c.comando, c.direito);
        ASSERT_TRUE(w) << shown();
        // Puts the focus on a chosen row, so that a card opened for some other row gives a
        // different string in the spy's log.
        ASSERT_TRUE(w->MyDataSet->locate(QString::fromLatin1(c.coluna), QString::fromLatin1(c.valor)));
        QCoreApplication::processEvents();
        // Reading the first action through value() gives null for an empty menu, which the next
        // assertion reports instead of crashing.
        QAction* abrirFicha = w->Accoes->actions().value(0);
        ASSERT_TRUE(abrirFicha);
        EXPECT_TRUE(abrirFicha->text().startsWith(QStringLiteral("Abrir Ficha")))
            << abrirFicha->text().toStdString();
        abertos.clear();
        abrirFicha->trigger();
        EXPECT_EQ(abertos, QStringList{QString::fromLatin1(c.abre)});
        // The log is emptied between the two ways of opening, so each must open the card exactly
        // once and with the same item and article.
        abertos.clear();
        ASSERT_NO_FATAL_FAILURE(duploClique(*w));
        EXPECT_EQ(abertos, QStringList{QString::fromLatin1(c.abre)});
        w->close();
    }
}

TEST_F(AnalisesItensStockTest, BarCodesOfReferencesNeedTheRightATypeAndAFreeCode) {
    // Fixes the type, prefix and counter, so the codes expected below can be worked out from 100
    // onwards.
    exec(QStringLiteral("UPDATE TAB_GERAL SET BARCODE_TIPO = 0, BARCODE_PREFIXO = '560', "
                        "BARCODE_CONTADOR = 100 WHERE FILIAL = '';"));
    auto* w = qobject_cast<TAnaliseStkGrelhasForm*>(abrir("AnaliseStkGrelhas", 70402));
    ASSERT_TRUE(w) << shown();

    // Without the right to change articles: refused, nothing written.
    grant(kUserId, 10400, QStringLiteral("ACEDE = 1"));
    texts.clear();
    w->btnGerarCodigoBarras2->trigger();
    // The refusal must be the only text shown, so no confirmation was asked before the right was
    // checked.
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
    EXPECT_EQ(contador(), 100);
    grant(kUserId, 10400, QStringLiteral("ACEDE = 1, ALTERA = 1"));

    // Without a type: said, the counter where it was.
    exec(QStringLiteral("UPDATE TAB_GERAL SET BARCODE_TIPO = NULL WHERE FILIAL = '';"));
    texts.clear();
    w->btnGerarCodigoBarras2->trigger();
    EXPECT_EQ(texts,
              QStringList{QString::fromUtf8("Não está definido o tipo de código de barras dos artigos.")});
    EXPECT_EQ(contador(), 100);
    // Restores the type, so the runs that follow can generate codes.
    exec(QStringLiteral("UPDATE TAB_GERAL SET BARCODE_TIPO = 0 WHERE FILIAL = '';"));

    // Codes 2: the three references without one ('' is none) take a counter value each.
    texts.clear();
    w->btnGerarCodigoBarras2->trigger();
    // The first text is the question with the number of references to fill, the second the result.
    EXPECT_EQ(texts.value(0), QString::fromUtf8("Gerar códigos de barras para 3 referências sem código?"));
    EXPECT_EQ(texts.value(1), QString::fromUtf8("3 códigos de barras gerados.")) << shown();
    EXPECT_EQ(contador(), 103);
    // Values are handed out in list order to references without a code 2: CAM.AZ.S takes 100,
    // CAM.VD.L 101 and CAM.VD.S 102. The two codes starting with 2000 were there before and must
    // stay untouched without using up a counter value.
    const struct {
        const char* ref;
        QString codigo;
    } codigos2[] = {{"CAM.AZ.S", ean(100)},
                    {"CAM.AZ.M", "2000000000015"},
                    {"CAM.VD.L", ean(101)},
                    {"CAM.VD.M", "2000000000022"},
                    {"CAM.VD.S", ean(102)}};
    for (const auto& c : codigos2) EXPECT_EQ(referencia(c.ref, 2), c.codigo) << c.ref;
    // The list was read again.
    ASSERT_TRUE(w->MyDataSet->locate(QStringLiteral("REFERENCIA"), QStringLiteral("CAM.AZ.S")));
    EXPECT_EQ(w->MyDataSet->value(QStringLiteral("CODIGO_BARRAS2")).toString(), ean(100));

    // Codes 1: the next value is an article's code, the one after another reference's:
    // both skipped, the first reference takes the third.
    exec(QStringLiteral("UPDATE ARTIGOS SET CODIGO_BARRAS1 = '%1' WHERE CODIGO = 'TIJ';"
                        "UPDATE ARTIGOS_GRELHAS SET CODIGO_BARRAS1 = '%2' WHERE REFERENCIA = 'CAM.AZ.M';")
             .arg(ean(103), ean(104)));
    texts.clear();
    w->btnGerarCodigoBarras1->trigger();
    // Four and not five, because CAM.AZ.M was just given a code. The counter stands at 103: 103
    // and 104 are taken, so the remaining references receive 105 to 108.
    EXPECT_EQ(texts.value(1), QString::fromUtf8("4 códigos de barras gerados."));
    EXPECT_EQ(referencia("CAM.AZ.S", 1), ean(105));
    EXPECT_EQ(referencia("CAM.VD.L", 1), ean(106));
    EXPECT_EQ(referencia("CAM.VD.M", 1), ean(107));
    EXPECT_EQ(referencia("CAM.VD.S", 1), ean(108));
    EXPECT_EQ(referencia("CAM.AZ.M", 1), ean(104));
    // Cross-checks the result in the tables: no reference may share its code 1 with the code 1 of
    // an article.
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM ARTIGOS_GRELHAS G JOIN ARTIGOS A ON "
                                       "(A.CODIGO_BARRAS1 = G.CODIGO_BARRAS1)"))
                  .toInt(),
              0);

    // The screenshot is taken only when the variable names a folder; otherwise the test ends here.
    // The folder must exist, since saving doesn't create it and a failed save fails the test.
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        w->MyDataSet->first();
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/listagem-referencias.png")));
    }
}

TEST_F(AnalisesItensStockTest, AReferenceWhoseElevenCodesAreTakenStaysWithoutOne) {
    QString sql = QStringLiteral("UPDATE TAB_GERAL SET BARCODE_TIPO = 0, BARCODE_PREFIXO = '560', "
                                 "BARCODE_CONTADOR = 100 WHERE FILIAL = '';");
    // Eleven articles, with IDs 800 to 810, occupy the codes of counter values 100 to 110. They
    // hold them in column 2 while the codes generated below go to column 1, so a code used in
    // either column has to count as taken.
    for (int i = 0; i < 11; ++i)
        sql +=
            QStringLiteral(
                "INSERT INTO ARTIGOS (ID, CODIGO, NOME, CODIGO_BARRAS2) VALUES (%1, 'X%1', 'Ocupa', '%2');")
                .arg(800 + i)
                .arg(ean(100 + i));
    exec(sql);
    // Kept as text because the same query runs before and after the codes are generated.
    const QString mudado = QStringLiteral("SELECT LASTCHANGE FROM ARTIGOS WHERE CODIGO = 'CAM'");
    const QDateTime antes = workValue(mudado).toDateTime();
    // The final check asks for a strictly later time; the short wait keeps both stamps from
    // falling in the same millisecond.
    QTest::qWait(5);
    // Calls the engine directly, because the outcome is checked through its counts rather than
    // through messages. CAM.AZ.S tries 100 to 110 and gives up after eleven taken codes; CAM.VD.S
    // then starts at 111, which is free.
    const TResultadoCodigosBarras r = GerarCodigosBarras(
        dm->WorkDatabase(), QString(), 1, {"CAM.AZ.S", "CAM.VD.S"}, {}, TRegraCodigosBarras::Referencias);
    EXPECT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
    EXPECT_EQ(r.semCodigoLivre, 1);
    EXPECT_EQ(r.gerados, 1);
    EXPECT_EQ(referencia("CAM.AZ.S", 1), QString());
    EXPECT_EQ(referencia("CAM.VD.S", 1), ean(111));
    // The failed tries use up counter values as well: 100 + 11 taken + 1 given = 112. Were they
    // handed back, the second reference would run into the same taken codes.
    EXPECT_EQ(contador(), 112);
    // The article of the reference that took a code is stamped as changed.
    EXPECT_GT(workValue(mudado).toDateTime(), antes);
}

TEST_F(AnalisesItensStockTest, TheGridImportNeedsTheRightToCreateArticles) {
    auto* w = qobject_cast<TAnaliseStkGrelhasForm*>(abrir("AnaliseStkGrelhas", 70402));
    ASSERT_TRUE(w) << shown();
    // The right to change articles is granted on purpose: it is enough for bar codes but must not
    // open the import.
    grant(kUserId, 10400, QStringLiteral("ACEDE = 1, ALTERA = 1"));
    texts.clear();
    abertos.clear();
    w->btnImportGrelhasExcel->trigger();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
    EXPECT_TRUE(abertos.isEmpty());
    grant(kUserId, 10400, QStringLiteral("ACEDE = 1, CRIA = 1"));
    texts.clear();
    w->btnImportGrelhasExcel->trigger();
    // One entry means the import was started exactly once; the spy stands in for the import
    // itself, so no file is needed.
    EXPECT_EQ(abertos, QStringList{QStringLiteral("importar")});
    EXPECT_TRUE(texts.isEmpty());
}

// The eight stock lists by warehouse carry, beside each table-valued user field of the
// article, the name it stands for ("NOME do USER1T" …), in every row of every list.
TEST_F(AnalisesItensStockTest, TheStockListsByWarehouseNameTheTableValuedUserFields) {
    // The codes stored in the articles match the PK of the user tables, whose DESIGNACAO is the
    // name to show. The update has no condition, so each list row gets the same names whatever its
    // article, and USER2T is left alone to cover a field without a name.
    exec(QStringLiteral("INSERT INTO TAB_USER1 (ID, PK, DESIGNACAO) VALUES (1, 'U1', 'Cerâmica');\n"
                        "INSERT INTO TAB_USER3 (ID, PK, DESIGNACAO) VALUES (1, 'Z', 'Inverno');\n"
                        "UPDATE ARTIGOS SET USER1T = 'U1', USER3T = 'Z';\n"));
    const char* const listas[] = {
        "EnsureHostedAnaliseStkArmzForm",          "EnsureHostedAnaliseStkArmzTotaisForm",
        "EnsureHostedAnaliseStkRuturaForm",        "EnsureHostedAnaliseStkGrelhasArmzForm",
        "EnsureHostedAnaliseStkGrelhasArmzTotaisForm", "EnsureHostedAnaliseStkNumSeriesArmzForm",
        "EnsureHostedAnaliseStkLotesArmzForm",     "EnsureHostedAnaliseStkLotesArmzTotaisForm"};
    for (const char* chave : listas) {
        SCOPED_TRACE(chave);
        // The list is looked up by key in the registry of members, so its columns and data can be
        // checked without opening a window.
        const TAnaliseMembro* m = TAnaliseMembros::instance().find(QLatin1String(chave));
        ASSERT_TRUE(m);
        // Collects "field=caption" pairs in the order of the definition, so the comparison below
        // also proves that each name column directly follows its code. An empty caption leaves
        // nothing after the sign, as in "USER1T=".
        QStringList colunas;
        for (const TAnaliseColuna& c : m->colunas)
            if (c.banda == QStringLiteral("CAMPOS DO UTILIZADOR") && c.campo.contains(QLatin1Char('T')) &&
                c.campo != QStringLiteral("USER_CLASSE"))
                colunas << c.campo + QLatin1Char('=') + c.legenda;
        EXPECT_EQ(colunas, QStringList({"USER1T=", "NOME_USER1T=NOME do USER1T", "USER2T=",
                                        "NOME_USER2T=NOME do USER2T", "USER3T=", "NOME_USER3T=NOME do USER3T"}));
        std::unique_ptr<FibDataSet> lista = AbrirListaDoRelatorio(*dm, *m);
        // An empty list would pass the loop below without checking anything, so it is refused
        // first.
        ASSERT_FALSE(lista->isEmpty());
        for (lista->first(); !lista->eof(); lista->next()) {
            EXPECT_EQ(lista->value(QStringLiteral("NOME_USER1T")).toString(), QString::fromUtf8("Cerâmica"));
            // A field without a value must leave the name null and still keep the row in the list.
            EXPECT_TRUE(lista->value(QStringLiteral("NOME_USER2T")).isNull());
            EXPECT_EQ(lista->value(QStringLiteral("NOME_USER3T")).toString(), QStringLiteral("Inverno"));
        }
    }
    // In the window, beside its code.
    auto* w = abrir("AnaliseStkArmz", 70410);
    ASSERT_TRUE(w) << shown();
    // The definition alone doesn't prove what the grid shows, so one of the eight lists is also
    // opened through its command.
    EXPECT_TRUE(w->MyGrid->isColumnVisible(QStringLiteral("NOME_USER1T")));
    EXPECT_EQ(w->MyGrid->columnCaption(QStringLiteral("NOME_USER1T")), QStringLiteral("NOME do USER1T"));
}

} // namespace
