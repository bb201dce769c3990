// The entity listings as windows: each opens from its command with its right, title,
// category and row action; the in-line lists keep their own filter; the articles list
// follows the company's settings and generates bar codes over the whole filtered list;
// the insurance rows' colours and the customer cards' points.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "analyses/listings/engine/ListagensEntidades.h"
#include "analyses/listings/windows/ListagensForms.h"
#include "analyses/windows/AnalysesWindows.h"
#include "core/common/engine/SavedFilters.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridViewLayout.h"

#include <QAction>
#include <QBuffer>
#include <QMenu>
#include <gtest/gtest.h>

using namespace kv;

namespace {

const char* kDados = R"(
INSERT INTO CLIENTES (ID, PK, NOME, LOCALIDADE) VALUES (7, '7', 'Obras Lda', 'Porto');
INSERT INTO CLIENTES (ID, PK, NOME, LOCALIDADE) VALUES (8, '8', 'Betões SA', 'Braga');
INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (5, '5', 'Cimentos SA');
INSERT INTO VENDEDORES (ID, PK, NOME) VALUES (3, '3', 'Rui Vendas');
INSERT INTO ARTIGOS (ID, CODIGO, NOME, USER2T) VALUES (1, 'A1', 'Cimento', NULL);
INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (2, 'A2', 'Areia');
INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (3, 'A3', 'Tijolo');
INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_COMPRA, PRECO_VENDA1) VALUES ('A1', 10, 12);
INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_COMPRA, PRECO_VENDA1) VALUES ('A2', 4.5, 6);
INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_COMPRA) VALUES ('A3', NULL);
INSERT INTO SEGUROS (ID, APOLICE, OBJECTO, DATA_VENCIMENTO, ALARME, ALARME_DATA) VALUES (1, 'P-VENCIDA', 'Grua', '2020-01-01', 0, NULL);
INSERT INTO SEGUROS (ID, APOLICE, OBJECTO, DATA_VENCIMENTO, ALARME, ALARME_DATA) VALUES (2, 'P-ALERTA', 'Carrinha', '2099-01-01', 1, '2020-01-01 10:00:00');
INSERT INTO SEGUROS (ID, APOLICE, OBJECTO, DATA_VENCIMENTO, ALARME, ALARME_DATA) VALUES (3, 'P-AMBAS', 'Obra', '2020-01-01', 1, '2020-01-01 10:00:00');
INSERT INTO SEGUROS (ID, APOLICE, OBJECTO, DATA_VENCIMENTO, ALARME, ALARME_DATA) VALUES (4, 'P-EM-DIA', 'Escritório', '2099-01-01', 1, '2099-01-01 10:00:00');
INSERT INTO CLIENTES_CARTOES (ID, CLIENTE_ID, CLIENTE_PK, NUMERO_CARTAO, PONTOS_INICIAIS) VALUES (1, 7, '7', 'K1', 100);
INSERT INTO DOCUMENTOS_PONTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, CLIENTE_PK, NUMERO_CARTAO, PONTOS_REGISTADOS, PONTOS_DEDUZIDOS, APLICADO) VALUES (1, 'FT', 'A', 2026, 1, '7', 'K1', 40, 0, 1);
INSERT INTO DOCUMENTOS_PONTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, CLIENTE_PK, NUMERO_CARTAO, PONTOS_REGISTADOS, PONTOS_DEDUZIDOS, APLICADO) VALUES (2, 'FT', 'A', 2026, 2, '7', 'K1', 0, 15, 1);
INSERT INTO DOCUMENTOS_PONTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, CLIENTE_PK, NUMERO_CARTAO, PONTOS_REGISTADOS, PONTOS_DEDUZIDOS, APLICADO) VALUES (3, 'FT', 'A', 2026, 3, '7', 'K1', 1000, 0, 0);
)";

