// The invoicing editor's line grid offscreen: the code and price keys, the typed
// separators, the discount button, the three pop-ups, the row colours, the grid
// reference's new line and the line commands on a read-only document.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPendentes.h"
#include "invoicing/windows/DescontosExtraForm.h"
#include "invoicing/windows/DocFactForm.h"
#include "invoicing/windows/InvoicingWindows.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/Lookups.h"
#include "platform/ui/RibbonBar.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace kv;

namespace {

const int kAnoLinhas = QDate::currentDate().year();

// The widget of a cell's editor that takes the typing (a number's editor types in its line).
QWidget* Digitacao(QWidget* editor) {
    if (qobject_cast<QLineEdit*>(editor)) return editor;
    if (auto* linha = editor->findChild<QLineEdit*>()) return linha;
    return editor;
}

// FT and FE (which wants an entity) for customers, VFT for suppliers; articles AB1, AB2
// and Z1 (alternative code AB-77); A1 in two warehouses; 55 customer lines of A1 for
// customer 1 and 3 supplier lines of A1 for supplier 1.
QString DadosLinhas() {
    QString s = QStringLiteral(
        "DELETE FROM TAB_IVAS;\n"
        "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
        "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
        "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
        "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede');\n"
        "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Estaleiro');\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO, TIPO_STK, "
        "ARMAZEM_ID) VALUES ('FT', 'Factura', 0, 0, 1, 1, -1, 1);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO, TIPO_STK, "
        "ARMAZEM_ID, OBRIGA_ENTIDADE, DECIMAIS_QTD) VALUES ('FE', 'Factura a cliente', 0, 0, 1, 1, -1, 1, 1, "
        "0);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO) "
        "VALUES ('VFT', 'Compra', 0, 1, 1, 1);\n"
        "INSERT INTO CLIENTES (ID, NOME) VALUES (1, 'Cliente');\n"
        "INSERT INTO FORNECEDORES (ID, NOME) VALUES (1, 'Fornecedor');\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID) VALUES ('A1', 'Areia', 1);\n"
        "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1) VALUES ('A1', 10);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, MOVIMENTA_STOCK) VALUES ('AB1', 'Abraçadeira', 1, "
        "1);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID) VALUES ('AB2', 'Abraçadeira larga', 1);\n"
        "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, CODIGO_ALTERNATIVO) VALUES ('Z1', 'Zinco', 1, "
        "'AB-77');\n"
        "INSERT INTO STOCK_ARMAZENS (ID, ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
        "STOCK) VALUES (1, 'A1', 'A1', 0, 0, 0, 0, 12);\n"
        "INSERT INTO STOCK_ARMAZENS (ID, ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
        "STOCK) VALUES (2, 'A1', 'A1', 1, 0, 0, 0, 5);\n"
        "INSERT INTO STOCK_ARMAZENS (ID, ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
        "STOCK) VALUES (3, 'A1', 'A1', 2, 0, 0, 0, 7);\n");
    s += QStringLiteral(
             "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ENTIDADE_ID, DESTINO) "
             "VALUES (201, 'FT', 'A', %1, 1, CURRENT_DATE, 1, 1, 0);\n"
             "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ENTIDADE_ID, DESTINO) "
             "VALUES (202, 'VFT', 'A', %1, 1, CURRENT_DATE, 1, 1, 1);\n")
             .arg(kAnoLinhas);
    const QDate inicio(kAnoLinhas, 1, 1);
    for (int n = 1; n <= 55; ++n)
        s += QStringLiteral(
                 "INSERT INTO DOCUMENTOS_LINHAS (ID, TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DATA, DESTINO, "
                 "ENTIDADE_ID, CODIGO, QTD) VALUES (%1, 'FT', 'A', %2, 1, %3, '%4', 0, 1, 'A1', %3);\n")
                 .arg(1000 + n)
                 .arg(kAnoLinhas)
                 .arg(n)
                 .arg(inicio.addDays(n).toString(Qt::ISODate));
    for (int n = 1; n <= 3; ++n)
        s += QStringLiteral(
                 "INSERT INTO DOCUMENTOS_LINHAS (ID, TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DATA, DESTINO, "
                 "ENTIDADE_ID, CODIGO, QTD) VALUES (%1, 'VFT', 'A', %2, 1, %3, '%4', 1, 1, 'A1', 900);\n")
                 .arg(2000 + n)
                 .arg(kAnoLinhas)
                 .arg(n)
                 .arg(inicio.addDays(300).toString(Qt::ISODate));
    return s;
}

struct DocFactLinhasTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;
    TDocFactCliForm* f = nullptr;
    MemTable* l = nullptr;

