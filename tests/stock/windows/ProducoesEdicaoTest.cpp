// The production editor offscreen while a production is typed in: the product box, the
// quantity, component lines of composites, the labour rows, the serial numbers of the
// product, the client box, the keys of the component grid and "Eliminar Todas as Linhas".
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "invoicing/windows/LotesOutForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "stock/engine/EdicaoProducao.h"
#include "stock/engine/Producao.h"
#include "stock/windows/ProducoesForm.h"
#include "stock/windows/StockWindows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace kv;

namespace producoes_edicao_test {

// The composite K (A twice, B once), the plain A (units UN and CX of 12) and B, the grid
// article G with the reference NAZ42 of N, the serial-numbered S and SA (numbered
// automatically), the batch article L (two batches in warehouse 2, one in 3), an active,
// an inactive client and a technician.
const char* const kDados =
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Fábrica');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (3, 'Oficina');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, UNIDADE1, UNIDADE1_FACTOR, UNIDADE2, UNIDADE2_FACTOR) "
    "VALUES ('A', 'Chapa', 'UN', 'UN', 1, 'CX', 12);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID) VALUES ('B', 'Parafuso', 'UN');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, TIPO_COMPOSTO) VALUES ('K', 'Portão', 'UN', 1);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, ORDEM, CODIGO, DESCRICAO, QTD, UNIDADE_ID, QTD_FACTOR, "
    "TIPO_PRECO) VALUES ('K', 1, 'A', 'Chapa', 2, 'UN', 1, 3);\n"
    "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, ORDEM, CODIGO, DESCRICAO, QTD, UNIDADE_ID, QTD_FACTOR, "
    "TIPO_PRECO) VALUES ('K', 2, 'B', 'Parafuso', 1, 'UN', 1, 3);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS) VALUES ('G', 'Tinta', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, TEM_GRELHAS) VALUES ('N', 'NOME', 'PAR', 1);\n"
    "INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) "
    "VALUES (1, 'N', 'AZUL', '42', 'NAZ42', 0, 0);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_NUMSERIES) VALUES ('S', 'Motor', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_NUMSERIES, AUTO_NUMSERIES) VALUES ('SA', 'Placa', 1, 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_LOTES) VALUES ('L', 'Cola', 1);\n"
    "INSERT INTO ARTIGOS_LOTES (CODIGO, LOTE, DATA_FABRICO, DATA_VALIDADE) "
    "VALUES ('L', 'L-NOVO', '2026-02-01', '2028-01-01');\n"
    "INSERT INTO ARTIGOS_LOTES (CODIGO, LOTE, DATA_FABRICO, DATA_VALIDADE) "
    "VALUES ('L', 'L-VELHO', '2026-01-01', '2027-01-01');\n"
    "INSERT INTO ARTIGOS_LOTES (CODIGO, LOTE, DATA_FABRICO, DATA_VALIDADE) "
    "VALUES ('L', 'L-LOJA', '2025-01-01', '2026-06-01');\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK, "
    "PRECO_CUSTO) VALUES ('L', 'L-NOVO', 2, 0, 0, 1, 6, 3);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK, "
    "PRECO_CUSTO) VALUES ('L', 'L-VELHO', 2, 0, 0, 1, 4, 2);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK, "
    "PRECO_CUSTO) VALUES ('L', 'L-LOJA', 3, 0, 0, 1, 9, 1);\n"
    "INSERT INTO CLIENTES (ID, PK, NOME, INACTIVO) VALUES (11, 'C11', 'Construções Lima', 0);\n"
    "INSERT INTO CLIENTES (ID, PK, NOME, INACTIVO) VALUES (12, 'C12', 'Metalúrgica Sá', 0);\n"
    "INSERT INTO CLIENTES (ID, PK, NOME, INACTIVO) VALUES (13, 'C13', 'Antiga Lda', 1);\n"
    "INSERT INTO PESSOAL (PK, NOME, INACTIVO) VALUES ('T1', 'Rui Serralheiro', 0);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
    "VALUES ('A', 'A', 2, 0, 0, 0, 10);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
    "VALUES ('B', 'B', 2, 0, 0, 0, 10);\n";

// One call of the serial number picker's hook, kept with the two flags the editor passed, so a
// test can tell whether it was asked and how.
struct Pedido {
    bool entrada, mostrar;
};

// Each test gets a company filled from kDados and the editor already open on a new "OP" order. The
// fixture owns the main window through `main`; `f` is a plain pointer taken from
// GetProducoesForm() and is set again by each abrir().
struct ProducoesEdicaoTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;
    TProducoesForm* f = nullptr;
    QList<Pedido> pedidos;

