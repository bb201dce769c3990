// Batch invoicing without a window: which closed documents are offered, how consecutive
// ones make a document, and what the run writes, posts and leaves out.
#include "CompanyFixture.h"
#include "MessageLog.h"
#include "TestSupport.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocPendentes.h"
#include "invoicing/engine/FacturarDocs.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The seeded rows take this year as ANO and CURRENT_DATE as their date, so a note's key and its
// date agree. It is read once, when the test program starts.
const int kAnoFact = QDate::currentDate().year();

// A delivery note as a case writes it. The grouping cases vary entidade, serie, referencia and
// retencao to see which differences split an invoice; portes is non-zero just in the closing test,
// where 5 and 7.5 are added up. The same numero may come twice if the series differ, as A/1 and
// B/1 do.
struct Guia {
    int numero;
    int entidade;
    const char* serie;
    const char* referencia;
    double retencao;
    double portes;
};

// SetUp opens a company whose FT type can be invoiced into, guias adds the source notes, and
// opcoes gives a baseline that a test adjusts before it calls Facturar.
struct FacturarDocsTest : kvtest::CompanyFixture {
    void SetUp() override {
        // The settings passed to openCompany name this file in Ficheiro_Chave, so the copy is made
        // before the company opens.
        QFile::copy(QStringLiteral(KV_ENGINE_FIXTURES "/chave-teste.xml"),
                    home.file(QStringLiteral("chave.xml")));
        // QFile::copy gives the copy the permissions of its source, so a read-only fixture would
        // leave a read-only file in the home directory. The owner gets read and write here, and
        // nobody else gets a right.
        QFile::setPermissions(home.file(QStringLiteral("chave.xml")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A fatal assertion inside openCompany returns from openCompany alone; this macro makes
        // SetUp stop as well. In the script the procedure runs before the UPDATE, because an
        // UPDATE can change just an FT row that is already there.
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral(
                "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                "UPDATE TAB_TIPODOC SET DOC_AGR = 1 WHERE CODIGO = 'FT';\n"
                "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('B', 'Série B');\n"
                "INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) VALUES ('FT', 'B', %1, "
                "1);\n"
                "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Onze');\n"
                "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (12, 'C12', 'Doze');\n"
                "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (13, 'C13', 'Treze');\n"
                "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (14, 'C14', 'Catorze');\n"
                "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A1', 'Areia');\n")
                .arg(kAnoFact),
            QStringLiteral("[Certificacao]\nFicheiro_Chave=chave.xml\n")));
        logIn(50, QStringLiteral("RUI"), true);
        dm->SetSerie(QStringLiteral("A"));
    }
    // Closed delivery notes (GR) with one line of 10, dated in turn.
    void guias(std::initializer_list<Guia> gs) {
        QString s;
        for (const Guia& g : gs) {
            // The two inserts share the markers %1 to %3, which one arg call fills in both places.
            // Later calls take the lowest marker left, so the order must stay serie, year, numero,
            // entidade, referencia, retencao, portes. A text value must not contain a percent sign
            // followed by a digit, or a later call would write into it.
            s += QStringLiteral(
                     "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, "
                     "ENTIDADE_ID, REFERENCIA, P_RETENCAO, PORTES, TOTAL, TOTAL_BASE) VALUES ('GR', '%1', "
                     "%2, %3, CURRENT_DATE, 1, 0, %4, '%5', %6, %7, 12.3, 12.3);\n"
                     "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, "
                     "REF_ARTIGO, DESCRICAO, QTD, QTD_TOTAL, PRECO, TIPO_STK, ARMAZEM_ID, IVA_ID) VALUES "
                     "('GR', '%1', %2, %3, 1, 'A1', 'A1', 'Areia', 1, 1, 10, -1, 1, (SELECT MIN(ID) FROM "
                     "TAB_IVAS WHERE TIPO = 2));\n")
                     .arg(QString::fromLatin1(g.serie))
                     .arg(kAnoFact)
                     .arg(g.numero)
                     .arg(g.entidade)
                     .arg(QString::fromLatin1(g.referencia))
                     .arg(g.retencao)
                     .arg(g.portes);
        }
        exec(s);
    }
    // Category 5 and type FT are also what the tests pass to Origens, so list and run speak of the
    // same notes. fechar is not set: a test that wants open invoices sets it to false, and the
    // closing tests keep the default and expect ESTADO 1.
    TFacturarOpcoes opcoes() const {
        TFacturarOpcoes o;
        o.tipoDestino = QStringLiteral("FT");
        o.categoriaOrigem = 5;
        o.serie = QStringLiteral("A");
        return o;
    }
    QVariant valor(const QString& sql) { return kvtest::scalar(db(), sql); }
};