    void SetUp() override {
        static const bool registered = (RegisterInvoicing(), true);
        Q_UNUSED(registered);
        // The test key signs what the editor closes.
        QFile::copy(QStringLiteral(KV_ENGINE_FIXTURES "/chave-teste.xml"), home.file(QStringLiteral("chave.xml")));
        QFile::setPermissions(home.file(QStringLiteral("chave.xml")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_NO_FATAL_FAILURE(
            CompanyFixture::openCompany(DadosLinhas(), QStringLiteral("[Certificacao]\nFicheiro_Chave=chave.xml\n")));
        logIn(kUserId, QStringLiteral("RUI"), false);
        menuId = 30410;
        grant(kAllRights);
        texts.clear();
        RegisterDocumentos();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        abrir(QStringLiteral("FT"));
    }
    void TearDown() override {
        main.reset();
        CompanyUserFixture::TearDown();
    }
    void abrir(const QString& tipo) {
        const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("DocumentosCli"));
        ASSERT_TRUE(c && main->RunCommand(*c, tipo));
        f = EnsureDocFactCliForm();
        ASSERT_TRUE(f);
        f->SetTipoDoc(tipo, QStringLiteral("A"));
        l = f->Tabelas->MemLinhas;
    }
    // A line of A1 being edited, its current cell on the field.
    void linhaA1(const char* campo = "Codigo") {
        ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("A1"), false));
        f->LinhasGridView->focusField(QString::fromLatin1(campo));
    }
    // Values written as the engine writes them (no reaction).
    void escrever(std::initializer_list<std::pair<const char*, QVariant>> valores) {
        f->Documento->BeginWorking();
        if (!l->isEditing()) l->edit();
        for (const auto& [c, v] : valores) l->setValue(QString::fromLatin1(c), v);
        f->Documento->EndWorking();
    }
    static bool tecla(TDocFactForm* form, const char* campo, Qt::Key k, const QString& texto = {}) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, texto);
        const QString c = QString::fromLatin1(campo);
        return form->LinhasGridDBTV1EditKeyDown(c, &e) || form->LinhasGridDBTV1EditKeyPress(c, &e);
    }
    // The code cell's editor with the text typed in it.
    QLineEdit* editarCodigo(const QString& texto) {
        QTableView* v = f->LinhasGridView->view();
        v->edit(v->currentIndex());
        auto* e = qobject_cast<QLineEdit*>(f->LinhasGridView->currentEditor());
        if (e) e->setText(texto);
        return e;
    }
};

TEST_F(DocFactLinhasTest, F4AndF5InTheCodeCellPickOnThePrefixAndAMissingEntityClearsTheCell) {
    struct Caso {
        Qt::Key tecla;
        const char* prefixo;
        const char* prefixoAlternativo;
        const char* artigo;
    } casos[] = {{Qt::Key_F4, "AB", "", "AB1"}, {Qt::Key_F5, "", "AB", "Z1"}};
    for (const Caso& c : casos) {
        ASSERT_TRUE(l->isEmpty() || (l->append(), true));
        if (!l->isEditing()) l->append();
        f->LinhasGridView->focusField(QStringLiteral("Codigo"));
        QLineEdit* e = editarCodigo(QStringLiteral("ab"));
        ASSERT_TRUE(e);
        QString visto, vistoAlternativo;
        kvtest::onModal<TArtigosSearchForm>([&](TArtigosSearchForm* w) {
            visto = w->SearchCodigo;
            vistoAlternativo = w->SearchCodigo2;
            w->AcceptSelection();
        });
        QTest::keyClick(e, c.tecla);
        EXPECT_EQ(visto, QString::fromLatin1(c.prefixo));
        EXPECT_EQ(vistoAlternativo, QString::fromLatin1(c.prefixoAlternativo));
        EXPECT_EQ(l->value("REF_ARTIGO").toString(), QString::fromLatin1(c.artigo));
        EXPECT_FALSE(l->value("Descricao").toString().isEmpty());
        l->post();
    }

    // A type that wants an entity, none given: the typed code goes, with the message.
    abrir(QStringLiteral("FE"));
    if (!l->isEditing()) l->append();
    f->LinhasGridView->focusField(QStringLiteral("Codigo"));
    texts.clear();
    QLineEdit* e = editarCodigo(QStringLiteral("AB"));
    ASSERT_TRUE(e);
    QTest::keyClick(e, Qt::Key_F4);
    EXPECT_EQ(texts, QStringList{"- Deve escolher uma entidade primeiro!"});
    EXPECT_TRUE(l->value("Codigo").toString().isEmpty());
    EXPECT_TRUE(l->value("REF_ARTIGO").toString().isEmpty());
}