    void SetUp() override {
        // The comma expression runs RegisterStock() and yields true. Being the initialiser of a
        // static, it runs once per process, however many tests call SetUp.
        static const bool registered = (RegisterStock(), true);
        Q_UNUSED(registered);
        // The procedure goes before the rows of kDados in one script. A fatal assertion inside a
        // helper only leaves that helper, so the macro is what stops SetUp here when the company
        // can't be opened.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(
            QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n") + QString::fromUtf8(kDados)));
        logIn(kUserId, QStringLiteral("RUI"), false);
        grant(kUserId, 30580, kAllRights);
        // Drops whatever was recorded while logging in, so a later check of `texts` sees the
        // messages of the test itself.
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
        ASSERT_NO_FATAL_FAILURE(abrir());
    }
    // The order matters: waits for dialogs that never came are cancelled first, then the main
    // window goes, and the base comes last because the window was built on its `dm`.
    void TearDown() override {
        kvtest::cancelModalWaits();
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // Opens the editor the way the main window does, by running the command with the type "OP".
    // SetUp calls it, and so do the tests that change the document type and need the editor opened
    // again, so the recording hook is set at each opening.
    void abrir() {
        const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("Producoes"));
        ASSERT_TRUE(c && main->RunCommand(*c, QStringLiteral("OP")));
        f = GetProducoesForm();
        ASSERT_TRUE(f);
        // The tests write fields of the order without calling edit() first, so the opening must
        // leave the header in an editing state.
        ASSERT_TRUE(f->Tabelas->Master->isEditing());
        // The picker of serial numbers is recorded, not shown.
        f->Edicao()->NumerosSerieProduto = [this](bool entrada, bool mostrar) {
            // Returning true lets the editor go on as after an accepted picker, though no number
            // has been chosen; a test that needs a number adds the row itself.
            pedidos << Pedido{entrada, mostrar};
            return true;
        };
    }
    // Both shortcuts go through `f` at each call instead of keeping a pointer, so they stay right
    // after a test has opened the editor again.
    FibDataSet* m() { return f->Tabelas->Master; }
    MemTable* l() { return f->Tabelas->MemLinhas; }
    // The product typed in its box and Enter.
    void produto(const QString& codigo) {
        // Focus, text and a real Enter key take the path of a user at the box, so the lookup is
        // started by the box's own handling and not by a direct call.
        f->beCodigoArtigo->setFocus();
        f->beCodigoArtigo->setText(codigo);
        QTest::keyClick(f->beCodigoArtigo, Qt::Key_Return);
    }
    // A component typed in a new line of the grid.
    void componente(const QString& codigo, double qtd) {
        // A line still being typed is posted first, so what follows starts from a settled line.
        if (l()->isEditing()) l()->post();
        // Looks at the current line, not at the whole grid: if it has a code a new line is
        // appended, and an empty one is filled in instead. A dataset already inserting is used as
        // it stands, and one without records gets its first line.
        if (l()->recordCount() > 0 && !l()->value("Codigo").toString().isEmpty())
            l()->append();
        else if (!l()->isEditing())
            l()->recordCount() == 0 ? l()->append() : l()->edit();
        // The warehouse goes in before the code, so whatever the code or the post looks up, such
        // as the batches of L, is looked up in warehouse 2, where kDados keeps the stock of A and
        // B.
        l()->setValue("Armazem", 2);
        l()->setValue("Codigo", codigo);
        // A composite posted its line to bring its children.
        if (!l()->isEditing()) l()->edit();
        // Set after the code because a composite has brought its children by then, and they have
        // to follow this quantity.
        l()->setValue("Qtd", qtd);
        l()->post();
    }
    // Gives each line as "code quantity", for example "A 2", and skips lines without a code, since
    // the grid may hold an empty one for typing. It walks the dataset itself and leaves the cursor
    // at the end, so a test must locate() its line before editing it.
    QStringList linhas() {
        QStringList out;
        for (l()->first(); !l()->eof(); l()->next())
            if (!l()->value("Codigo").toString().isEmpty())
                out << QStringLiteral("%1 %2").arg(l()->value("Codigo").toString(),
                                                   QString::number(l()->value("Qtd").toDouble()));
        return out;
    }
    // The cast gives null for anything but a QLineEdit, so the tests that use it rely on
    // QtdCabecalho being one.
    QLineEdit* quantidade() { return qobject_cast<QLineEdit*>(f->QtdCabecalho); }
};