// The cases run one after the other in the same company: the tables are emptied, the notes seeded,
// listed and invoiced, and the number of notes in each invoice is compared in the order the
// invoices were made.
TEST_F(FacturarDocsTest, ConsecutiveSourcesSharingTheirValuesMakeOneDocument) {
    const struct {
        const char* caso;
        std::vector<Guia> guias;
        // Zero means no limit, so three notes of one customer share an invoice. With 2, five notes
        // give 2, 2 and 1. Eight notes of four customers are still invoiced in full as 2, 2, 2, 2:
        // the limit caps the notes in an invoice, not the invoices of a run.
        int maxDocs;
        // forcar becomes forcarSerie: with it A/1 and B/1 share one invoice, without it they make
        // two. referencia becomes agruparReferencia: when true, notes with references R1 and R2
        // are kept apart; when false the references do not matter.
        bool forcar, referencia;
        QList<int> origens; // per created document
    } casos[] = {
        {"A, B and C of another customer",
         {{1, 11, "A", "", 0, 0}, {2, 11, "A", "", 0, 0}, {3, 12, "A", "", 0, 0}},
         0,
         false,
         false,
         {2, 1}},
        {"limit 2 over five",
         {{1, 11, "A", "", 0, 0},
          {2, 11, "A", "", 0, 0},
          {3, 11, "A", "", 0, 0},
          {4, 11, "A", "", 0, 0},
          {5, 11, "A", "", 0, 0}},
         2,
         false,
         false,
         {2, 2, 1}},
        {"limit 2 over four customers",
         {{1, 11, "A", "", 0, 0},
          {2, 11, "A", "", 0, 0},
          {3, 12, "A", "", 0, 0},
          {4, 12, "A", "", 0, 0},
          {5, 13, "A", "", 0, 0},
          {6, 13, "A", "", 0, 0},
          {7, 14, "A", "", 0, 0},
          {8, 14, "A", "", 0, 0}},
         2,
         false,
         false,
         {2, 2, 2, 2}},
        {"no limit",
         {{1, 11, "A", "", 0, 0}, {2, 11, "A", "", 0, 0}, {3, 11, "A", "", 0, 0}},
         0,
         false,
         false,
         {3}},
        {"series apart", {{1, 11, "A", "", 0, 0}, {1, 11, "B", "", 0, 0}}, 0, false, false, {1, 1}},
        {"series forced", {{1, 11, "A", "", 0, 0}, {1, 11, "B", "", 0, 0}}, 0, true, false, {2}},
        {"references ignored", {{1, 11, "A", "R1", 0, 0}, {2, 11, "A", "R2", 0, 0}}, 0, false, false, {2}},
        {"references apart", {{1, 11, "A", "R1", 0, 0}, {2, 11, "A", "R2", 0, 0}}, 0, false, true, {1, 1}},
        {"withholding apart", {{1, 11, "A", "", 0, 0}, {2, 11, "A", "", 25, 0}}, 0, false, false, {1, 1}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Lines and headers of the case before both go, invoices included. The note numbers can
        // then start at 1 again, and Origens finds nothing but this case's notes.
        exec(QStringLiteral("DELETE FROM DOCUMENTOS_LINHAS; DELETE FROM DOCUMENTOS;"));
        QString s;
        for (const Guia& g : c.guias) guias({g});
        TFacturarDocs f(*dm);
        TFacturarOpcoes o = opcoes();
        o.maxDocs = c.maxDocs;
        o.forcarSerie = c.forcar;
        o.agruparReferencia = c.referencia;
        // The invoices stay open, so what is tested here is the grouping without the postings of a
        // closing.
        o.fechar = false;
        const QVector<TFacturarOrigem> origens = f.Origens(5, QStringLiteral("FT"));
        // A note missing from the list would otherwise look like a wrong grouping further down.
        // Being fatal, this also ends the test, and the cases after it do not run.
        ASSERT_EQ(origens.size(), int(c.guias.size()));
        const TFacturarResultado r = f.Facturar(origens, o);
        QList<int> feitos;
        for (const TFacturarCriado& d : r.criados) feitos << d.origens;
        // Comparing the whole list checks the number of invoices, their order and their sizes at
        // once; the run's own summary is printed when they differ.
        EXPECT_EQ(feitos, c.origens) << r.Resumo().toStdString();
        EXPECT_TRUE(r.falhas.isEmpty()) << r.Resumo().toStdString();
        // No document is stored without lines.
        EXPECT_EQ(
            valor(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS D WHERE D.TIPO_DOC = 'FT' AND NOT "
                                 "EXISTS (SELECT 1 FROM DOCUMENTOS_LINHAS L WHERE L.TIPO_DOC = D.TIPO_DOC "
                                 "AND L.SERIE = D.SERIE AND L.ANO = D.ANO AND L.NUMERO = D.NUMERO)"))
                .toInt(),
            0);
    }
}