// The way most lines are made: a code typed into the cell, Enter, and the line is the
// article's; Enter went on to its quantity (an empty code cell goes on to the description,
// for a line of text).
TEST_F(DocFactLinhasTest, ACodeTypedInTheCellFillsTheLine) {
    if (!l->isEditing()) l->append();
    f->LinhasGridView->focusField(QStringLiteral("Codigo"));
    QLineEdit* e = editarCodigo(QStringLiteral("A1"));
    ASSERT_TRUE(e);
    QTest::keyClick(e, Qt::Key_Return);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(l->value("REF_ARTIGO").toString(), QStringLiteral("A1"));
    EXPECT_EQ(l->value("Descricao").toString(), QStringLiteral("Areia"));
    EXPECT_DOUBLE_EQ(l->value("Total").toDouble(), 10.0);
    EXPECT_EQ(f->LinhasGridView->focusedField(), QStringLiteral("Qtd"));
    EXPECT_TRUE(texts.isEmpty()) << shown();

    l->post();
    l->append();
    f->LinhasGridView->focusField(QStringLiteral("Codigo"));
    e = editarCodigo(QString());
    ASSERT_TRUE(e);
    QTest::keyClick(e, Qt::Key_Return);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(f->LinhasGridView->focusedField(), QStringLiteral("Descricao"));
}

// A line from the keyboard alone, as a new user types it: in the last row a code, Enter
// (or Tab) to the quantity, the quantity, Enter: the line is posted, the totals follow
// and the next row waits at its code. Down on the last posted row opens a new one.
TEST_F(DocFactLinhasTest, LinesAreTypedFromTheKeyboardWithTheTotalsAfterEachLine) {
    main->resize(1366, 768);
    main->show();
    QTableView* v = f->LinhasGridView->view();
    auto esperar = [] {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    };
    // The editor of the current cell, opened as a key would open it, with the text typed.
    auto escrever = [&](const QString& texto) -> QWidget* {
        if (!f->LinhasGridView->currentEditor()) v->edit(v->currentIndex());
        QCoreApplication::processEvents();
        QWidget* e = f->LinhasGridView->currentEditor();
        if (e) f->LinhasGridView->setEditingText(texto);
        return e;
    };
    // The starter row of the new document, at its code.
    ASSERT_EQ(l->state(), DataSetState::Insert);
    f->LinhasGridView->focusField(QStringLiteral("Codigo"));
    const struct {
        const char* codigo;
        Qt::Key paraQtd;
        const char* qtd;
        int linhas;
        const char* total; // the document's, after the line
    } casos[] = {{"A1", Qt::Key_Return, "3", 1, "36,90"}, {"A1", Qt::Key_Tab, "2", 2, "61,50"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        ASSERT_EQ(f->LinhasGridView->focusedField(), QStringLiteral("Codigo"));
        QWidget* e = escrever(QString::fromLatin1(c.codigo));
        ASSERT_TRUE(e);
        QTest::keyClick(Digitacao(e), c.paraQtd);
        esperar();
        EXPECT_EQ(l->value("REF_ARTIGO").toString(), QStringLiteral("A1"));
        ASSERT_EQ(f->LinhasGridView->focusedField(), QStringLiteral("Qtd"));
        e = f->LinhasGridView->currentEditor();
        ASSERT_TRUE(e) << "the quantity waits in its editor";
        f->LinhasGridView->setEditingText(QString::fromLatin1(c.qtd));
        // The key goes where the user's typing goes: the editor's own line.
        QTest::keyClick(Digitacao(e), Qt::Key_Return);
        esperar();
        // Posted with its total, the document's totals with it, and the next row open.
        EXPECT_EQ(l->state(), DataSetState::Insert);
        EXPECT_EQ(l->recordCount(), c.linhas);
        EXPECT_EQ(f->lblTotal->text(), QString::fromLatin1(c.total));
        EXPECT_EQ(f->lblTotalDoc->text(), QString::fromLatin1(c.total));
        EXPECT_EQ(f->LinhasGridView->focusedField(), QStringLiteral("Codigo"));
        EXPECT_EQ(v->currentIndex().row(), c.linhas);
    }
    EXPECT_TRUE(texts.isEmpty()) << shown();

    // Esc leaves the new row; Down on the last posted row opens one again.
    l->cancel();
    esperar();
    ASSERT_EQ(l->recordCount(), 2);
    ASSERT_EQ(l->state(), DataSetState::Browse);
    f->LinhasGridView->focusField(QStringLiteral("Descricao"));
    ASSERT_EQ(v->currentIndex().row(), 1);
    QTest::keyClick(v, Qt::Key_Down);
    esperar();
    EXPECT_EQ(l->state(), DataSetState::Insert);
    EXPECT_EQ(f->LinhasGridView->focusedField(), QStringLiteral("Codigo"));
    // On a new row not yet typed in, Down opens nothing more.
    QTest::keyClick(v, Qt::Key_Down);
    esperar();
    EXPECT_EQ(l->state(), DataSetState::Insert);
    l->cancel();
    EXPECT_EQ(l->recordCount(), 2);
    EXPECT_TRUE(texts.isEmpty()) << shown();

    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        l->append();
        f->LinhasGridView->focusField(QStringLiteral("Codigo"));
        esperar();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/linhas-teclado.png")));
    }
}