// The steps share one order and build on each other: each product typed replaces the one before,
// while the component lines stay. Changing the order of the steps changes the expected values.
TEST_F(ProducoesEdicaoTest, TheProductBoxTakesArticlesReferencesAndClearsTheUnknown) {
    // A composite appends its components after the lines already there.
    componente(QStringLiteral("B"), 5);
    produto(QStringLiteral("K"));
    EXPECT_EQ(m()->value("CODIGO").toString(), QStringLiteral("K"));
    EXPECT_EQ(f->lblNomeArtigo->text(), QString::fromUtf8(" Portão"));
    // One K takes A twice and B once, so "A 2" and "B 1" come after the "B 5" typed earlier. The
    // second B is a line of its own and isn't added to the first.
    EXPECT_EQ(linhas(), (QStringList{"B 5", "A 2", "B 1"}));
    EXPECT_TRUE(quantidade()->isEnabled());

    // A grid article starts at 0 and locks "Quantidade:".
    produto(QStringLiteral("G"));
    EXPECT_DOUBLE_EQ(m()->value("QTD").toDouble(), 0);
    EXPECT_FALSE(quantidade()->isEnabled());
    // Replacing the composite by an article without components takes nothing away: the typed line
    // and the two brought by K are still there.
    EXPECT_EQ(linhas().size(), 3);

    // A reference: its article's name, size and colour.
    produto(QStringLiteral("NAZ42"));
    // NAZ42 is no article code but a row of ARTIGOS_GRELHAS for the article N, so the order must
    // be marked as made of a reference and take size and colour from that row.
    EXPECT_TRUE(m()->value("IS_REFERENCIA").toBool());
    EXPECT_EQ(m()->value("HOR").toString().trimmed(), QStringLiteral("AZUL"));
    EXPECT_EQ(m()->value("VER").toString().trimmed(), QStringLiteral("42"));
    EXPECT_EQ(f->lblNomeArtigo->text(), QStringLiteral(" NOME  AZUL  42"));
    EXPECT_TRUE(quantidade()->isEnabled());
    // The quantity was 0 and locked after G; a reference has to bring it back to 1 and unlock the
    // box.
    EXPECT_DOUBLE_EQ(m()->value("QTD").toDouble(), 1);

    // Unknown: nothing of the product is left.
    produto(QStringLiteral("NADA"));
    // The code must be null, and the flag left by NAZ42 must go too, or the order would still
    // count as one for a reference.
    EXPECT_TRUE(m()->value("CODIGO").isNull());
    EXPECT_FALSE(m()->value("IS_REFERENCIA").toBool());
    EXPECT_TRUE(f->lblNomeArtigo->text().isEmpty());
    EXPECT_EQ(f->beCodigoArtigo->text(), QString());

    // "X" empties the box.
    f->beCodigoArtigo->setText(QStringLiteral("A"));
    // The text was set without Enter, so the button is tested on something typed but not yet
    // looked up.
    f->btnLimparArtigo->click();
    EXPECT_TRUE(f->beCodigoArtigo->text().isEmpty());
}

// The quantity is changed in the record, not in the box, so the recalculation has to follow the
// field whoever writes it.
TEST_F(ProducoesEdicaoTest, TheQuantityRecalculatesEveryComponent) {
    produto(QStringLiteral("K"));
    // At least two, not exactly two, since an empty line for typing may stand beside the
    // components of K.
    ASSERT_EQ(l()->recordCount() >= 2, true);
    m()->setValue("QTD", 3.0);
    EXPECT_DOUBLE_EQ(m()->value("QTD_TOTAL").toDouble(), 3);
    QStringList totais;
    for (l()->first(); !l()->eof(); l()->next())
        if (!l()->value("Codigo").toString().isEmpty())
            totais << QString::number(l()->value("QtdTotal").toDouble());
    // Three gates at 2 A and 1 B each: 3 × 2 = 6 and 3 × 1 = 3.
    EXPECT_EQ(totais, (QStringList{"6", "3"}));
}