// Facturar must look at each note again instead of going by the list it is given. The second run
// gets the same three entries, all taken by then, and has to report them without making an invoice
// or a failure.
TEST_F(FacturarDocsTest, AStaleListRunTwiceInvoicesEachNoteOnceAndListsTheOnesTakenMeanwhile) {
    // Open invoices take their notes; closed ones mark them as well.
    for (bool fechar : {false, true}) {
        SCOPED_TRACE(fechar ? "closed" : "open");
        exec(QStringLiteral("DELETE FROM DOCUMENTOS_LINHAS; DELETE FROM DOCUMENTOS;"));
        guias({{1, 11, "A", "", 0, 0}, {2, 11, "A", "", 0, 0}, {3, 12, "A", "", 0, 0}});
        TFacturarDocs f(*dm);
        TFacturarOpcoes o = opcoes();
        o.fechar = fechar;
        // Both runs read the list before either ran.
        const QVector<TFacturarOrigem> lista = f.Origens(5, QStringLiteral("FT"));
        ASSERT_EQ(lista.size(), 3);
        const TFacturarResultado primeira = f.Facturar(lista, o);
        // Notes 1 and 2 belong to customer 11 and note 3 to customer 12, hence two invoices from
        // three notes.
        EXPECT_EQ(primeira.criados.size(), 2) << primeira.Resumo().toStdString();
        EXPECT_TRUE(primeira.jaFacturados.isEmpty());
        const TFacturarResultado segunda = f.Facturar(lista, o);
        EXPECT_TRUE(segunda.criados.isEmpty()) << segunda.Resumo().toStdString();
        // A note found taken before its invoice is begun is named in jaFacturados alone. The next
        // test shows the other case, where the invoice was already being made and falhas gets an
        // entry too.
        EXPECT_TRUE(segunda.falhas.isEmpty()) << segunda.Resumo().toStdString();
        EXPECT_EQ(segunda.jaFacturados, QStringList({"GR A/1", "GR A/2", "GR A/3"}));
        EXPECT_TRUE(segunda.Resumo().endsWith(
            QStringLiteral("Documentos já facturados entretanto: GR A/1, GR A/2, GR A/3")))
            << segunda.Resumo().toStdString();
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE TIPO_DOC = 'FT'")).toInt(), 2);
        // Each note has a single line, numbered 1, so three referring invoice lines mean that each
        // note was invoiced once. A second invoicing would raise the count.
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS_LINHAS WHERE TIPO_DOC = 'FT' AND "
                                       "REF_DOC_TIPO_DOC = 'GR' AND REF_DOC_LINHA = 1"))
                      .toInt(),
                  3);
    }
}

// The progress callback serves as the moment at which the other user acts: it runs inside
// Facturar, after the list was read and before the invoice is stored.
TEST_F(FacturarDocsTest, ANoteTakenWhileItsInvoiceIsBeingMadeIsFoundWhenTheInvoiceIsStored) {
    guias({{1, 11, "A", "", 0, 0}, {2, 11, "A", "", 0, 0}});
    TFacturarDocs f(*dm);
    // Once the first note's lines are copied, another user's open invoice takes that note.
    const TFacturarResultado r =
        f.Facturar(f.Origens(5, QStringLiteral("FT")), opcoes(), [this](int feito, int) {
            if (feito == 1)
                exec(QStringLiteral(
                         "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, "
                         "DESTINO, ENTIDADE_ID) VALUES ('FT', 'B', %1, 1, CURRENT_DATE, 0, 0, 11);\n"
                         "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, "
                         "DESCRICAO, QTD, PRECO, REF_DOCUMENTO, REF_DOC_TIPO_DOC, REF_DOC_SERIE, "
                         "REF_DOC_ANO, REF_DOC_NUMERO, REF_DOC_LINHA) VALUES ('FT', 'B', %1, 1, 1, "
                         "'A1', 'Areia', 1, 10, 5, 'GR', 'A', %1, 1, 1);\n")
                         .arg(kAnoFact));
            return true;
        });
    // Both notes are customer 11's and would share one invoice, so the loss of note 1 refuses the
    // whole invoice instead of leaving it with note 2 alone. jaFacturados names the note that was
    // taken, and falhas holds the reason for the refused invoice.
    EXPECT_TRUE(r.criados.isEmpty()) << r.Resumo().toStdString();
    EXPECT_EQ(r.jaFacturados, QStringList({"GR A/1"}));
    ASSERT_EQ(r.falhas.size(), 1);
    EXPECT_EQ(r.falhas[0].motivo, QStringLiteral("Documentos já facturados entretanto: GR A/1"));
    // Nothing of the refused invoice stays; the other note is offered again.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE TIPO_DOC = 'FT' AND SERIE = 'A'"))
                  .toInt(),
              0);
    // Note 1 is now held by FT B/1, which leaves note 2 as the one still to be invoiced.
    const QVector<TFacturarOrigem> resto = f.Origens(5, QStringLiteral("FT"));
    ASSERT_EQ(resto.size(), 1);
    EXPECT_EQ(resto[0].numero, 2);
}