// What is typed in the new document's first row stays when the type or the entity is
// chosen after it.
TEST_F(DocFactLinhasTest, TheStarterRowKeepsWhatWasTypedWhenTheHeaderChanges) {
    main->resize(1366, 768);
    main->show();
    ASSERT_EQ(l->state(), DataSetState::Insert);
    f->LinhasGridView->focusField(QStringLiteral("Codigo"));
    QLineEdit* e = editarCodigo(QStringLiteral("A1"));
    ASSERT_TRUE(e);
    QTest::keyClick(e, Qt::Key_Return);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(l->value("REF_ARTIGO").toString(), QStringLiteral("A1"));
    f->LinhasGridView->setEditingText(QStringLiteral("4"));
    // The user goes to the header: the cell's editor is left.
    f->LinhasGridView->commitEditor();

    f->Tabelas->Master->setValue("ENTIDADE_ID", 1);
    f->EntidadeChanged();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(l->recordCount(), 1);
    l->first();
    EXPECT_EQ(l->value("REF_ARTIGO").toString(), QStringLiteral("A1"));
    EXPECT_DOUBLE_EQ(l->value("Qtd").toDouble(), 4.0);

    f->SetTipoDoc(QStringLiteral("FE"), QStringLiteral("A"));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("FE"));
    ASSERT_GE(l->recordCount(), 1);
    l->first();
    EXPECT_EQ(l->value("REF_ARTIGO").toString(), QStringLiteral("A1"));
    EXPECT_DOUBLE_EQ(l->value("Qtd").toDouble(), 4.0);
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(DocFactLinhasTest, ThePriceKeysFollowTheUnitFactorAndSeparatorsFollowTheQuantityKind) {
    linhaA1("Preco");
    // A box of 2 units; a line not yet calculated may still have no factor.
    struct Caso {
        double factor;
        double depoisF3, depoisF4;
    } casos[] = {{2, 20, 10}, {0, 10, 10}};
    for (const Caso& c : casos) {
        escrever({{"Un", c.factor != 0 ? "CX" : ""},
                  {"Uni1", "CX"},
                  {"Uni1Factor", c.factor},
                  {"QtdFactor", c.factor},
                  {"Preco", 10.0}});
        EXPECT_TRUE(tecla(f, "Preco", Qt::Key_F3));
        EXPECT_DOUBLE_EQ(l->value("Preco").toDouble(), c.depoisF3) << c.factor;
        // The line recalculates with its price.
        EXPECT_DOUBLE_EQ(l->value("Total").toDouble(), c.depoisF3) << c.factor;
        EXPECT_TRUE(tecla(f, "Preco", Qt::Key_F4));
        EXPECT_DOUBLE_EQ(l->value("Preco").toDouble(), c.depoisF4) << c.factor;
    }

    struct Separador {
        int tipoQtd;
        const char* campo;
        bool engolido;
    } separadores[] = {{0, "Qtd", true}, {1, "Qtd", false}, {1, "Preco", false}, {1, "Descricao", false}};
    for (const Separador& s : separadores) {
        escrever({{"tipo_qtd", s.tipoQtd}});
        EXPECT_EQ(tecla(f, s.campo, Qt::Key_Comma, QStringLiteral(",")), s.engolido) << s.campo << s.tipoQtd;
    }
    // A type without quantity decimals takes none whatever the article.
    l->post();
    abrir(QStringLiteral("FE"));
    if (!l->isEditing()) l->append();
    escrever({{"tipo_qtd", 1}});
    EXPECT_TRUE(tecla(f, "Qtd", Qt::Key_Period, QStringLiteral(".")));
}

