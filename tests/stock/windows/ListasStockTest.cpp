// The fast lists and pickers of orders, stock documents, productions and inventories
// offscreen: opened from their commands under their rights, newest first, with their own
// columns and formats; what each picker offers, its entity's condition bound; a row opens in
// the editor of its own category.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocPendentes.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"
#include "platform/ui/DBGrid.h"
#include "stock/windows/ListasStock.h"
#include "stock/windows/StockWindows.h"

#include <QTableView>

using namespace kv;

namespace {

// Read once when the program loads and written as ANO in the documents below. Only ANO is fixed
// this way: DATA counts back from the current day, so early in January some rows carry a date of
// the year before.
const int kAnoListas = QDate::currentDate().year();

// Orders in every state and situation, stock documents of both categories, productions
// of two clients (one key with a quote) and an inventory.
QString Dados() {
    // The numeric TIPO_DOC is the category that the editors and pickers go by: 4 orders, 6 and 7
    // stock documents, 9 productions, 11 inventories. DESTINO 1 marks the suppliers' side, so ECX
    // and EFX share category 4 and differ by side. Customers 11 and 14 have a text key unlike
    // their ID, which shows whether a query binds ID or PK.
    QString s = QStringLiteral(
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('ECX', 'Encomenda', 4, 0);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('EFX', 'Enc. fornecedor', "
        "4, 1);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('TAX', 'Transferência', 6, "
        "0);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('SOX', 'Saída p/ obra', 7, "
        "0);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('OPX', 'Produção', 9, 0);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('INX', 'Inventário', 11, "
        "0);\n"
        "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Cliente');\n"
        "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (12, '12', 'Cliente doze');\n"
        "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (14, 'O''R', 'Cliente com plica');\n"
        "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (13, 'F13', 'Fornecedor');\n");
    // Orders: number, state, situation, side, entity; the dates step back by number.
    const struct {
        // `qtd` must stay above zero, as the percentages are divided by it. Order 3 has 6 of 10
        // satisfied, which gives QTD_PENDENTE 4, PER_SATISFEITA 60 and PER_PENDENTE 40. The last
        // row repeats number 1 because it belongs to another type, EFX.
        int id, numero, estado, situacao, destino, entidade;
        double qtd, satisfeita;
    } encs[] = {{1, 1, 0, 0, 0, 11, 10, 0},  {2, 2, 1, 0, 0, 11, 10, 0}, {3, 3, 1, 1, 0, 11, 10, 6},
                {4, 4, 1, 2, 0, 11, 10, 10}, {5, 5, 2, 0, 0, 11, 10, 0}, {6, 6, 1, 0, 0, 12, 5, 0},
                {7, 1, 1, 0, 1, 13, 4, 0}};
    // `%4` stands twice in the statement, as NUMERO and as the days taken off the current date.
    // Number 1 is therefore the most recent order, and newest first reads as ascending numbers.
    // The `arg` calls fill the markers from the lowest number up, so a new column has to be added
    // at the same place in both.
    for (const auto& e : encs)
        s += QStringLiteral(
                 "INSERT INTO ENCOMENDAS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, SITUACAO, "
                 "DESTINO, ENTIDADE_ID, QTD_TOTAL, QTD_SATISFEITA, QTD_PENDENTE, PER_SATISFEITA, "
                 "PER_PENDENTE, TOTAL) VALUES (%1, '%2', 'A', %3, %4, DATEADD(-%4 DAY TO CURRENT_DATE), "
                 "%5, %6, %7, %8, %9, %10, %11, %12, %13, 100);\n")
                 .arg(e.id)
                 .arg(e.destino ? QStringLiteral("EFX") : QStringLiteral("ECX"))
                 .arg(kAnoListas)
                 .arg(e.numero)
                 .arg(e.estado)
                 .arg(e.situacao)
                 .arg(e.destino)
                 .arg(e.entidade)
                 .arg(e.qtd)
                 .arg(e.satisfeita)
                 .arg(e.qtd - e.satisfeita)
                 .arg(e.satisfeita / e.qtd * 100)
                 .arg(100 - e.satisfeita / e.qtd * 100);
    // Here the date steps back by ID, since TAX and SOX both have a number 1. Newest first gives
    // TAX 1, SOX 1, SOX 2, and only SOX 2 is open.
    for (const auto& [id, tipo, numero, estado] :
         {std::tuple{1, "TAX", 1, 1}, std::tuple{2, "SOX", 1, 1}, std::tuple{3, "SOX", 2, 0}})
        s += QStringLiteral(
                 "INSERT INTO DOC_STOCKS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, "
                 "TOTAL) VALUES (%1, '%2', 'A', %3, %4, DATEADD(-%1 DAY TO CURRENT_DATE), %5, 0, 10);\n")
                 .arg(id)
                 .arg(QLatin1String(tipo))
                 .arg(kAnoListas)
                 .arg(numero)
                 .arg(estado);
    // CLIENTE_PK holds the customer's text key, not the ID. The key goes into the SQL text as a
    // literal, so its quote is doubled here, while the picker test passes the same key with a
    // single one. Production 3 is the open one.
    for (const auto& [id, numero, estado, cliente] : {std::tuple{1, 1, 1, "12"}, std::tuple{2, 2, 1, "C11"},
                                                      std::tuple{3, 3, 0, "12"}, std::tuple{4, 4, 1, "O''R"}})
        s += QStringLiteral(
                 "INSERT INTO PRODUCOES (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, CLIENTE_PK) "
                 "VALUES (%1, 'OPX', 'A', %2, %3, DATEADD(-%1 DAY TO CURRENT_DATE), %4, '%5');\n")
                 .arg(id)
                 .arg(kAnoListas)
                 .arg(numero)
                 .arg(estado)
                 .arg(QLatin1String(cliente));
    // State 0 leaves the inventory open, which the printing test relies on to see it refused.
    s +=
        QStringLiteral("INSERT INTO DOC_INVENTARIO (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, BARCODE) "
                       "VALUES (1, 'INX', 'A', %1, 1, CURRENT_DATE, 0, '2000000000017');\n")
            .arg(kAnoListas);
    return s;
}

// Each test gets its own company filled by Dados() and its own main window, and reaches the lists
// through the commands, not by building the forms.
struct ListasStockTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // A static local is initialised once per process, so the windows and commands are
        // registered for the first test only. The comma expression ends in `true` just to give the
        // variable a value.
        static const bool registered = (RegisterInvoicing(), RegisterStock(), true);
        Q_UNUSED(registered);
        // A failed assertion inside openCompany returns only from that function. The macro stops
        // SetUp as well, before the lines below use `dm`.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(Dados()));
        logIn(kUserId, QStringLiteral("RUI"), false);
        // Messages gathered while opening the company and logging in are dropped, so a test sees
        // only those it causes.
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
    }
    void TearDown() override {
        // Waits armed with onModal go first, so that one whose dialog did not appear cannot act on
        // a window of a later test. The main window follows, before the base class takes down the
        // data module it was built on.
        kvtest::cancelModalWaits();
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // False means either an unknown key or a command that refused to run. A test of a refusal
    // therefore checks the message as well.
    bool correr(const char* comando) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        return c && main->RunCommand(*c);
    }
    // Grants the right itself before running the command, so a refusal has to be tested before
    // calling this. The window is then found through the command's own `opener`, and the cast
    // gives null if that window is no fast list.
    TFastListDocsBaseForm* lista(const char* comando, int direito) {
        grant(kUserId, direito, QStringLiteral("ACEDE = 1"));
        EXPECT_TRUE(correr(comando));
        return qobject_cast<TFastListDocsBaseForm*>(EnsureRegisteredWindow(QString::fromLatin1(
            CommandRegistry::instance().commandByKey(QString::fromLatin1(comando))->opener)));
    }
    // "TIPO_DOC NUMERO" of every row, in the list's order.
    static QStringList linhas(TFastListDocsBaseForm& f) {
        QStringList r;
        // All rows are fetched first, so that recordCount covers the whole result and not just
        // what the grid has asked for so far.
        f.ibtDocList->fetchAll();
        const int t = f.ibtDocList->fieldIndex(QStringLiteral("TIPO_DOC"));
        const int n = f.ibtDocList->fieldIndex(QStringLiteral("NUMERO"));
        for (int i = 0; i < f.ibtDocList->recordCount(); ++i)
            r << f.ibtDocList->rowValue(i, t).toString() + QLatin1Char(' ') +
                     f.ibtDocList->rowValue(i, n).toString();
        return r;
    }
    // What a picker offers for the editor's entity, works and series.
    QStringList oferecidos(TFastListDocsBaseForm* s, const QVariant& entidade = {},
                           const QString& serie = {}) {
        // The handler is armed before SelectDocs because that call runs the dialog and returns
        // only when it has closed. The handler copies the rows and rejects, so nothing is
        // selected. Capturing `vistos` by reference holds because SelectDocs is still running at
        // that moment.
        QStringList vistos;
        kvtest::onModal<TFastListDocsBaseForm>([&](TFastListDocsBaseForm* w) {
            vistos = linhas(*w);
            w->reject();
        });
        s->SelectDocs(entidade, {}, serie, true, true);
        return vistos;
    }
};