TEST_F(FacturarDocsTest, NotesAreInvoicedWithTheClosingEvenWhenTheProgramEndsBeforeTheStockPosting) {
    guias({{1, 11, "A", "", 0, 0}, {2, 11, "A", "", 0, 0}});
    // The cut: the stock posting never runs, as when the program ends after the
    // current account's.
    const QString corpo =
        valor(QStringLiteral("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = "
                             "'PROCESSAR_STOCKS'"))
            .toString();
    // This text is needed to put the procedure back, so the test stops before altering anything if
    // it could not be read.
    ASSERT_FALSE(corpo.isEmpty());
    // RDB$PROCEDURE_SOURCE holds the body after AS and not the declaration, so the header is
    // written out here. It serves the stub and the restoring alike, and must keep the parameters
    // that callers of the procedure pass.
    const QString cabeca = QStringLiteral(
        "SET TERM ^ ;\nALTER PROCEDURE PROCESSAR_STOCKS (TIPO_DOC VARCHAR(5), NUMERO INTEGER, ANO INTEGER, "
        "SERIE VARCHAR(3), DELTA SMALLINT, OPERADOR VARCHAR(30)) RETURNS (RESULTADO SMALLINT) AS ");
    // The stub raises as soon as it is called. SET TERM changes the terminator to ^ so that the
    // semicolons inside the body do not end the statement, and changes it back afterwards.
    exec(cabeca + QStringLiteral("BEGIN EXCEPTION E_DOC_NAO_FECHADO; END^\nSET TERM ; ^\n"));
    TFacturarDocs f(*dm);
    const TFacturarResultado r = f.Facturar(f.Origens(5, QStringLiteral("FT")), opcoes());
    ASSERT_EQ(r.criados.size(), 1) << r.Resumo().toStdString();
    const QString chave =
        QStringLiteral(" FROM DOCUMENTOS WHERE TIPO_DOC = 'FT' AND SERIE = 'A' AND NUMERO = %1")
            .arg(r.criados[0].numero);
    // The failed stock step undoes neither the closing nor the current account's posting: the
    // invoice is still reported as created, with ESTADO and CC_OK at 1.
    EXPECT_EQ(valor(QStringLiteral("SELECT ESTADO") + chave).toInt(), 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT CC_OK") + chave).toInt(), 1);
    // The original body goes back before the company is opened again, since with the stub in place
    // the stock posting would raise once more.
    exec(cabeca + corpo + QStringLiteral("^\nSET TERM ; ^\n"));

    // The next opening of the company finds the notes invoiced and the invoice counted.
    RegisterDocumentos();
    // The checks below read what this opening completes, so they make no sense if it fails.
    ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName()));
    EXPECT_EQ(valor(QStringLiteral("SELECT REF_ORIGENS_OK") + chave).toInt(), 1);
    // FACTURADO_VEZES must be 1 and not just positive: a note counted once at the closing and
    // again at the opening would drop out of this count.
    EXPECT_EQ(
        valor(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE TIPO_DOC = 'GR' AND FACTURADO = 1 AND "
                             "FACTURADO_VEZES = 1"))
            .toInt(),
        2);
    EXPECT_TRUE(f.Origens(5, QStringLiteral("FT")).isEmpty());
}

