// The lines and attachments of a works movement, the article look-up of a line, the
// company's decimals, and a long register read a page at a time with its totals over
// every row.
#include "CompanyFixture.h"
#include "QStringPrinter.h"
#include "TestSupport.h"

#include "core/common/engine/Anexos.h"
#include "core/common/engine/DataSetConditions.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FilterCriteria.h"
#include "platform/db/Db.h"
#include "works/movimentos/engine/MovimentosObras.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kv;

// A pure calculation with no database behind it. Worked rows: 4 x 2.5 less 1 is 9, 23% of that is
// 2.07, so the total is 11.07; a price of 12.3 with 23% contained in it splits into 12.3 / 1.23 =
// 10 and 2.3 of tax; 11 at a rate of 1.10 is 10 in the base currency, while a rate of 0 leaves 6
// as 6.
TEST(ValoresLinha, AmountsOfALine) {
    const struct {
        const char* what;
        TValoresLinha typed;
        std::optional<int> tipoValor;
        double cambio;
        TBotaoValor botao;
        double x;
        double qtd, preco, imposto, total, qtdTotal, totalBase;
    } cases[] = {
        {"a credit stores its line negative", {2, 5}, 1, 1, TBotaoValor::Nenhum, 0, -2, -5, 0, -10, -2, -10},
        {"tax on the line less its discount", {4, 2.5, 1}, 0, 1, TBotaoValor::ImpostoSobreBase, 23, 4, 2.5, 2.07,
         11.07, 4, 11.07},
        {"tax contained in the price", {1, 12.3}, 0, 1, TBotaoValor::ImpostoIncluido, 23, 1, 10, 2.3, 12.3, 1,
         12.3},
        {"dollars at 1.10", {1, 11}, 0, 1.10, TBotaoValor::Nenhum, 0, 1, 11, 0, 11, 1, 10},
        {"a rate of 0 counts 1", {3, 2}, 0, 0, TBotaoValor::Nenhum, 0, 3, 2, 0, 6, 3, 6},
    };
    for (const auto& c : cases) {
        // x is the percentage that goes with the button and is 0 where no button is pressed. For
        // the credit, quantity and price both come back negative, yet the total is -10 and not the
        // +10 their product would give, so the total cannot be rebuilt from the stored signs.
        const TValoresLinha l = CalcularValoresLinha(c.typed, c.tipoValor, c.cambio, c.botao, c.x);
        EXPECT_DOUBLE_EQ(l.qtd, c.qtd) << c.what;
        EXPECT_DOUBLE_EQ(l.preco, c.preco) << c.what;
        EXPECT_DOUBLE_EQ(l.impostoValor, c.imposto) << c.what;
        EXPECT_DOUBLE_EQ(l.total, c.total) << c.what;
        EXPECT_DOUBLE_EQ(l.qtdTotal, c.qtdTotal) << c.what;
        EXPECT_DOUBLE_EQ(l.totalBase, c.totalBase) << c.what;
    }
    // The discount button: a percentage of quantity times price.
    EXPECT_DOUBLE_EQ(CalcularValoresLinha({4, 2.5}, 0, 1, TBotaoValor::DescontoPercent, 10).desconto, 1);
}