// Opens a seeded company with a real main window, but swaps the record windows for recorders, so a
// test can check which record a row action asked for without that window existing.
struct ListagensTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;
    QStringList abertos; // "KIND key" of the record windows asked for

    void SetUp() override {
        // A function-local static runs its initialiser once per process, so the analyses are
        // registered for the first test and not again for the later ones.
        static const bool registered = (RegisterAnalyses(), true);
        Q_UNUSED(registered);
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kDados), 70401, kAllRights));
        for (const char* kind : {"CLIENTES", "FORNECEDORES", "ARTIGOS", "VENDEDORES"}) {
            const QString k = QString::fromLatin1(kind);
            // The second callback stands in for opening the record: it appends for instance
            // "CLIENTES 8" to abertos and reports success. It captures this, so it must not
            // outlive the fixture; TearDown unregisters the same four kinds.
            RegisterRecordWindow(
                k, [](TMyDM&, QWidget*) -> QWidget* { return new QWidget; },
                [this, k](QWidget*, const QVariant& key, bool) {
                    abertos << k + QLatin1Char(' ') + key.toString();
                    return true;
                });
        }
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        main->resize(1366, 768);
        main->show();
    }
    // The order matters: pending modal waits are cancelled first, then the callbacks that point at
    // this fixture go, then the main window, which was built on *dm, and only then the base
    // fixture's own teardown.
    void TearDown() override {
        kvtest::cancelModalWaits();
        for (const char* kind : {"CLIENTES", "FORNECEDORES", "ARTIGOS", "VENDEDORES"})
            UnregisterRecordWindow(QString::fromLatin1(kind));
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // Gives false both for an unknown key and for a command that refused to run, so a false result
    // alone does not tell a mistyped name from a missing right.
    bool correr(const char* comando) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QString::fromLatin1(comando));
        return c && main->RunCommand(*c);
    }
    // Null when nothing is registered under the key or when the window there is of another class,
    // since qobject_cast passes null through. Callers check before use where that may happen.
    template <class W = TAnaliseBaseForm> W* janela(const QString& chave) {
        return qobject_cast<W*>(RegisteredWindow(chave));
    }
    TListagemArtigosForm* artigos() {
        if (!correr("ListagemArtigos")) return nullptr;
        return janela<TListagemArtigosForm>(listagens::kArtigos);
    }
    // Reads the counter from the database rather than from a window, so it shows what was really
    // stored. A NULL would read as 0, which is why the tests start from 1.
    int contador() {
        return workValue(QStringLiteral("SELECT BARCODE_CONTADOR FROM TAB_GERAL WHERE FILIAL = ''")).toInt();
    }
};