TEST_F(FacturarDocsTest, ClosingPostsLinksTheLinesAndTakesTheSourcesOutOfTheList) {
    // Customer 11 has three notes and customer 12 one, which makes two invoices. The portes of the
    // first three, 5, 0 and 7.5, must come out as 12.5 on customer 11's invoice.
    guias({{1, 11, "A", "", 0, 5}, {2, 11, "A", "", 0, 0}, {3, 11, "A", "", 0, 7.5}, {4, 12, "A", "", 0, 0}});
    // A date before the series' last this year is raised to it.
    exec(QStringLiteral(
             "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, "
             "HASH_TEXT) VALUES ('FT', 'A', %1, 50, CURRENT_DATE, 1, 0, 11, 'x');\n"
             "UPDATE TAB_TIPODOC_SERIES SET NUMERADOR = 51 WHERE CODIGO = 'FT' AND SERIE = 'A';")
             .arg(kAnoFact));
    TFacturarDocs f(*dm);
    TFacturarOpcoes o = opcoes();
    // Invoice FT A/50 is dated today, so 1 January lies before it and the new invoice is expected
    // with today's date instead of the one asked for.
    o.data = QDate(kAnoFact, 1, 1);
    const TFacturarResultado r = f.Facturar(f.Origens(5, QStringLiteral("FT")), o);
    ASSERT_EQ(r.criados.size(), 2) << r.Resumo().toStdString();
    const TFacturarCriado& a = r.criados[0];
    EXPECT_EQ(a.estado, 1);
    EXPECT_EQ(a.data, QDate::currentDate());
    const QString chave =
        QStringLiteral(" FROM DOCUMENTOS WHERE TIPO_DOC = 'FT' AND SERIE = 'A' AND NUMERO = %1")
            .arg(a.numero);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT PORTES") + chave).toDouble(), 12.5);
    EXPECT_EQ(valor(QStringLiteral("SELECT CC_OK") + chave).toInt(), 1);
    // Three heading lines and three copied lines, each linked to its note.
    EXPECT_EQ(
        valor(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS_LINHAS WHERE TIPO_DOC = 'FT' AND NUMERO = %1 "
                             "AND REF_DOC_TIPO_DOC = 'GR' AND REF_DOC_LINHA = 1")
                  .arg(a.numero))
            .toInt(),
        3);
    // The notes moved the stock: the invoices move none, and the notes are invoiced.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM STOCK_MOVIMENTOS WHERE TIPO_DOC = 'FT'")).toInt(),
              0);
    // Unlike the run that was cut short, this one leaves the four notes marked without the company
    // being opened again.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE TIPO_DOC = 'GR' AND FACTURADO = 1"))
                  .toInt(),
              4);
    EXPECT_TRUE(f.Origens(5, QStringLiteral("FT")).isEmpty());
}

// One customer is blocked and the other is not, which shows that a refusal for the first does not
// stop the invoice of the second.
TEST_F(FacturarDocsTest, AnOpenRunPostsNothingAndABlockedCustomerIsListedWithItsReason) {
    guias({{1, 11, "A", "", 0, 0}, {2, 12, "A", "", 0, 0}});
    exec(QStringLiteral("UPDATE CLIENTES SET CC_BLOQUEADA = 1 WHERE ID = 11;"));
    TFacturarDocs f(*dm);
    TFacturarOpcoes o = opcoes();
    o.fechar = false;
    const TFacturarResultado r = f.Facturar(f.Origens(5, QStringLiteral("FT")), o);
    ASSERT_EQ(r.criados.size(), 1);
    EXPECT_EQ(r.criados[0].estado, 0);
    ASSERT_EQ(r.falhas.size(), 1);
    EXPECT_EQ(r.falhas[0].nome, QStringLiteral("Onze"));
    // Just one word of the reason is looked for, so the rest of the sentence may change without
    // breaking the test.
    EXPECT_TRUE(r.falhas[0].motivo.contains(QStringLiteral("bloqueada"))) << r.falhas[0].motivo.toStdString();
    EXPECT_TRUE(r.Resumo().contains(QStringLiteral("GR A/1")));
    // The count covers the whole current account: neither the open invoice of customer 12 nor the
    // refused one of customer 11 may have left a row.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM CONTAS_CORRENTES_CLI")).toInt(), 0);
    // The invoiced note is not offered again, even with its invoice open; the blocked one is.
    const QVector<TFacturarOrigem> resto = f.Origens(5, QStringLiteral("FT"));
    ASSERT_EQ(resto.size(), 1);
    EXPECT_EQ(resto[0].entidade.toInt(), 11);
}

} // namespace