TEST_F(DocFactLinhasTest, TheDiscountButtonChainsFromTheCellsValueAndRecalculatesTheLine) {
    linhaA1("Desconto_1");
    l->setValue("Desconto_1", 10.0);
    kvtest::onModal<TDescontosExtraForm>([](TDescontosExtraForm* w) {
        ASSERT_EQ(w->DescListBox->count(), 1);
        EXPECT_TRUE(w->DescListBox->item(0)->text().contains(QStringLiteral("10")));
        w->AdicionarDesconto(5);
        w->btnOk->click();
    });
    emit f->LinhasGridView->columnButtonClicked(QStringLiteral("DESCONTO_1"), 0);
    EXPECT_NEAR(l->value("Desconto_1").toDouble(), 14.5, 1e-9);
    EXPECT_NEAR(l->value("Total").toDouble(), 8.55, 1e-9);
}

// The last movements show quantities, prices and totals with the type's decimals.
TEST_F(DocFactLinhasTest, TheLastMovementsShowTheTypesDecimals) {
    linhaA1();
    l->post();
    f->Tabelas->Master->setValue("ENTIDADE_ID", 1);
    const struct {
        int casas;
        const char* mascara;
        const char* qtd;
    } casos[] = {{3, "#,##0.000", "55,000"}, {0, "", "55"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.casas);
        exec(QStringLiteral(
                 "UPDATE TAB_TIPODOC SET DECIMAIS_QTD = %1, DECIMAIS_PRECO = %1, DECIMAIS_TOTAIS = %1 "
                 "WHERE CODIGO = 'FT';")
                 .arg(c.casas));
        FibDataSet* tipos = f->Tabelas->TiposDoc;
        tipos->close();
        tipos->open();
        ASSERT_TRUE(tipos->locate(QStringLiteral("CODIGO"), QStringLiteral("FT")));
        ASSERT_TRUE(f->bsiUltimosMovimentosPopup());
        FibDataSet* u = f->ibtUltimosMovimentos;
        ASSERT_TRUE(u->active());
        for (const char* campo : {"QTD", "PRECO", "PRECO_BASE", "TOTAL", "TOTAL_BASE"})
            EXPECT_EQ(u->fieldByName(QString::fromLatin1(campo)).displayFormat(),
                      QString::fromLatin1(c.mascara))
                << campo;
        u->first();
        EXPECT_EQ(u->fieldByName(QStringLiteral("QTD")).displayText(), QString::fromLatin1(c.qtd));
        f->bsiUltimosMovimentosCloseUp();
    }
}

TEST_F(DocFactLinhasTest, ThePopupsListTheArticlesStockAndTheEntitysOwnLastLines) {
    linhaA1();
    l->post();
    // The stock of each warehouse, not the company's total.
    ASSERT_TRUE(f->bsiStocksArtigoPopup());
    ASSERT_TRUE(f->ibtStocksArtigo->active());
    EXPECT_EQ(f->ibtStocksArtigo->recordCount(), 2);
    EXPECT_EQ(f->ibtStocksArtigo->value("ARMAZEM").toString(), QStringLiteral("Sede"));
    f->bsiStocksArtigoCloseUp();
    EXPECT_FALSE(f->ibtStocksArtigo->active());

    struct Caso {
        QVariant entidade;
        int linhas;
        double primeiraQtd;
    } casos[] = {{1, 50, 55}, {QVariant(), 50, 900}};
    for (const Caso& c : casos) {
        f->Tabelas->Master->setValue("ENTIDADE_ID", c.entidade);
        ASSERT_TRUE(f->bsiUltimosMovimentosPopup());
        FibDataSet* u = f->ibtUltimosMovimentos;
        ASSERT_TRUE(u->active());
        u->fetchAll();
        EXPECT_EQ(u->recordCount(), c.linhas);
        u->first();
        EXPECT_DOUBLE_EQ(u->value("QTD").toDouble(), c.primeiraQtd);
        if (!c.entidade.isNull()) {
            // Customer 1 only: supplier 1's lines never show.
            for (u->first(); !u->eof(); u->next()) EXPECT_EQ(u->value("DESTINO").toInt(), 0);
        }
        f->bsiUltimosMovimentosCloseUp();
        EXPECT_FALSE(u->active());
    }

    // The prices need the right to see sale prices.
    for (bool direito : {false, true}) {
        exec(dm->MainDatabase(), QStringLiteral("UPDATE USERS SET STK_PRECO_VENDA = %1 WHERE USER_ID = %2;")
                                     .arg(direito ? 1 : 0)
                                     .arg(kUserId));
        EXPECT_EQ(f->bsiPVPArtigoPopup(), direito);
    }
}