TEST_F(ListagensTest, EachListingOpensFromItsCommandWithItsRightTitleCategoryAndRowAction) {
    // One row per command. The right that opens a listing and its category are separate columns
    // because they can differ: the cards open with 70105 but carry category 70103. The sellers'
    // list shares 70101 with the customers' lists for both.
    const struct {
        const char* comando;
        int direito;
        const char* chave;
        const char* titulo;
        // Compared with the window's MyCategoria, the number the saved views are stored under.
        int categoria;
        bool modal;
        const char* coluna; // the row located before the action
        const char* valor;
        const char* aberto; // "" no row action
    } casos[] = {
        {"ListagemClientes", 70101, "EnsureHostedListagemClientesForm", "LISTAGEM DE CLIENTES", 70101, false,
         "PK", "8", "CLIENTES 8"},
        {"ListaClientes", 70101, "EnsureEmbeddedListagemClientesForm", "LISTAGEM DE CLIENTES", 70101, false,
         "PK", "7", "CLIENTES 7"},
        {"ListagemFornecedores", 70151, "EnsureHostedListagemFornecedoresForm", "LISTAGEM DE FORNECEDORES",
         70151, false, "PK", "5", "FORNECEDORES 5"},
        {"ListaFornecedores", 70151, "EnsureEmbeddedListagemFornecedoresForm", "LISTAGEM DE FORNECEDORES",
         70151, false, "PK", "5", "FORNECEDORES 5"},
        {"ListagemArtigos", 70401, "EnsureHostedListagemArtigosForm", "LISTAGEM DE ARTIGOS", 70401, false,
         "CODIGO", "A2", "ARTIGOS A2"},
        {"ListaArtigos", 70401, "EnsureEmbeddedListagemArtigosForm", "LISTAGEM DE ARTIGOS", 70401, false,
         "CODIGO", "A3", "ARTIGOS A3"},
        {"ListagemVendedores", 70101, "EnsureHostedListagemVendedoresForm", "LISTAGEM DE VENDEDORES", 70101,
         false, "ID", "3", "VENDEDORES 3"},
        {"AnaliseCliCartoes", 70105, "EnsureHostedAnaliseCliCartoesForm", "LISTAGEM DE CARTÕES DE CLIENTES",
         70103, false, "NUMERO_CARTAO", "K1", ""},
        {"ListagemSeguros", 71151, "EnsureListagemSegurosForm", "LISTAGEM DE SEGUROS", 71151, true, "ID", "1",
         ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.comando);
        const QString chave = QString::fromLatin1(c.chave);
        // Without the command's right: refused, nothing opened.
        grant(kUserId, c.direito, QStringLiteral("ACEDE = 0"));
        texts.clear();
        // The right was withdrawn just above, so the command must fail here. The grant that
        // follows gives it back, and the same command is then expected to work.
        EXPECT_FALSE(correr(c.comando));
        grant(kUserId, c.direito, QStringLiteral("ACEDE = 1"));
        QString titulo;
        int categoria = 0;
        bool accaoVisivel = false;
        // Used for both kinds of window. A failed ASSERT inside a lambda leaves only the lambda,
        // so the title, category and action state are copied out first and the comparisons after
        // the call still have them.
        const auto verificar = [&](TAnaliseBaseForm* w) {
            titulo = w->windowTitle();
            categoria = w->MyCategoria;
            accaoVisivel = w->AbrirEntidadeAct->isVisible() || w->AbrirArtigoAct->isVisible();
            ASSERT_TRUE(w->MyDataSet->active());
            ASSERT_TRUE(w->MyDataSet->locate(QString::fromLatin1(c.coluna), QString::fromUtf8(c.valor)));
            // Emptied right before the trigger, so the list holds only what this row's action
            // opened and nothing from the previous case.
            abertos.clear();
            if (w->AbrirArtigoAct->isVisible())
                w->AbrirArtigoAct->trigger();
            else if (w->AbrirEntidadeAct->isVisible())
                w->AbrirEntidadeAct->trigger();
        };
        if (c.modal) {
            // The handler has to be in place before the command runs, because a modal window keeps
            // the call from returning until it is closed.
            kvtest::onModal<TListagemSegurosForm>([&](TListagemSegurosForm* w) {
                verificar(w);
                // Ends the modal window so that the command below can return.
                w->reject();
            });
            // The result is not tested, as the window was rejected. If the handler never ran,
            // titulo would still be empty and the title comparison below would fail.
            correr(c.comando);
        } else {
            ASSERT_TRUE(correr(c.comando)) << shown();
            TAnaliseBaseForm* w = janela(chave);
            ASSERT_TRUE(w);
            verificar(w);
        }
        EXPECT_EQ(titulo, QString::fromUtf8(c.titulo));
        EXPECT_EQ(categoria, c.categoria);
        // Looks at the first character: an empty aberto means that neither open action may be
        // visible, as for the cards and the insurance.
        EXPECT_EQ(accaoVisivel, *c.aberto != 0);
        // Compares the whole list, so an action that opened its record twice would fail as well as
        // one that opened the wrong record.
        EXPECT_EQ(abertos, *c.aberto ? QStringList{QString::fromLatin1(c.aberto)} : QStringList());
    }
}

TEST_F(ListagensTest, AViewSavedInTheCustomersListIsOfferedInTheSellersList) {
    grant(kUserId, 70101, QStringLiteral("ACEDE = 1"));
    ASSERT_TRUE(correr("ListagemClientes")) << shown();
    TAnaliseBaseForm* clientes = janela(listagens::kClientes);
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    ASSERT_TRUE(ui::SaveBandedViewToStream(clientes->MyGrid, &b));
    // The store is keyed by category and user. The customers' window supplies 70101, which is also
    // the sellers' category, and that shared number is what makes the view appear in the other
    // list.
    TSavedStore vistas(dm->MainDatabase(), TSavedStore::Vistas, clientes->MyCategoria, dm->UserID);
    ASSERT_TRUE(vistas.save(QStringLiteral("COMERCIAL"), {}, false, b.data(), {}, 1));
    ASSERT_TRUE(correr("ListagemVendedores")) << shown();
    TAnaliseBaseForm* vendedores = janela(listagens::kVendedores);
    QStringList nomes;
    // Only the presence of the name is checked, so other entries in the menu do no harm.
    for (QAction* a : vendedores->VistasGuardadas->actions()) nomes << a->text();
    EXPECT_TRUE(nomes.contains(QStringLiteral("COMERCIAL"))) << nomes.join(',').toStdString();
}