TEST_F(ListasStockTest, EachCommandOpensItsListNewestFirstWithItsColumns) {
    // The two stock lists stand under the same right and show the same rows of both categories.
    // They differ in caption and columns, which are compared after the loop.
    const struct {
        const char* comando;
        int direito;
        const char* caption;
        QStringList linhas;
    } casos[] = {
        {"FastListEncsCli",
         70702,
         "LISTAGEM RÁPIDA DE ENCOMENDAS DE CLIENTES",
         {"ECX 1", "ECX 2", "ECX 3", "ECX 4", "ECX 5", "ECX 6"}},
        {"FastListEncsFor", 70752, "LISTAGEM RÁPIDA DE ENCOMENDAS A FORNECEDORES", {"EFX 1"}},
        {"FastListDocStocksArmz",
         70430,
         "LISTAGEM RÁPIDA DE ENTRADAS E SAÍDAS DE ARMAZÉM",
         {"TAX 1", "SOX 1", "SOX 2"}},
        {"FastListDocStocksObra",
         70430,
         "LISTAGEM RÁPIDA DE ENTRADAS E SAÍDAS DE OBRAS",
         {"TAX 1", "SOX 1", "SOX 2"}},
        {"FastListProducoes",
         70450,
         "LISTAGEM RÁPIDA DE ORDENS DE PRODUÇÃO",
         {"OPX 1", "OPX 2", "OPX 3", "OPX 4"}},
        {"FastListDocInventarios", 70440, "LISTAGEM RÁPIDA DE DOCUMENTOS DE INVENTÁRIO", {"INX 1"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.comando);
        texts.clear();
        // The right is taken away in each pass, not once before the loop. FastListDocStocksObra
        // shares 70430 with the case before it, where lista() has already set ACEDE to 1.
        grant(kUserId, c.direito, QStringLiteral("ACEDE = 0"));
        EXPECT_FALSE(correr(c.comando));
        EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
        TFastListDocsBaseForm* f = lista(c.comando, c.direito);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(linhas(*f), c.linhas);
        // The window bears the name of its opener, and that name is the key under which lista()
        // looks it up in the registry.
        EXPECT_EQ(f->objectName(),
                  CommandRegistry::instance().commandByKey(QString::fromLatin1(c.comando))->opener);
    }
    // The columns each kind shows, hides or keeps out of the chooser.
    auto* encs = lista("FastListEncsCli", 70702);
    EXPECT_EQ(encs->DocListGrid->columnCaption(QStringLiteral("PER_SATISFEITA")),
              QStringLiteral("% SATISFEITA"));
    EXPECT_EQ(encs->DocListGrid->columnCaption(QStringLiteral("SITUACAO")), QString::fromUtf8("SITUAÇÃO"));
    auto* armz = lista("FastListDocStocksArmz", 70430);
    auto* obra = lista("FastListDocStocksObra", 70430);
    // The works columns separate the two stock lists: the warehouse list does not even offer them
    // in the chooser, the works list shows them from the start.
    for (const char* f : {"OBRA_ID", "NOME_OBRA"}) {
        EXPECT_FALSE(armz->DocListGrid->isColumnCustomizable(QString::fromLatin1(f))) << f;
        EXPECT_TRUE(obra->DocListGrid->isColumnVisible(QString::fromLatin1(f))) << f;
    }
    for (const char* f : {"T_IVA", "NIF"})
        EXPECT_FALSE(armz->DocListGrid->isColumnCustomizable(QString::fromLatin1(f)));
    EXPECT_EQ(armz->DocListGrid->columnCaption(QStringLiteral("EXPEDIDO")), QStringLiteral("EXPEDIDO?"));
    auto* prod = lista("FastListProducoes", 70450);
    EXPECT_EQ(prod->DocListGrid->columnCaption(QStringLiteral("NOME_ENTIDADE")),
              QStringLiteral("NOME DO CLIENTE"));
    // A production points to its customer by text key, so the list keeps the numeric entity column
    // out of the chooser and shows the name.
    EXPECT_FALSE(prod->DocListGrid->isColumnCustomizable(QStringLiteral("ENTIDADE_ID")));
    EXPECT_EQ(prod->DocListGrid->columnCaption(QStringLiteral("TECNICO_PK")), QString::fromUtf8("TÉCNICO"));
    auto* inv = lista("FastListDocInventarios", 70440);
    EXPECT_TRUE(inv->DocListGrid->isColumnVisible(QStringLiteral("BARCODE")));
    EXPECT_FALSE(inv->DocListGrid->isColumnCustomizable(QStringLiteral("NOME_ENTIDADE")));
}

TEST_F(ListasStockTest, PickersOfferWhatTheirKindAllowsWithTheEditorsConditionBound) {
    // Orders: closed, not fully satisfied; the entity narrows.
    EXPECT_EQ(oferecidos(GetSelectDocsForm(4, false)), (QStringList{"ECX 2", "ECX 3", "ECX 6"}));
    // Of the six customer orders, 1 is open, 4 is fully satisfied and 5 is in state 2, which
    // leaves 2, 3 and 6. Entity 11 then drops 6, an order of customer 12.
    EXPECT_EQ(oferecidos(GetSelectDocsForm(4, false), 11), (QStringList{"ECX 2", "ECX 3"}));
    // All the orders are of series A, so asking for series B must leave nothing, even for an
    // entity that has orders.
    EXPECT_EQ(oferecidos(GetSelectDocsForm(4, false), 11, QStringLiteral("B")), QStringList());
    EXPECT_EQ(oferecidos(GetSelectDocsForm(4, true)), QStringList{"EFX 1"});
    // Stock documents and productions: closed ones.
    EXPECT_EQ(oferecidos(GetSelectDocsForm(7, false)), (QStringList{"TAX 1", "SOX 1"}));
    // Production 3 is open and is left out.
    EXPECT_EQ(oferecidos(GetSelectDocsForm(9, false)), (QStringList{"OPX 1", "OPX 2", "OPX 4"}));
    // A production's client is its text key, bound; a quote in it is no trouble.
    EXPECT_EQ(oferecidos(GetSelectDocsForm(9, false), QStringLiteral("12")), QStringList{"OPX 1"});
    // The key is passed with a single quote. Pasted into the SQL text it would end the literal
    // early; as a bound value it finds production 4.
    EXPECT_EQ(oferecidos(GetSelectDocsForm(9, false), QStringLiteral("O'R")), QStringList{"OPX 4"});
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    // The pickers by category and side; none for inventories.
    EXPECT_TRUE(qobject_cast<TSelectEncsForForm*>(GetSelectDocsForm(4, true)));
    // Categories 7 and 6 share the table DOC_STOCKS, yet each has a picker class of its own.
    EXPECT_TRUE(qobject_cast<TSelectDocStocksObraForm*>(GetSelectDocsForm(7, false)));
    EXPECT_TRUE(qobject_cast<TSelectDocStocksArmzForm*>(GetSelectDocsForm(6, false)));
    EXPECT_FALSE(GetSelectDocsForm(11, false));
    EXPECT_EQ(GetSelectDocsForm(4, false)->windowTitle(),
              QString::fromUtf8("Selecção de Encomendas de Clientes"));
    // A double-click accepts the focused row.
    TFastListDocsBaseForm* s = GetSelectDocsForm(4, false);
    // The handler neither accepts nor rejects: the double-click itself has to close the dialog, or
    // SelectDocs would not return. The current index is set before the signal, since the focused
    // row is the one taken. Row 1 of ECX 2, ECX 3, ECX 6 is number 3.
    kvtest::onModal<TFastListDocsBaseForm>([](TFastListDocsBaseForm* w) {
        w->ibtDocList->fetchAll();
        QTableView* v = w->DocListGrid->view();
        v->setCurrentIndex(v->model()->index(1, 0));
        emit v->doubleClicked(v->currentIndex());
    });
    ASSERT_TRUE(s->SelectDocs({}, {}, QString(), false, true));
    ASSERT_EQ(s->fSelectedDocs.size(), 1);
    EXPECT_EQ(s->fSelectedDocs[0].Numero, 3);
}

TEST_F(ListasStockTest, OrderQuantitiesFollowTheCompanysDecimals) {
    const struct {
        int casas;
        const char* qtd;
    } casos[] = {{3, "10,000"}, {0, "10"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.casas);
        // The setting is changed before the form is built, and each pass builds a new form, so the
        // quantity format comes from the value under test.
        dm->cfgA_DECIMAIS_QTD = c.casas;
        TSelectEncsCliForm f(*dm);
        f.Refrescar();
        // Order 3 has 10 ordered and 6 satisfied. The quantity reads 10,000 or 10 with the
        // setting, while the percentage keeps two decimals in both passes.
        ASSERT_TRUE(f.ibtDocList->locate(QStringLiteral("NUMERO"), 3));
        EXPECT_EQ(f.ibtDocList->fieldByName(QStringLiteral("QTD_TOTAL")).displayText(),
                  QString::fromLatin1(c.qtd));
        EXPECT_EQ(f.ibtDocList->fieldByName(QStringLiteral("PER_SATISFEITA")).displayText(),
                  QStringLiteral("60,00 %"));
    }
}

TEST_F(ListasStockTest, ARowOpensInTheEditorOfItsOwnCategory) {
    QStringList abertos;
    for (int categoria : {6, 7})
        for (int destino : {0, 1})
            TDocEditorRegistry::instance().Register(
                categoria, destino, [&abertos, categoria](const TDocKey& k) {
                    abertos << QStringLiteral("%1 %2 %3").arg(categoria).arg(k.TipoDoc).arg(k.Numero);
                });
    auto* armz = lista("FastListDocStocksArmz", 70430);
    ASSERT_TRUE(armz);
    armz->ibtDocList->fetchAll();
    QTableView* v = armz->DocListGrid->view();
    // Row 0 is TAX 1 and row 1 is SOX 1. The second must reach the category 7 editor although it
    // is opened from the warehouse list.
    for (int linha : {0, 1}) {
        v->setCurrentIndex(v->model()->index(linha, 0));
        emit v->doubleClicked(v->currentIndex());
    }
    EXPECT_EQ(abertos, (QStringList{"6 TAX 1", "7 SOX 1"}));
    // The registered functions hold a reference to the local `abertos`, so they are taken out of
    // the registry before the test returns.
    for (int categoria : {6, 7})
        for (int destino : {0, 1}) TDocEditorRegistry::instance().Unregister(categoria, destino);
    // A new document opens the transfer editor, which asks for its own right.
    texts.clear();
    armz->NewDocBtn->trigger();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
}

TEST_F(ListasStockTest, AClosedDocumentPrintsFromItsListAndAnOpenOneIsRefused) {
    QStringList impressos;
    // Install hands back the handlers in place until now, which are put back at the end. Only the
    // print handler is given; it answers true, as if the document had been printed.
    const DocPrintService::Handlers antes = DocPrintService::Install(
        {[&impressos](const TDocKey& k, const QString&, int, int tipo, bool) {
             impressos << QStringLiteral("%1 %2 %3").arg(tipo).arg(k.TipoDoc).arg(k.Numero);
             return true;
         },
         {},
         {},
         {},
         {}});
    // The row's state is read from its own kind's table.
    const struct {
        const char* comando;
        // `linha` counts rows in the list's order, so row 1 of the orders is ECX 2, closed, and
        // row 0 is ECX 1, open. The number opening `impresso` is the print kind the list passes
        // on: 14 for orders, 15 for stock documents, 17 for productions.
        int direito, linha;
        const char* impresso; // empty: refused as open
    } casos[] = {
        {"FastListEncsCli", 70702, 1, "14 ECX 2"},       {"FastListEncsCli", 70702, 0, ""},
        {"FastListDocStocksArmz", 70430, 1, "15 SOX 1"}, {"FastListDocStocksArmz", 70430, 2, ""},
        {"FastListProducoes", 70450, 0, "17 OPX 1"},     {"FastListProducoes", 70450, 2, ""},
        {"FastListDocInventarios", 70440, 0, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.comando)).arg(c.linha).toStdString());
        TFastListDocsBaseForm* f = lista(c.comando, c.direito);
        ASSERT_TRUE(f);
        f->ibtDocList->fetchAll();
        QTableView* v = f->DocListGrid->view();
        v->setCurrentIndex(v->model()->index(c.linha, 0));
        // Both records are emptied for each case, as one case expects a print and no message and
        // another a message and no print.
        impressos.clear();
        texts.clear();
        f->PrintDocBtn->trigger();
        if (*c.impresso) {
            EXPECT_EQ(impressos, QStringList{QString::fromLatin1(c.impresso)});
            EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
        } else {
            EXPECT_TRUE(impressos.isEmpty());
            EXPECT_EQ(texts,
                      QStringList{QString::fromUtf8("Este documento esta ABERTO e não pode ser impresso!")});
        }
    }
    // The handler installed above refers to the local `impressos`, so it must not outlive the
    // test.
    DocPrintService::Install(antes);
}

TEST_F(ListasStockTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // GTEST_SKIP returns from the test, so nothing below runs unless a folder was named.
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    main->resize(1366, 768);
    main->show();
    ASSERT_TRUE(lista("FastListEncsCli", 70702));
    // Pending layout and paint events are handled before the window is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/lista-encomendas.png")));
    kvtest::onModal<TFastListDocsBaseForm>([&](TFastListDocsBaseForm* w) {
        w->resize(1000, 420);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QStringLiteral("/seleccao-encomendas.png")));
        w->reject();
    });
    GetSelectDocsForm(4, false)->SelectDocs({}, {}, QString(), true, true);
}

} // namespace