TEST_F(DocFactLinhasTest, RowsShortOfStockOrBelowCostStandOutUnlessTheUserMay) {
    linhaA1();
    struct Caso {
        bool msn, vac;
        double qtdStk, custo;
        const char* estilo;
    } casos[] = {
        {false, false, 5, 0, "cxStyleLowStock"},
        {true, false, 5, 0, ""},
        {false, false, 50, 9, "cxStyleAbaixoCusto"},
        {false, true, 50, 9, ""},
        {false, false, 5, 9, "cxStyleAbaixoCusto"}, // below cost wins
        {true, true, 5, 9, ""},
    };
    for (const Caso& c : casos) {
        f->_User_MSN = c.msn;
        f->_User_VAC = c.vac;
        escrever({{"MovStk", true},
                  {"tipo_stk", -1},
                  {"Qtd", 10.0},
                  {"QtdTotal", 10.0},
                  {"QtdStk", c.qtdStk},
                  {"VIncidencia", 80.0},
                  {"Custo_Un", c.custo}});
        const int linha = l->currentDisplayRow();
        EXPECT_EQ(f->EstiloDaLinha(linha), QString::fromLatin1(c.estilo))
            << c.msn << c.vac << c.qtdStk << c.custo;
    }
    // The grid paints it.
    f->_User_MSN = f->_User_VAC = false;
    const QModelIndex i = f->LinhasGridView->styleModel()->index(l->currentDisplayRow(), 0);
    EXPECT_EQ(i.data(Qt::BackgroundRole).value<QColor>(),
              GridStyles::instance().get("cxStyleAbaixoCusto").background);
}

// Cost and profit in the grid with the type's decimals, as the other amounts; a new
// document shows neither the margin nor the stock of the one before.
TEST_F(DocFactLinhasTest, CostAndProfitShowTheTypesDecimalsAndANewDocumentStartsClean) {
    exec(QStringLiteral("UPDATE ARTIGOS_PRECOS SET PRECO_CUSTO = 8 WHERE CODIGO = 'A1';"));
    linhaA1();
    l->setValue("Qtd", 3.0);
    l->setValue("Preco", 12.35);
    l->post();
    l->first();
    QAbstractItemModel* m = f->LinhasGridView->view()->model();
    const auto texto = [&](const char* campo) {
        return m->index(l->currentDisplayRow(), f->LinhasGridView->columnOf(QString::fromLatin1(campo)))
            .data()
            .toString();
    };
    // 37.05 sold at a cost of 24.00: 13.05, 54.375 % on the cost.
    const std::pair<const char*, const char*> colunas[] = {
        {"Custo_Un", "8,00"}, {"Custo_Total", "24,00"}, {"Lucro_Valor", "13,05"}, {"Lucro_Per", "54,38"}};
    for (const auto& [campo, esperado] : colunas)
        EXPECT_EQ(texto(campo), QString::fromUtf8(esperado)) << campo;
    EXPECT_EQ(f->lblT_LUCRO2_PER->text(), QStringLiteral("54,38%"));
    if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
        main->resize(1366, 768);
        main->show();
        // The cost and profit band beside the line's own figures.
        for (const char* c : {"Armazem", "Descricao", "DataEntrega", "OBS", "Un", "Desconto_1", "Desconto_2",
                              "Desconto_3", "Iva"})
            f->LinhasGridView->setColumnVisible(QString::fromLatin1(c), false);
        for (const auto& [campo, texto] : colunas)
            f->LinhasGridView->setColumnVisible(QString::fromLatin1(campo), true);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(f->LinhasGridView->grab().save(out + QStringLiteral("/linhas-custos.png")));
    }
    f->UpdateStocksCaption();
    EXPECT_EQ(f->bsiStocksArtigo->text(), QStringLiteral("Stocks [5]"));

    f->NovoDocumento();
    EXPECT_EQ(f->lblT_LUCRO2_PER->text(), QStringLiteral("0,00%"));
    EXPECT_EQ(f->bsiStocksArtigo->text(), QStringLiteral("Stocks [0]"));
}