namespace {

// Works 7 open with suppliers 3 and 7; articles A1 and B2 and B2's code "X-9" at both
// suppliers (3 for A1, 7 for B2); headings; dollars at 1.10.
const char* const kDetalhes =
    "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
    "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (3, 'F3', 'Tintas Norte');\n"
    "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (7, 'F7', 'Ferragens Lda');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Edifício Sol');\n"
    "INSERT INTO ARTIGOS (ID, CODIGO, NOME, UNIDADE_ID, TIPO_ARTIGO) VALUES (1, 'A1', 'Tinta branca', 'LT', 0);\n"
    "INSERT INTO ARTIGOS (ID, CODIGO, NOME, UNIDADE_ID, TIPO_ARTIGO) VALUES (2, 'B2', 'Parafuso', 'UN', 2);\n"
    "UPDATE OR INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO) VALUES ('A1', 7.5) MATCHING (CODIGO);\n"
    "UPDATE OR INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO) VALUES ('B2', 0.2) MATCHING (CODIGO);\n"
    "INSERT INTO ARTIGOS_CODIGOS (ID, ARTIGO_ID, CODIGO, FORNECEDOR_ID) VALUES (1, 'A1', 'X-9', 3);\n"
    "INSERT INTO ARTIGOS_CODIGOS (ID, ARTIGO_ID, CODIGO, FORNECEDOR_ID) VALUES (2, 'B2', 'X-9', 7);\n"
    "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('002', 'Estrutura', 'Estrutura');\n"
    "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('002.001', 'Betão', 'Estrutura / Betão');\n";

// Each test starts from the same seed and a logged-in user, then opens its own TMovimentosObras.
// valor() reads the tables directly, so a check through it sees what was stored and not what a
// dataset holds in memory.
struct DetalhesMovimentoTest : kvtest::CompanyFixture {
    static constexpr int kUser = 50;
    void SetUp() override {
        // A fatal failure inside a helper returns from that helper alone; the wrapper makes it
        // stop SetUp too, before the statements that need an open company.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kDetalhes)));
        // The currency goes to dm->MainDatabase(), unlike the seed above, which goes in with the
        // company. MATCHING makes it an update where USD already exists.
        exec(dm->MainDatabase(),
             QStringLiteral("UPDATE OR INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO, COTACAO) "
                            "VALUES ('USD', 'Dólar', 1.10) MATCHING (MOEDA_ID);"));
        logIn(kUser, QStringLiteral("RUI"), false);
        answer = kv::AnswerYes;
        // The tests open, add, change and delete movements, so the user gets all four rights.
        grant(kUser, 20031, QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1"));
        texts.clear();
    }
    void TearDown() override {
        // The hooks set by the attachments test capture its local variables by reference, and
        // those are gone once the test body ends. Empty hooks replace them, and the default
        // configuration undoes usaLink, before the base class tears down.
        dm->Anexos().setFileChooser({});
        dm->Anexos().setUrlOpener({});
        dm->Anexos().setConfig({});
        kvtest::CompanyFixture::TearDown();
    }
    QVariant valor(const QString& sql, const QVariantMap& params = {}) {
        return kvtest::scalar(db(), sql, params);
    }
    // A saved cost of supplier `entidade` on works 7.
    void novoCusto(TMovimentosObras& r, const QString& doc, int entidade = 7, const QString& moeda = "EUR") {
        // Works, document type and ID are not set here, so what the tests later read in them was
        // filled in by the register. The date and the 23% rate matter beyond the movement itself,
        // as new lines take them as defaults, and the supplier decides which article an ambiguous
        // code means.
        FibDataSet& m = r.Movimentos();
        m.append();
        m.setValue(QStringLiteral("DATA"), QDate(2024, 3, 10));
        m.setValue(QStringLiteral("DOCUMENTO"), doc);
        m.setValue(QStringLiteral("ENTIDADE_ID"), entidade);
        m.setValue(QStringLiteral("IMPOSTO_TAXA"), 23);
        m.setValue(QStringLiteral("MOEDA_ID"), moeda);
        m.setValue(QStringLiteral("VALOR"), 100);
        // The movement has to be saved before it can take lines or attachments. This assertion
        // only leaves the helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(r.Guardar()) << shown();
    }
    void linha(TMovimentosObras& r, double qtd, double preco, double desconto, TBotaoValor botao, double taxa) {
        FibDataSet& l = r.Detalhes();
        l.append();
        l.setValue(QStringLiteral("DESIGNACAO"), QStringLiteral("Linha"));
        l.setValue(QStringLiteral("QTD"), qtd);
        l.setValue(QStringLiteral("PRECO"), preco);
        l.setValue(QStringLiteral("DESCONTO"), desconto);
        // The recalculation works on the row being edited, so it comes after the inputs are set
        // and before the post that stores its results. For 2 x 10 with 23% on top it gives 4.60 of
        // tax and a total of 24.60.
        r.RecalcDetalhe(l, botao, taxa);
        l.post();
    }
};

} // namespace

TEST_F(DetalhesMovimentoTest, LinesFollowTheirMovementAndTakeItsDefaults) {
    TMovimentosObras r(*dm, TRegMovTipoDlg::rmtdCustos);
    ASSERT_TRUE(r.OpenFiles()) << shown();
    FibDataSet& m = r.Movimentos();
    FibDataSet& l = r.Detalhes();

    // A movement still being typed takes no line and no attachment.
    m.append();
    for (FibDataSet* ds : {&l, &r.Anexos()}) {
        // Cleared on each round, so the comparison below proves one message per refused append and
        // nothing carried over from the other dataset.
        texts.clear();
        EXPECT_ANY_THROW(ds->append());
        EXPECT_EQ(texts, QStringList{QStringLiteral("Guarde o registo do documento principal primeiro!!")});
    }
    // Drops the unsaved movement, so that novoCusto starts on a row of its own.
    m.cancel();

    ASSERT_NO_FATAL_FAILURE(novoCusto(r, QStringLiteral("F1")));
    // This line is opened just to look at its defaults and is cancelled below, which keeps it out
    // of the count of two lines further on.
    l.append();
    EXPECT_EQ(l.value(QStringLiteral("OBRA_ID")).toInt(), 7);
    EXPECT_EQ(l.value(QStringLiteral("DATA")).toDate(), QDate(2024, 3, 10));
    EXPECT_EQ(l.value(QStringLiteral("TIPO_DOC")), m.value(QStringLiteral("TIPO_DOC")));
    EXPECT_EQ(l.value(QStringLiteral("TIPOMOV")).toInt(), 0);
    EXPECT_DOUBLE_EQ(l.value(QStringLiteral("IMPOSTO_TAXA")).toDouble(), 23);
    l.cancel();

    linha(r, 2, 10, 0, TBotaoValor::ImpostoSobreBase, 23);
    linha(r, 4, 2.5, 1, TBotaoValor::ImpostoSobreBase, 23);
    // Results come back in the order asked. The lines are 20 + 4.60 = 24.60 and 9 + 2.07 = 11.07,
    // hence 35.67 in total and 6.67 of tax.
    const QVector<QVariant> somas = l.serverAggregates({{QStringLiteral("TOTAL"), FibDataSet::Aggregate::Sum},
                                                        {QStringLiteral("IMPOSTO_VALOR"), FibDataSet::Aggregate::Sum},
                                                        {QStringLiteral("ID"), FibDataSet::Aggregate::Count}});
    EXPECT_DOUBLE_EQ(somas[0].toDouble(), 35.67);
    EXPECT_DOUBLE_EQ(somas[1].toDouble(), 6.67);
    EXPECT_EQ(somas[2].toInt(), 2);
    // Kept now because the next novoCusto makes F2 the current movement.
    const qint64 id = m.value(QStringLiteral("ID")).toLongLong();

    // Another movement shows its own lines (none); back on the first, its two.
    ASSERT_NO_FATAL_FAILURE(novoCusto(r, QStringLiteral("F2"), 7, QStringLiteral("USD")));
    EXPECT_EQ(l.recordCount(), 0);
    linha(r, 1, 11, 0, TBotaoValor::Nenhum, 0);
    // The dollars' line carries its currency and base amounts.
    EXPECT_EQ(valor(QStringLiteral("SELECT MOEDA_ID || ' ' || CAST(TOTAL_BASE AS NUMERIC(18,2)) FROM "
                                   "OBRAS_MOVIMENTOS_DETALHE WHERE TOTAL = 11"))
                  .toString(),
              QStringLiteral("USD 10.00"));
    // Moving the master is enough to bring its lines back; it also makes F1 the movement that
    // Eliminar acts on.
    ASSERT_TRUE(m.locate(QStringLiteral("ID"), id));
    EXPECT_EQ(l.recordCount(), 2);

    // Deleting the movement takes its lines and attachments with it.
    exec(QStringLiteral("INSERT INTO OBRAS_MOVIMENTOS_ANEXOS (OBRA_ID, PARENT_ID, FICHEIRO) VALUES (7, %1, 'a.txt');")
             .arg(id));
    ASSERT_TRUE(r.Eliminar()) << shown();
    // Counts cannot be negative, so a sum of 0 means both tables are empty for this movement. The
    // attachment was inserted by plain SQL and not through r.Anexos(), and it has to go as well.
    // RDB$DATABASE is Firebird's one-row table, used here to select an expression.
    EXPECT_EQ(valor(QStringLiteral("SELECT (SELECT COUNT(*) FROM OBRAS_MOVIMENTOS_DETALHE WHERE PARENT_ID = :ID) + "
                                   "(SELECT COUNT(*) FROM OBRAS_MOVIMENTOS_ANEXOS WHERE PARENT_ID = :ID) FROM "
                                   "RDB$DATABASE"),
                    {{"ID", id}})
                  .toInt(),
              0);
}

TEST_F(DetalhesMovimentoTest, ALineTakesTheArticleOfItsCode) {
    TMovimentosObras r(*dm, TRegMovTipoDlg::rmtdCustos);
    ASSERT_TRUE(r.OpenFiles()) << shown();
    // Supplier 7 is spelled out because the X-9 case rests on it: in the seed the same code
    // belongs to A1 for supplier 3.
    ASSERT_NO_FATAL_FAILURE(novoCusto(r, QStringLiteral("F1"), 7));
    FibDataSet& l = r.Detalhes();
    const struct {
        const char* codigo;
        // A null ref marks a code that finds no article and sends the case to the else branch,
        // where unit, price and type are not compared.
        const char* ref, *designacao, *unidade;
        double preco;
        int tipo;
    } cases[] = {
        {"a1", "A1", "Tinta branca", "LT", 7.5, 0},
        // Held for suppliers 3 and 7: the movement is supplier 7's.
        {"X-9", "B2", "Parafuso", "UN", 0.2, 2},
        {"NADA", nullptr, "", nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        l.append();
        // Setting the field is what triggers the look-up; nothing else is called before the
        // checks. The code typed is replaced by the article's own, so "a1" becomes A1 and "X-9"
        // becomes B2.
        l.setValue(QStringLiteral("CODIGO"), QString::fromLatin1(c.codigo));
        if (c.ref) {
            EXPECT_EQ(l.value(QStringLiteral("REF_ARTIGO")).toString(), QString::fromLatin1(c.ref)) << c.codigo;
            EXPECT_EQ(l.value(QStringLiteral("CODIGO")).toString(), QString::fromLatin1(c.ref)) << c.codigo;
            EXPECT_EQ(l.value(QStringLiteral("UNIDADE")).toString(), QString::fromLatin1(c.unidade)) << c.codigo;
            // Nobody typed a quantity: the look-up fills in 1.
            EXPECT_DOUBLE_EQ(l.value(QStringLiteral("QTD")).toDouble(), 1) << c.codigo;
            EXPECT_DOUBLE_EQ(l.value(QStringLiteral("PRECO")).toDouble(), c.preco) << c.codigo;
            EXPECT_EQ(l.value(QStringLiteral("TIPO_ARTIGO")).toInt(), c.tipo) << c.codigo;
        } else {
            // An unknown code does not stay on the line: CODIGO is emptied along with the
            // reference.
            EXPECT_TRUE(l.value(QStringLiteral("REF_ARTIGO")).isNull()) << c.codigo;
            EXPECT_TRUE(l.value(QStringLiteral("CODIGO")).toString().isEmpty()) << c.codigo;
        }
        EXPECT_EQ(l.value(QStringLiteral("DESIGNACAO")).toString(), QString::fromUtf8(c.designacao)) << c.codigo;
        // Nothing is posted, so each case gets a fresh line.
        l.cancel();
    }
}

TEST_F(DetalhesMovimentoTest, AttachmentsKeepTheirFileByIdOnly) {
    QTemporaryDir pasta;
    const QString ficheiro = pasta.filePath(QStringLiteral("orcamento.pdf"));
    {
        // The inner scope closes the file, and so flushes it, before the attachment code reads it.
        QFile f(ficheiro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF conteudo");
    }
    QString escolhido = ficheiro;
    // The chooser returns the variable's value at the time of the call, so assigning escolhido
    // later changes what the next ChooseFile picks.
    dm->Anexos().setFileChooser([&escolhido](const QString&, const QString&) { return escolhido; });
    QString aberto;
    // Records the path and reports success without launching a viewer.
    dm->Anexos().setUrlOpener([&aberto](const QUrl& url) {
        aberto = url.toLocalFile();
        return true;
    });
    TMovimentosObras r(*dm, TRegMovTipoDlg::rmtdCustos);
    ASSERT_TRUE(r.OpenFiles()) << shown();
    ASSERT_NO_FATAL_FAILURE(novoCusto(r, QStringLiteral("F1")));
    FibDataSet& a = r.Anexos();
    // The list's select leaves the content column out, so browsing attachments does not fetch
    // their files.
    EXPECT_FALSE(a.effectiveSelectSql().contains(QStringLiteral("DADOS"), Qt::CaseInsensitive));

    a.append();
    a.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Orçamento"));
    // ChooseFile needs a row being edited. The content is read no later than the post, which is
    // where an unreadable file fails further down.
    ASSERT_TRUE(r.AnexosFicheiros().ExecuteAnexosTableAction(AnexosService::ChooseFile));
    a.post();
    // The cast turns the content into text that can be compared; the 13 characters written above
    // fit well within 100.
    const QString dados = QStringLiteral("SELECT CAST(DADOS AS VARCHAR(100)) FROM OBRAS_MOVIMENTOS_ANEXOS WHERE ID = :ID");
    const QVariant id = a.value(QStringLiteral("ID"));
    EXPECT_EQ(valor(dados, {{"ID", id}}).toString(), QStringLiteral("%PDF conteudo"));
    EXPECT_EQ(valor(QStringLiteral("SELECT OBRA_ID FROM OBRAS_MOVIMENTOS_ANEXOS WHERE ID = :ID"), {{"ID", id}}).toInt(),
              7);

    // "Ver": a private copy handed to the opener.
    ASSERT_TRUE(r.AnexosFicheiros().ExecuteAnexosTableAction(AnexosService::OpenFile));
    ASSERT_FALSE(aberto.isEmpty());
    EXPECT_NE(QFileInfo(aberto).absoluteFilePath(), QFileInfo(ficheiro).absoluteFilePath());
    // Neither the group nor other users may read the copy.
    EXPECT_EQ(QFileInfo(aberto).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    QFile copia(aberto);
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    EXPECT_EQ(copia.readAll(), QByteArray("%PDF conteudo"));

    // A file that cannot be read is not saved, and the user is told.
    escolhido = pasta.filePath(QStringLiteral("desapareceu.pdf"));
    a.append();
    ASSERT_TRUE(r.AnexosFicheiros().ExecuteAnexosTableAction(AnexosService::ChooseFile));
    texts.clear();
    EXPECT_ANY_THROW(a.post());
    EXPECT_FALSE(texts.isEmpty());
    // The failed post leaves the row in edit, so another file could still be chosen; here it has
    // to be cancelled before the next append.
    EXPECT_TRUE(a.isEditing());
    a.cancel();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS_ANEXOS")).toInt(), 1);

    // Links only: the content stays empty.
    dm->Anexos().setConfig({.usaLink = true});
    // Back to a file that exists, so the empty content below comes from the link setting and not
    // from a failed read.
    escolhido = ficheiro;
    a.append();
    ASSERT_TRUE(r.AnexosFicheiros().ExecuteAnexosTableAction(AnexosService::ChooseFile));
    a.post();
    EXPECT_TRUE(valor(dados, {{"ID", a.value(QStringLiteral("ID"))}}).isNull());
}

TEST_F(DetalhesMovimentoTest, TheCompanysDecimalsShowOnPricesAndQuantities) {
    // Written before the register is built and opened, so the new decimals are there whenever it
    // reads them.
    exec(QStringLiteral("UPDATE TAB_GERAL SET M_DECIMAIS_PRECO = 3, M_DECIMAIS_QTD = 1;"));
    TMovimentosObras r(*dm, TRegMovTipoDlg::rmtdCustos);
    ASSERT_TRUE(r.OpenFiles()) << shown();
    EXPECT_EQ(r.Detalhes().fieldByName(QStringLiteral("PRECO")).displayFormat(), QStringLiteral("#,##0.000"));
    // The movement's amount follows the price decimals, not those of quantities.
    EXPECT_EQ(r.Movimentos().fieldByName(QStringLiteral("VALOR")).displayFormat(), QStringLiteral("#,##0.000"));
    EXPECT_EQ(r.Detalhes().fieldByName(QStringLiteral("QTD")).displayFormat(), QStringLiteral("#,##0.0"));
}

TEST_F(DetalhesMovimentoTest, ALongRegisterHoldsItsLastPagesAndCountsEveryRow) {
    // 250 costs on works 7 (documents F1.. and G..), the last of the day first read.
    {
        db::Transaction tr(db());
        tr.start();
        // I / 10 is integer division: ten movements a day, from 1 to 25 January. Even numbers give
        // F10, F12 up to F1248 and odd ones G1 up to G249; TRIM removes the blank left if 'G' is
        // padded to the length of 'F1'.
        db::Query q(tr, QStringLiteral(
                            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 250) DO BEGIN "
                            "INSERT INTO OBRAS_MOVIMENTOS (OBRA_ID, DATA, DOCUMENTO, TIPO_DOC, TIPOVALOR, VALOR, "
                            "DESCONTO, IMPOSTO_VALOR, TOTAL) VALUES (7, DATEADD(:I / 10 DAY TO DATE '2024-01-01'), "
                            "TRIM(IIF(MOD(:I, 2) = 0, 'F1', 'G')) || :I, 'VFA', 0, 10, 1, 2, 11); I = I + 1; END END"));
        q.execute();
        // Committed before the register opens, so its reads can see the rows.
        tr.commit();
    }
    TMovimentosObras r(*dm, TRegMovTipoDlg::rmtdCustos);
    // Set before OpenFiles, which already reads the first page with it.
    r.Pagina = 100;
    ASSERT_TRUE(r.OpenFiles()) << shown();
    FibDataSet& m = r.Movimentos();
    // Gives "sum/count" as one text, so both figures are checked together.
    const auto somas = [&m] {
        const QVector<QVariant> v = m.serverAggregates({{QStringLiteral("TOTAL"), FibDataSet::Aggregate::Sum},
                                                        {QStringLiteral("ID"), FibDataSet::Aggregate::Count}});
        return QStringLiteral("%1/%2").arg(v[0].toDouble()).arg(v[1].toInt());
    };
    EXPECT_EQ(m.recordCount(), 100);
    EXPECT_TRUE(r.HaAnteriores());
    // The last movement in register order is current.
    EXPECT_EQ(m.value(QStringLiteral("DOCUMENTO")).toString(), QStringLiteral("G249"));
    // 250 x 11 = 2750, although just 100 rows are loaded at this point.
    EXPECT_EQ(somas(), QStringLiteral("2750/250"));
    // Returns how many older rows were added. They go in ahead of those held, and the current
    // movement stays where it was.
    EXPECT_EQ(r.CarregarAnteriores(), 100);
    EXPECT_EQ(m.value(QStringLiteral("DOCUMENTO")).toString(), QStringLiteral("G249"));
    // 100 + 100 + 50 makes the 250, so this short page is the last, and the first row is then F10,
    // from I = 0.
    EXPECT_EQ(r.CarregarAnteriores(), 50);
    EXPECT_FALSE(r.HaAnteriores());
    m.first();
    EXPECT_EQ(m.value(QStringLiteral("DOCUMENTO")).toString(), QStringLiteral("F10"));

    // The grid's filter on the server: documents starting with F1, the totals after it.
    FilterCriteria criterios;
    criterios.root.addItem(QStringLiteral("DOCUMENTO"), FilterOperator::BeginsWith, QStringLiteral("F1"));
    ApplyFilterCriteria(&criterios, &m, QStringLiteral("Documento começa por F1"));
    // Tells the register that the criteria have changed; it comes after they are applied and
    // before the rows and totals are checked.
    r.FiltroMudou();
    const int filtrados =
        valor(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS WHERE DOCUMENTO STARTING WITH 'F1'")).toInt();
    // The block above gives 125 such documents, so the page size still caps the rows at 100 while
    // the totals cover all 125: 1375/125.
    EXPECT_EQ(m.recordCount(), std::min(filtrados, 100));
    EXPECT_EQ(somas(), QStringLiteral("%1/%2").arg(filtrados * 11).arg(filtrados));
    // Back to the top, or the walk to eof would skip rows. It covers just the rows loaded; the
    // count in the totals vouches for the rest.
    m.first();
    for (; !m.eof(); m.next())
        EXPECT_TRUE(m.value(QStringLiteral("DOCUMENTO")).toString().startsWith(QStringLiteral("F1")));
}