// Here K is a component and not the product, so its children are lines that hang on K's line: they
// follow its quantity and are deleted with it.
TEST_F(ProducoesEdicaoTest, ACompositeComponentBringsItsChildrenWhichFollowAndGoWithIt) {
    componente(QStringLiteral("K"), 1);
    EXPECT_EQ(linhas(), (QStringList{"K 1", "A 2", "B 1"}));
    // linhas() left the cursor at the end, and edit() works on the current line, so K has to be
    // found again.
    ASSERT_TRUE(l()->locate("Codigo", QStringLiteral("K")));
    l()->edit();
    l()->setValue("Qtd", 3.0);
    l()->post();
    // The children keep the proportions of the composite: 3 × 2 = 6 of A and 3 × 1 = 3 of B.
    EXPECT_EQ(linhas(), (QStringList{"K 3", "A 6", "B 3"}));
    ASSERT_TRUE(l()->locate("Codigo", QStringLiteral("K")));
    // One delete on the parent must empty the grid. If the children stayed, the message would list
    // them.
    l()->deleteRecord();
    EXPECT_TRUE(linhas().isEmpty()) << linhas().join(QLatin1Char(';')).toStdString();
}

// Follows a labour row from its insertion to its value, which is the span in hours times
// VALOR_HORA, and checks that the label of the labour cost follows each post.
TEST_F(ProducoesEdicaoTest, LabourRowsStartAtNothingAndAreValuedByTheirSpan) {
    // Set in the header before the row is inserted, because a new labour row takes its technician
    // from there.
    m()->setValue("TECNICO_PK", QStringLiteral("T1"));
    MemTable* t = f->Producao()->TblMemDocTempos();
    ASSERT_TRUE(f->TemposActions->run(kv::ui::TDataSetActions::Insert));
    // A new row starts and ends at midnight of today. With both ends equal the span is zero, so a
    // row posted untouched adds no cost.
    const QDateTime meiaNoite(QDate::currentDate(), QTime(0, 0));
    EXPECT_EQ(t->value("TECNICO_PK").toString(), QStringLiteral("T1"));
    EXPECT_EQ(t->value("INICIO").toDateTime(), meiaNoite);
    EXPECT_EQ(t->value("FIM").toDateTime(), meiaNoite);
    EXPECT_EQ(t->value("DURACAO_HORAS").toString(), QStringLiteral("00:00:00"));
    EXPECT_DOUBLE_EQ(t->value("VALOR_TOTAL").toDouble(), 0);
    // Posted as it came, it is worth nothing.
    ASSERT_TRUE(f->TemposActions->run(kv::ui::TDataSetActions::Post));
    EXPECT_DOUBLE_EQ(t->value("VALOR_TOTAL").toDouble(), 0);
    EXPECT_EQ(f->lblCustoMaoObra->text(), QStringLiteral("0,00"));

    ASSERT_TRUE(f->TemposActions->run(kv::ui::TDataSetActions::Edit));
    // From midnight to 02:00 is two hours, and at 10 an hour that makes 20. The start is the one
    // the row was inserted with.
    t->setValue("FIM", QDateTime(QDate::currentDate(), QTime(2, 0)));
    t->setValue("VALOR_HORA", 10.0);
    ASSERT_TRUE(f->TemposActions->run(kv::ui::TDataSetActions::Post));
    EXPECT_EQ(t->value("DURACAO_HORAS").toString(), QStringLiteral("02:00:00"));
    EXPECT_DOUBLE_EQ(t->value("VALOR_TOTAL").toDouble(), 20);
    EXPECT_EQ(f->lblCustoMaoObra->text(), QStringLiteral("20,00"));

    // A night shift.
    ASSERT_TRUE(f->TemposActions->run(kv::ui::TDataSetActions::Insert));
    // Both times carry today's date, so the end comes before the start. The span is then counted
    // across midnight: 2 hours up to 24:00 and 6 after it make 8, not a negative duration.
    t->setValue("INICIO", QDateTime(QDate::currentDate(), QTime(22, 0)));
    t->setValue("FIM", QDateTime(QDate::currentDate(), QTime(6, 0)));
    ASSERT_TRUE(f->TemposActions->run(kv::ui::TDataSetActions::Post));
    EXPECT_EQ(t->value("DURACAO_HORAS").toString(), QStringLiteral("08:00:00"));
}