TEST_F(DocFactLinhasTest, AReferenceLineMovesOnToANewLineAndAReadOnlyDocumentTakesNoLineCommands) {
    linhaA1();
    escrever({{"IS_REFERENCIA", true}});
    l->setValue("Qtd", 3.0);
    const int antes = l->recordCount();
    ASSERT_EQ(f->LinhasGridView->focusedField(), QStringLiteral("Codigo"));
    f->LinhasGridView->focusField(QStringLiteral("Descricao"));
    QCoreApplication::processEvents();
    EXPECT_EQ(l->state(), DataSetState::Insert);
    EXPECT_EQ(l->recordCount(), antes + 1);
    EXPECT_EQ(f->LinhasGridView->focusedField(), QStringLiteral("Codigo"));
    l->cancel();

    // A line marked read-only takes no typing, the others do.
    escrever({{"ReadOnly", true}});
    l->post();
    f->LinhasGridDBTV1FocusedRecordChanged();
    EXPECT_FALSE(f->LinhasGridView->view()->editTriggers() & QAbstractItemView::AnyKeyPressed);
    escrever({{"ReadOnly", false}});
    l->post();
    f->LinhasGridDBTV1FocusedRecordChanged();
    EXPECT_TRUE(f->LinhasGridView->view()->editTriggers() & QAbstractItemView::AnyKeyPressed);

    // "Ver Grelhas desta linha" waits for the line being edited.
    l->edit();
    texts.clear();
    f->VerGrelhaButton->trigger();
    EXPECT_TRUE(texts.isEmpty());
    l->cancel();

    // A closed document: the line commands do nothing.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("FT"), QStringLiteral("A"), 1, kAnoLinhas));
    ASSERT_FALSE(f->LinhasEditaveis());
    const int linhas = l->recordCount();
    for (QAction* a : {f->DataSetInsert1, f->DataSetEdit1, f->DataSetDelete1}) {
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        a->trigger();
        EXPECT_EQ(l->state(), DataSetState::Browse);
    }
    EXPECT_EQ(l->recordCount(), linhas);
    EXPECT_FALSE(f->LinhasGridView->view()->editTriggers() & QAbstractItemView::AnyKeyPressed);
}

// A price or a discount changed with Enter in a line already entered: the line is posted
// with the totals after it and the keyboard stays in the grid, where F7 saves and F8 closes;
// the same on a new document's first line after Enter in its price.
TEST_F(DocFactLinhasTest, EnterInAPriceOrDiscountKeepsTheKeyboardInTheGridTheTotalsCurrentAndF7F8Answer) {
    exec(dm->MainDatabase(),
         QStringLiteral("UPDATE USERS SET DOC_PAP = 1, DOC_PFD = 1 WHERE USER_ID = %1;").arg(kUserId));
    // The series' only invoice, the one the new one follows.
    exec(QStringLiteral("DELETE FROM DOCUMENTOS_LINHAS WHERE TIPO_DOC = 'FT';\n"
                        "DELETE FROM DOCUMENTOS WHERE TIPO_DOC = 'FT';"));
    f->Tabelas->Users->close();
    f->Tabelas->Users->open();
    main->resize(1366, 768);
    main->show();
    main->activateWindow();
    QTableView* v = f->LinhasGridView->view();
    auto esperar = [] {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    };
    auto noGrid = [&] {
        const QWidget* w = QApplication::focusWidget();
        return w && (w == v || v->isAncestorOf(w));
    };
    // The cell's editor opened as a key opens it, the text typed, and Enter where the user
    // types.
    auto entrar = [&](const char* campo, const QString& texto) {
        f->LinhasGridView->focusField(QString::fromLatin1(campo));
        v->setFocus();
        v->edit(v->currentIndex());
        QWidget* e = f->LinhasGridView->currentEditor();
        if (!e) return false;
        f->LinhasGridView->setEditingText(texto);
        QTest::keyClick(Digitacao(e), Qt::Key_Return);
        esperar();
        return true;
    };
    f->NovoDocumento();
    f->Tabelas->Master->setValue("ENTIDADE_ID", 1);
    esperar();
    const QString documentos = QStringLiteral("SELECT COUNT(*) || '|' || MAX(ESTADO) || '|' || "
                                              "CAST(MAX(TOTAL) AS NUMERIC(15, 2)) FROM DOCUMENTOS WHERE TIPO_DOC = 'FT'");

    // The new document's first line: code, quantity, then Enter in its price.
    ASSERT_TRUE(entrar("Codigo", QStringLiteral("A1")));
    ASSERT_EQ(f->LinhasGridView->focusedField(), QStringLiteral("Qtd"));
    f->LinhasGridView->setEditingText(QStringLiteral("2"));
    f->LinhasGridView->commitEditor();
    ASSERT_TRUE(entrar("Preco", QStringLiteral("12")));
    EXPECT_TRUE(noGrid());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F7);
    esperar();
    EXPECT_EQ(workValue(documentos).toString().toStdString(), "1|0|29.52") << shown();

    // The line already entered: its price, then its discount, each with Enter.
    const struct {
        const char* campo;
        const char* texto;
        const char* total;
    } casos[] = {{"Preco", "15", "36,90"}, {"Desconto_1", "10", "33,21"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        v->setCurrentIndex(v->model()->index(0, f->LinhasGridView->columnOf(QStringLiteral("Codigo"))));
        ASSERT_TRUE(entrar(c.campo, QString::fromLatin1(c.texto)));
        EXPECT_TRUE(noGrid());
        EXPECT_EQ(l->state(), DataSetState::Browse);
        EXPECT_EQ(f->lblTotal->text(), QString::fromLatin1(c.total));
        EXPECT_EQ(f->lblTotalDoc->text(), QString::fromLatin1(c.total));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F7);
    esperar();
    EXPECT_EQ(workValue(documentos).toString().toStdString(), "1|0|33.21") << shown();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(), Qt::Key_F8);
    esperar();
    EXPECT_EQ(workValue(documentos).toString().toStdString(), "1|1|33.21") << shown();
}