TEST_F(ListagensTest, AFilterTypedInTheInLineListLeavesTheTabAsItWas) {
    grant(kUserId, 70101, QStringLiteral("ACEDE = 1"));
    ASSERT_TRUE(correr("ListagemClientes"));
    ASSERT_TRUE(correr("ListaClientes"));
    TAnaliseBaseForm* separador = janela(listagens::kClientes);
    TAnaliseBaseForm* embutida = janela(listagens::kClientesEmbutida);
    ASSERT_TRUE(separador && embutida);
    // The tab and the in-line list are registered under different keys and must be two windows,
    // otherwise the filter below would be tested against itself.
    ASSERT_NE(separador, embutida);
    embutida->MyGrid->setFilterText(QStringLiteral("LOCALIDADE"), QStringLiteral("Porto"));
    // Of the two seeded customers only number 7 is in Porto, so the in-line list drops to one row
    // while the tab keeps both.
    EXPECT_EQ(embutida->MyDataSet->recordCount(), 1);
    EXPECT_EQ(separador->MyDataSet->recordCount(), 2);
    EXPECT_TRUE(separador->MyGrid->filterDisplayText().isEmpty());
    // Asked for again, the in-line list shows what it had without reading it again.
    embutida->MyDataSet->last();
    ASSERT_TRUE(correr("ListaClientes"));
    EXPECT_EQ(embutida->MyDataSet->recordCount(), 1);
    EXPECT_FALSE(embutida->MyGrid->filterDisplayText().isEmpty());
}

TEST_F(ListagensTest, TheArticlesListFollowsTheCompanysStockAndCaptionSettings) {
    // Both the stock row and the settings are written before the list is opened, so the first
    // opening already has to show them.
    exec(QStringLiteral(
        "INSERT INTO STOCK_ARMAZENS (ID, ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
        "IS_LOTE, STOCK) VALUES (1, 'A1', 'A1', 1, 0, 0, 0, 12);"
        "UPDATE TAB_GERAL SET STK_LISTA_STOCK = 1, A_USER2T = 'Tipo de Obra' WHERE FILIAL = '';"));
    TListagemArtigosForm* w = artigos();
    ASSERT_TRUE(w) << shown();
    ASSERT_TRUE(w->MyDataSet->locate(QStringLiteral("CODIGO"), QStringLiteral("A1")));
    EXPECT_EQ(w->MyDataSet->value(QStringLiteral("STOCK")).toDouble(), 12.0);
    ui::TDBGrid& g = *w->MyGrid;
    EXPECT_EQ(g.columnCaption(QStringLiteral("USER2T")), QStringLiteral("Tipo de Obra"));
    // The company's text is carried into the related column too: "Tipo de Obra" for USER2T gives
    // "NOME de Tipo de Obra" here. USER1T was given no text and keeps its field name.
    EXPECT_EQ(g.columnCaption(QStringLiteral("NOME_USER2T")), QStringLiteral("NOME de Tipo de Obra"));
    EXPECT_EQ(g.columnCaption(QStringLiteral("USER1T")), QStringLiteral("USER1T"));
    EXPECT_EQ(g.columnCaption(QStringLiteral("PRECO_COMPRA")), QString::fromUtf8("PREÇO COMPRA"));
    EXPECT_EQ(g.columnCaption(QStringLiteral("CODIGO_BARRAS1")), QString::fromUtf8("CÓDIGO BARRAS 1"));
    // The purchase price's footer averages the rows with a price, as SQL does.
    const QVariant media = workValue(QStringLiteral("SELECT AVG(PRECO_COMPRA) FROM ARTIGOS_PRECOS"));
    // The average of 10 and 4.5 is 7.25. Article A3 has a NULL price and must not count as zero,
    // which would give about 4.83. Both sides go through the field's displayText, so they share
    // the same formatting.
    EXPECT_EQ(g.footerText(QStringLiteral("PRECO_COMPRA")),
              w->MyDataSet->fieldByName(QStringLiteral("PRECO_COMPRA")).displayText(media.toDouble()));
    // The sale prices 12 and 6 average 9; dividing by all three articles would give 6.
    EXPECT_EQ(g.footerText(QStringLiteral("PRECO_VENDA1")),
              w->MyDataSet->fieldByName(QStringLiteral("PRECO_VENDA1")).displayText(9.0));

    // The picture is taken only when this variable names a folder, so an ordinary run writes no
    // file.
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        w->MyDataSet->first();
        // Lets pending paint and layout events run, so the grab shows the list on its first row.
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/listagem-artigos.png")));
    }

    // Without the setting: the plain list, and the design captions again.
    exec(QStringLiteral("UPDATE TAB_GERAL SET STK_LISTA_STOCK = NULL, A_USER2T = '' WHERE FILIAL = '';"));
    // The same window is used again: it is closed, its data sets are closed, and Execute opens
    // them anew under the changed settings. The reference g is still used afterwards, so the
    // window must survive the close.
    w->close();
    w->CloseDataSets();
    ASSERT_TRUE(w->Execute());
    ASSERT_TRUE(w->MyDataSet->locate(QStringLiteral("CODIGO"), QStringLiteral("A1")));
    // The STOCK column is still in the data set, but without the setting it carries no value, not
    // even the 12 in the table.
    EXPECT_TRUE(w->MyDataSet->value(QStringLiteral("STOCK")).isNull());
    EXPECT_EQ(g.columnCaption(QStringLiteral("USER2T")), QStringLiteral("USER2T"));
    EXPECT_EQ(g.columnCaption(QStringLiteral("NOME_USER2T")), QStringLiteral("NOME_USER2T"));
}