// With DOC_ROS set, a labour row is still valued at once, but the header's CUSTO_MAO_OBRA stays
// behind until the order is saved.
TEST_F(ProducoesEdicaoTest, WithRecalculationOnSavingTheLabourTotalWaitsForTheSave) {
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_ROS = 1 WHERE CODIGO = 'OP';"));
    // The type was changed while the editor was open. Closing it and clearing FilesOpened makes
    // the next opening start over, so that it works with the changed type.
    f->close();
    f->FilesOpened = false;
    ASSERT_NO_FATAL_FAILURE(abrir());
    produto(QStringLiteral("A"));
    // The product goes to warehouse 1 because componente() takes its parts from 2, and the two may
    // not be the same.
    m()->setValue("ARMAZEM_ID", 1);
    componente(QStringLiteral("B"), 1);
    MemTable* t = f->Producao()->TblMemDocTempos();
    ASSERT_TRUE(f->TemposActions->run(kv::ui::TDataSetActions::Insert));
    t->setValue("FIM", QDateTime(QDate::currentDate(), QTime(2, 0)));
    t->setValue("VALOR_HORA", 10.0);
    ASSERT_TRUE(f->TemposActions->run(kv::ui::TDataSetActions::Post));
    EXPECT_DOUBLE_EQ(t->value("VALOR_TOTAL").toDouble(), 20);
    // The row already shows 20 and the header still 0; this gap is what the setting brings.
    EXPECT_DOUBLE_EQ(m()->value("CUSTO_MAO_OBRA").toDouble(), 0);
    texts.clear();
    f->GuardarDocumento();
    // Read from the table, not from the screen, so it proves that the save worked the total out
    // before writing it. If the save was refused, the messages it showed are printed.
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT CUSTO_MAO_OBRA FROM PRODUCOES WHERE TIPO_DOC = 'OP'")).toDouble(),
        20)
        << texts.join(QLatin1Char('\n')).toStdString();
}

// Three situations in one order: typing a serial-numbered product asks without forcing the dialog,
// the box's button forces it, and on a closed order the button goes to the other hook, which just
// shows the numbers.
TEST_F(ProducoesEdicaoTest, TheProductsSerialNumbersAreAskedWhenMadeAndShownWhenClosed) {
    // Closed, the production stays on screen.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET DOC_FNA = 1 WHERE CODIGO = 'OP';"));
    f->close();
    f->FilesOpened = false;
    ASSERT_NO_FATAL_FAILURE(abrir());
    produto(QStringLiteral("S"));
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_TRUE(pedidos[0].entrada);
    EXPECT_FALSE(pedidos[0].mostrar);
    pedidos.clear();
    produto(QStringLiteral("SA"));
    // SA has AUTO_NUMSERIES, so typing it must not ask. The button below still does, with
    // `mostrar` true.
    EXPECT_TRUE(pedidos.isEmpty());
    // The box's button asks with the dialog while the production is changed.
    f->btnNumSeriesArtigo->click();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_TRUE(pedidos[0].mostrar);
    // A closed production only shows them.
    produto(QStringLiteral("S"));
    m()->setValue("ARMAZEM_ID", 1);
    // The hook only records, so the number the product needs is put in by hand. LINHA -1 ties it
    // to the product itself and not to a component line.
    MemTable* n = f->Documento->TblMemDocNumSeries();
    n->append();
    n->setValue("CODIGO", QStringLiteral("S"));
    n->setValue("NUMSERIE", QStringLiteral("N1"));
    n->setValue("LINHA", -1);
    n->post();
    componente(QStringLiteral("A"), 1);
    l()->edit();
    // Without a cost the order would be worth zero, and a closing refuses that unless the type
    // allows it.
    l()->setValue("Custo_Un", 5.0);
    l()->post();
    texts.clear();
    f->FecharDocumento();
    ASSERT_EQ(f->lblEstado->text(), QStringLiteral("FECHADO")) << texts.join(QLatin1Char('|')).toStdString();
    int vistos = 0;
    // Set after the closing, so a count of 1 comes from the button alone.
    f->Edicao()->MostrarNumerosSerieProduto = [&] { ++vistos; };
    pedidos.clear();
    f->btnNumSeriesArtigo->click();
    EXPECT_TRUE(pedidos.isEmpty());
    EXPECT_EQ(vistos, 1);
}