// Down on the last line while a text is being typed in it: the text stays in that line,
// posted, and the next line opens.
TEST_F(DocFactLinhasTest, DownOnTheLastLineKeepsTheTextBeingTyped) {
    main->resize(1366, 768);
    main->show();
    QTableView* v = f->LinhasGridView->view();
    ASSERT_EQ(l->state(), DataSetState::Insert);
    for (const char* texto : {"Transporte", "Montagem"}) {
        SCOPED_TRACE(texto);
        f->LinhasGridView->focusField(QStringLiteral("Descricao"));
        v->setFocus();
        v->edit(v->currentIndex());
        QWidget* e = f->LinhasGridView->currentEditor();
        ASSERT_TRUE(e);
        QTest::keyClicks(Digitacao(e), QString::fromUtf8(texto));
        QTest::keyClick(Digitacao(e), Qt::Key_Down);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(l->state(), DataSetState::Insert);
    }
    l->cancel();
    QStringList descricoes;
    for (l->first(); !l->eof(); l->next()) descricoes << l->value("Descricao").toString();
    EXPECT_EQ(descricoes, (QStringList{"Transporte", "Montagem"}));
}

TEST_F(DocFactLinhasTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    main->resize(1366, 768);
    main->show();
    abrir(QStringLiteral("FT"));
    linhaA1();
    l->post();
    l->append();
    ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("AB1"), false));
    l->setValue("Qtd", 4.0);
    l->post();
    EXPECT_EQ(f->EstiloDaLinha(l->currentDisplayRow()), QStringLiteral("cxStyleLowStock"));
    l->first();
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/linhas-documento.png")));
    ASSERT_TRUE(f->bsiStocksArtigoPopup());
    f->StocksArtigoMenu->popup(f->mapToGlobal(QPoint(600, 200)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->StocksArtigoMenu->grab().save(out + QStringLiteral("/linhas-stocks.png")));
    f->StocksArtigoMenu->hide();
    f->Ribbon()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(out + QStringLiteral("/linhas-barra.png")));
}

} // namespace

namespace {

// A name typed where the entity's number goes: the refusal names the box by its caption.
TEST_F(DocFactLinhasTest, ANameTypedInTheEntityBoxIsRefusedNamingTheBoxByItsCaption) {
    auto* entidade = f->findChild<QLineEdit*>(QStringLiteral("edEntidade"));
    ASSERT_TRUE(entidade);
    texts.clear();
    entidade->setText(QStringLiteral("CONSUMIDOR"));
    emit entidade->textEdited(entidade->text());
    emit entidade->editingFinished();
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("Valor inválido em \"Entidade\": CONSUMIDOR")});
    EXPECT_TRUE(f->Tabelas->Master->value("ENTIDADE_ID").isNull());
}

} // namespace