TEST_F(ListagensTest, BarCodesNeedTheRightAndATypeAndCoverEveryFilteredRow) {
    QString sql = QStringLiteral("UPDATE TAB_GERAL SET BARCODE_TIPO = 0, BARCODE_PREFIXO = '560', "
                                 "BARCODE_CONTADOR = 1 WHERE FILIAL = '';");
    // Adds articles F100 to F259: the first 150 are named "Filtrado" and the last ten "Outro". The
    // first arg fills all three %1 places, so i = 0 gives ID 100, code F100 and name "Filtrado
    // 100".
    for (int i = 0; i < 160; ++i)
        sql += QStringLiteral("INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (%1, 'F%1', '%2 %1');")
                   .arg(100 + i)
                   .arg(i < 150 ? QStringLiteral("Filtrado") : QStringLiteral("Outro"));
    exec(sql);
    TListagemArtigosForm* w = artigos();
    ASSERT_TRUE(w) << shown();
    EXPECT_TRUE(w->Accoes->actions().contains(w->btnGerarCodigoBarras1));
    EXPECT_TRUE(w->MyGrid->view()->actions().contains(w->btnGerarCodigoBarras2));
    w->MyGrid->setFilterText(QStringLiteral("NOME"), QStringLiteral("Filtrado"));
    // Every number below rests on this count, so the test stops here if the filter lets through
    // anything else.
    ASSERT_EQ(w->MyDataSet->recordCount(), 150);

    // Without the right to change articles: refused, nothing written.
    grant(kUserId, 10400, QStringLiteral("ACEDE = 1"));
    texts.clear();
    w->btnGerarCodigoBarras1->trigger();
    // The whole list is compared, so the refusal must be the only message: no question may come
    // before the right is checked.
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Opção não autorizada!")});
    EXPECT_EQ(contador(), 1);
    grant(kUserId, 10400, QStringLiteral("ACEDE = 1, ALTERA = 1"));

    // Without a type: said, the counter where it was.
    exec(QStringLiteral("UPDATE TAB_GERAL SET BARCODE_TIPO = NULL WHERE FILIAL = '';"));
    texts.clear();
    w->btnGerarCodigoBarras1->trigger();
    EXPECT_EQ(texts,
              QStringList{QString::fromUtf8("Não está definido o tipo de código de barras dos artigos.")});
    EXPECT_EQ(contador(), 1);
    exec(QStringLiteral("UPDATE TAB_GERAL SET BARCODE_TIPO = 0 WHERE FILIAL = '';"));

    // Asked and declined: nothing.
    answer = kv::AnswerNo;
    texts.clear();
    w->btnGerarCodigoBarras1->trigger();
    // The question counts the filtered articles without a code: 150, leaving out the ten "Outro"
    // and the three seeded ones. The counter must still be 1 after the refusal, so no numbers may
    // be taken before the answer.
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Gerar códigos de barras para 150 artigos sem código?")});
    EXPECT_EQ(contador(), 1);

    // Every filtered row, not only the page the grid read; the list read again.
    answer = kv::AnswerYes;
    texts.clear();
    w->btnGerarCodigoBarras1->trigger();
    // The first text is the question, so the result is the second. value(1) gives an empty string
    // when there is none, which fails the comparison instead of reading past the end.
    EXPECT_EQ(texts.value(1), QString::fromUtf8("150 códigos de barras gerados.")) << shown();
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM ARTIGOS WHERE NOME STARTING 'Filtrado' AND "
                                       "CODIGO_BARRAS1 IS NOT NULL"))
                  .toInt(),
              150);
    // The same count without the name condition: still 150, so no article outside the filter was
    // given a code.
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT COUNT(*) FROM ARTIGOS WHERE CODIGO_BARRAS1 IS NOT NULL")).toInt(),
        150);
    // One number per article: starting at 1, 150 codes leave the counter at 151.
    EXPECT_EQ(contador(), 151);
    ASSERT_TRUE(w->MyDataSet->locate(QStringLiteral("CODIGO"), QStringLiteral("F100")));
    EXPECT_FALSE(w->MyDataSet->value(QStringLiteral("CODIGO_BARRAS1")).toString().isEmpty());
    EXPECT_EQ(w->MyDataSet->recordCount(), 150); // the filter stays
}