TEST_F(ProducoesEdicaoTest, TheRibbonsWarehouseMovesTheComponentsAndTheirNumbersGo) {
    // A serial-numbered component leaving with the product made is asked for its numbers
    // after its post, without a dialog.
    QList<Pedido> componentes;
    // Replaces the hook for components; the one for the product stays as abrir() set it. It
    // returns false and leaves the quantity passed by reference as it was.
    f->Edicao()->NumerosSerieComponente = [&](bool entrada, bool mostrar, double&) {
        componentes << Pedido{entrada, mostrar};
        return false;
    };
    m()->setValue("ARMAZEM_ID", 1);
    componente(QStringLiteral("A"), 1);
    componente(QStringLiteral("S"), 1);
    // Two components were posted and one request came: A has no serial numbers and isn't asked
    // about.
    ASSERT_EQ(componentes.size(), 1);
    EXPECT_FALSE(componentes[0].entrada);
    EXPECT_FALSE(componentes[0].mostrar);
    MemTable* n = f->Producao()->TblMemLinhasNumSeries();
    n->append();
    n->setValue("CODIGO", QStringLiteral("S"));
    n->setValue("NUMSERIE", QStringLiteral("S-1"));
    // Ties the number to the line of S, which is still the current one. It has to be read before
    // armazens() moves the cursor.
    n->setValue("LINHA", l()->value("Linha"));
    n->post();
    const auto armazens = [&] {
        QStringList out;
        for (l()->first(); !l()->eof(); l()->next()) out << l()->value("Armazem").toString();
        return out;
    };
    // The product's own warehouse: refused, and the box shows the lines' still.
    f->cbArmazemLinhas->setValue(1);
    emit f->cbArmazemLinhas->valueChosen(1);
    EXPECT_EQ(armazens(), (QStringList{"2", "2"}));
    // A refused move must have no side effect: the lines stay in 2 and the number chosen there is
    // kept.
    EXPECT_EQ(n->recordCount(), 1);
    EXPECT_EQ(f->cbArmazemLinhas->value().toInt(), 2);
    // Another: every line goes, and the numbers chosen in the old one with them.
    f->cbArmazemLinhas->setValue(3);
    emit f->cbArmazemLinhas->valueChosen(3);
    EXPECT_EQ(armazens(), (QStringList{"3", "3"}));
    // The numbers were chosen from the stock of warehouse 2 and say nothing about warehouse 3, so
    // they go when the lines move.
    EXPECT_EQ(n->recordCount(), 0);
    // The choice holds for later lines too: a new one starts in 3. It is cancelled afterwards, so
    // no half-typed line is left.
    l()->append();
    EXPECT_EQ(l()->value("Armazem").toInt(), 3);
    l()->cancel();
}