TEST_F(ListagensTest, InsuranceRowsAreColouredAndCardsShowTheirPoints) {
    const TAnaliseMembro* m = TAnaliseMembros::instance().find(listagens::kSeguros);
    ASSERT_TRUE(m);
    // Declared before w so that it is destroyed after it. A Qt parent deletes its remaining
    // children, which must not happen to a window that lives on the stack.
    QWidget casa;
    TListagemSegurosForm w(*dm, *m, &casa);
    ASSERT_TRUE(w.Execute()) << shown();
    // The overdue date alone gives cxStyleRealce and an alarm already reached gives
    // cxStyleVermelho. P-AMBAS has both and shows that the alarm wins. P-EM-DIA has its alarm
    // switched on, but for 2099, so it keeps no style.
    const struct {
        const char* apolice;
        const char* estilo;
    } casos[] = {{"P-VENCIDA", "cxStyleRealce"},
                 {"P-ALERTA", "cxStyleVermelho"},
                 {"P-AMBAS", "cxStyleVermelho"},
                 {"P-EM-DIA", ""}};
    for (const auto& c : casos) {
        ASSERT_TRUE(w.MyDataSet->locate(QStringLiteral("APOLICE"), QString::fromLatin1(c.apolice)));
        // The style is asked for by displayed row, so the position is taken after locate has moved
        // to the policy.
        const int linha = w.MyDataSet->currentDisplayRow();
        EXPECT_EQ(w.MyGrid->styleModel()->cellStyle(linha, QStringLiteral("OBJECTO")),
                  QString::fromLatin1(c.estilo))
            << c.apolice;
    }
    EXPECT_FALSE(w.MyGrid->isColumnVisible(QStringLiteral("VENCIDO")));

    grant(kUserId, 70105, QStringLiteral("ACEDE = 1"));
    ASSERT_TRUE(correr("AnaliseCliCartoes")) << shown();
    TAnaliseBaseForm* cartoes = janela(listagens::kCartoes);
    ASSERT_TRUE(cartoes->MyDataSet->locate(QStringLiteral("NUMERO_CARTAO"), QStringLiteral("K1")));
    // 100 initial points plus 40 registered minus 15 deducted give 125. The third movement, of
    // 1000 points, has APLICADO = 0 and must not be counted.
    EXPECT_EQ(cartoes->MyDataSet->value(QStringLiteral("PONTOS_DISPONIVEIS")).toDouble(), 125.0);
    EXPECT_EQ(cartoes->MyGrid->columnCaption(QStringLiteral("PONTOS_DISPONIVEIS")),
              QString::fromUtf8("PONTOS DISPONÍVEIS"));
}

} // namespace