TEST_F(ProducoesEdicaoTest, AComponentsBatchIsChosenAmongThoseInItsWarehouse) {
    m()->setValue("ARMAZEM_ID", 1);
    // The component leaves warehouse 2: its batches there are offered, the oldest first.
    QStringList oferecidos;
    bool primeiroLote = true;
    // Installed before the line is typed, because the dialog opens inside componente() and holds
    // it there until the handler closes the window.
    kvtest::onModal<TLotesOutForm>([&](TLotesOutForm* w) {
        for (w->ibtStockLotes->first(); !w->ibtStockLotes->eof(); w->ibtStockLotes->next())
            oferecidos << w->ibtStockLotes->value("LOTE").toString();
        // The loop above ended past the last batch. Without going back, F4 would not be taking the
        // first one offered.
        w->ibtStockLotes->first();
        // Button 0 is offered for what enters only.
        primeiroLote = w->btnPrimeiro->isEnabled();
        QTest::keyClick(w->beNumeroLote, Qt::Key_F4);
    });
    componente(QStringLiteral("L"), 2);
    // L-LOJA is the oldest of the three but lies in warehouse 3, so it isn't offered to a line
    // that leaves 2.
    EXPECT_EQ(oferecidos, (QStringList{"L-VELHO", "L-NOVO"}));
    EXPECT_FALSE(primeiroLote);
    const int linha = l()->value("Linha").toInt();
    EXPECT_EQ(l()->value("LOTE").toString(), QStringLiteral("L-VELHO"));
    // The stock of L-VELHO in warehouse 2, not the 10 that both batches hold there together.
    EXPECT_DOUBLE_EQ(l()->value("QtdStk").toDouble(), 4);
    MemTable* lotes = f->Producao()->TblMemDocLotes();
    const auto linhasDeLote = [&] {
        QStringList out;
        for (lotes->first(); !lotes->eof(); lotes->next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(lotes->value("LINHA").toString(), lotes->value("LOTE").toString(),
                            lotes->value("ARMAZEM_ID").toString(),
                            QString::number(lotes->value("VALOR").toDouble()));
        return out;
    };
    // Line number, batch, warehouse 2 and quantity 2. The quantity is the one typed in the line,
    // well within the 4 in stock.
    EXPECT_EQ(linhasDeLote(), QStringList{QStringLiteral("%1 L-VELHO 2 2").arg(linha)});

    // The "Lote" cell asks again; a cancelled choice leaves the batch chosen.
    kvtest::onModal<TLotesOutForm>([](TLotesOutForm* w) { w->btnCancelar->click(); });
    // Asks again although the line already has a batch. The cancelled dialog must neither clear it
    // nor add a second batch row.
    f->CheckForLotes(true);
    EXPECT_EQ(l()->value("LOTE").toString(), QStringLiteral("L-VELHO"));
    EXPECT_EQ(linhasDeLote().size(), 1);
}

// The label and the window title are checked together, since both must give the client's name or
// the same reason for not having one.
TEST_F(ProducoesEdicaoTest, TheClientBoxShowsTheClientOrWhyNot) {
    const QString titulo = QString::fromUtf8("ORDEM DE PRODUÇÃO");
    const QString emFalta = QString::fromUtf8("ENTIDADE NÃO DEFINIDA OU NÃO ENCONTRADA!");
    EXPECT_EQ(f->lblNomeCliente->text(), emFalta);
    EXPECT_EQ(f->windowTitle(), titulo + QStringLiteral(" - ") + emFalta);

    // The moves through the list by ID: next, previous, then both ends (the inactive
    // C13 is not kept).
    const QString primeiro =
        workValue(QStringLiteral("SELECT FIRST 1 PK FROM CLIENTES WHERE PK > '' ORDER BY ID"))
            .toString()
            .trimmed();
    // The ends of the list are asked of the database instead of being written down, so clients it
    // holds besides those of kDados don't upset the test.
    const QString ultimo =
        workValue(QStringLiteral("SELECT FIRST 1 PK FROM CLIENTES WHERE PK > '' ORDER BY ID DESC"))
            .toString()
            .trimmed();
    m()->setValue("CLIENTE_PK", QStringLiteral("C11"));
    // Each step starts from the client the one before it left, so the order counts: from C11 to
    // C12, back to C11, then the first and the last. If the last by ID is the inactive C13, the
    // field is expected to end up empty.
    const struct {
        int botao;
        QString pk;
    } passos[] = {
        {2, "C12"}, {1, "C11"}, {0, primeiro}, {3, ultimo == QLatin1String("C13") ? QString() : ultimo}};
    for (const auto& p : passos) {
        // The buttons are found by object name, numbered 0 to 3: first, previous, next and last.
        auto* b = f->findChild<QToolButton*>(QStringLiteral("ClienteNavegar%1").arg(p.botao));
        ASSERT_TRUE(b);
        b->click();
        EXPECT_EQ(m()->value("CLIENTE_PK").toString().trimmed(), p.pk) << p.botao;
    }
    m()->setValue("CLIENTE_PK", QStringLiteral("C12"));
    EXPECT_EQ(f->lblNomeCliente->text(), QString::fromUtf8("Metalúrgica Sá"));
    EXPECT_EQ(f->windowTitle(), titulo + QString::fromUtf8(" - Metalúrgica Sá"));

    // Written straight to the field, an inactive client gives the notice in place of its name, in
    // the label and in the title alike.
    m()->setValue("CLIENTE_PK", QStringLiteral("C13"));
    EXPECT_EQ(f->lblNomeCliente->text(), QStringLiteral("ENTIDADE INACTIVA!"));
    EXPECT_EQ(f->windowTitle(), titulo + QStringLiteral(" - ENTIDADE INACTIVA!"));

    m()->setValue("CLIENTE_PK", QStringLiteral("C11"));
    f->findChild<QToolButton*>(QStringLiteral("btnLimparCliente"))->click();
    EXPECT_TRUE(m()->value("CLIENTE_PK").isNull());
    EXPECT_EQ(f->lblNomeCliente->text(), emFalta);
}

// The key handler of the grid is called directly with made-up events, so no cell editor has to be
// open. It returns true when it has dealt with the key itself.
TEST_F(ProducoesEdicaoTest, KeysOfTheComponentGrid) {
    componente(QStringLiteral("A"), 1);
    ASSERT_TRUE(l()->locate("Codigo", QStringLiteral("A")));
    l()->edit();
    l()->setValue("tipo_qtd", 0);
    QKeyEvent virgula(QEvent::KeyPress, Qt::Key_Comma, Qt::NoModifier, QStringLiteral(","));
    EXPECT_TRUE(f->LinhasGridView->editKeyDown(QStringLiteral("Qtd"), &virgula));
    // F3 in "Custo Un.": the cost of a box of 12.
    l()->setValue("QtdFactor", 12.0);
    l()->setValue("Custo_Un", 1.5);
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    EXPECT_TRUE(f->LinhasGridView->editKeyDown(QStringLiteral("Custo_Un"), &f3));
    EXPECT_DOUBLE_EQ(l()->value("Custo_Un").toDouble(), 18);
}

TEST_F(ProducoesEdicaoTest, DeletingAllLinesLeavesOneEmptyLine) {
    componente(QStringLiteral("A"), 2);
    componente(QStringLiteral("B"), 1);
    // Cleared so that the question found below can only come from this action.
    texts.clear();
    f->EliminarTodasLinhasButton->trigger();
    EXPECT_TRUE(texts.contains(QStringLiteral("Quer eliminar todas as linhas do documento?"))) << shown();
    // The one line left is a new one, empty, being typed in.
    EXPECT_EQ(l()->recordCount(), 0);
    EXPECT_EQ(l()->state(), DataSetState::Insert);
    EXPECT_TRUE(l()->value("Codigo").toString().isEmpty());
    // The header total must follow the deletion and not keep the cost of the lines that are gone.
    EXPECT_DOUBLE_EQ(m()->value("CUSTO_ARTIGOS").toDouble(), 0);
}

TEST_F(ProducoesEdicaoTest, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // Skipped unless the variable names a folder, so a normal run writes no pictures.
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    QDir().mkpath(out);
    main->resize(1366, 768);
    main->show();
    m()->setValue("TECNICO_PK", QStringLiteral("T1"));
    produto(QStringLiteral("K"));
    m()->setValue("CLIENTE_PK", QStringLiteral("C11"));
    MemTable* t = f->Producao()->TblMemDocTempos();
    f->TemposActions->run(kv::ui::TDataSetActions::Insert);
    // A night shift of 8 hours at 12.5 puts 100 in the labour cost, which gives the pictures
    // something to show.
    t->setValue("INICIO", QDateTime(QDate::currentDate(), QTime(22, 0)));
    t->setValue("FIM", QDateTime(QDate::currentDate(), QTime(6, 0)));
    t->setValue("VALOR_HORA", 12.5);
    f->TemposActions->run(kv::ui::TDataSetActions::Post);
    // Lets the event loop run for a moment, so the window is laid out and painted before it is
    // grabbed.
    QTest::qWait(50);
    main->grab().save(out + QStringLiteral("/producao-edicao-artigos.png"));
    f->pcMain->setCurrentWidget(f->tsMaoObra);
    QTest::qWait(50);
    main->grab().save(out + QStringLiteral("/producao-edicao-tempos.png"));
    f->pcMain->setCurrentWidget(f->tsNumSeries);
    QTest::qWait(50);
    main->grab().save(out + QStringLiteral("/producao-edicao-series.png"));
    // A batch component's choice, over the editor.
    f->pcMain->setCurrentIndex(0);
    kvtest::onModal<TLotesOutForm>([out](TLotesOutForm* w) {
        QTest::qWait(50);
        // Grabs the screen and not a widget, which is how the dialog comes out lying over the
        // editor. The next line takes the dialog alone.
        QApplication::primaryScreen()->grabWindow(0).save(out + QStringLiteral("/producao-edicao-lote.png"));
        w->grab().save(out + QStringLiteral("/producao-edicao-lote-dialogo.png"));
        // Closes the dialog without a choice; componente() below can't return until that happens.
        w->reject();
    });
    componente(QStringLiteral("L"), 2);
}

} // namespace producoes_edicao_test
