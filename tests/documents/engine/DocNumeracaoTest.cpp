// Numbering of new documents in the transaction that stores them, document states,
// the current-account block, the lookup by bar code and navigation through a series,
// on a fixture company without a window.
#include "CompanyFixture.h"
#include "TestSupport.h"
#include "core/common/engine/FibDataSets.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocClass_Hash.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QDate>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;

namespace {

// Compared as the whole text, once as the refusal of a typed number that is already stored and
// once as the message that must not appear when only the identifier is taken.
const QString kNumeroRepetido =
    QStringLiteral("Um documento com o mesmo número já existe! Indique outro número.");
// Expected when the counter row stays locked through every attempt. The test compares it with the
// whole list of messages, so a second message would fail it too.
const QString kContadorOcupado =
    QStringLiteral("Não foi possível actualizar o contador da numeração do documento.");

// FT customer invoice (certified), NC customer credit note, FTM a certified type set to
// manual numbering, VFM a supplier type with manual numbering, VFT a supplier invoice,
// ENC orders (no lookup of its category in this database). Counter FT/B/2025 at 5
// with 5 and 6 already stored (imported); documents of FT/A in 2023 and 2024 for
// navigation, with bar codes and dates.
QString numeracaoCompany() {
    // The tests rest on exact values here. The FT/B counter at 5 lags behind the stored 5 and 6,
    // so the next free number is 7. VFM/A has a counter at 4 and no documents. FT/A has documents
    // in 2023 and 2024 but no counter row and nothing in 2025. A document added to one of these
    // series changes the expected numbers, dates or counts of several tests.
    return QStringLiteral(
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_CC) VALUES ('FT', 'Factura', "
        "0, 0, "
        "0);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_CC) "
        "VALUES ('NC', 'Nota de crédito', 0, 0, 1);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, NUMERADOR_MANUAL) "
        "VALUES ('FTM', 'Factura manual', 0, 0, 1);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, NUMERADOR_MANUAL) "
        "VALUES ('VFM', 'Factura de fornecedor manual', 0, 1, 1);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_CC) "
        "VALUES ('VFT', 'Factura de fornecedor', 0, 1, 1);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('VAL', 'Vale', 10, 0);\n"
        "INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) VALUES ('FT', 'B', 2025, 5);\n"
        "INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) VALUES ('VFM', 'A', 2025, 4);\n"
        "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA) VALUES ('FT', 'B', 2025, 5, "
        "'2025-02-01');\n"
        "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA) VALUES ('FT', 'B', 2025, 6, "
        "'2025-02-02');\n"
        "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, BARCODE, FILIAL) "
        "VALUES ('FT', 'A', 2023, 1, '2023-01-10', 'BC-1', '');\n"
        "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA) VALUES ('FT', 'A', 2023, 2, "
        "'2023-05-10');\n"
        "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, BARCODE, FILIAL) "
        "VALUES ('FT', 'A', 2023, 3, '2023-12-20', 'BC-3', 'F2');\n"
        "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA) VALUES ('FT', 'A', 2024, 1, "
        "'2024-01-03');\n"
        "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA) VALUES ('FT', 'A', 2024, 2, "
        "'2024-03-07');\n");
}

// The counter of a type, series and year; -1 when there is no row.
int numerador(Database& db, const QString& tipo, const QString& serie, int ano) {
    // The three values are bound by name and together pick one counter.
    const QVariant v = kvtest::scalar(
        db,
        QStringLiteral("SELECT NUMERADOR FROM TAB_TIPODOC_SERIES WHERE CODIGO=:C AND SERIE=:S AND ANO=:A"),
        {{QStringLiteral("C"), tipo}, {QStringLiteral("S"), serie}, {QStringLiteral("A"), ano}});
    // A missing row gives -1 rather than 0, so a test can tell "no counter yet" from a counter
    // standing at 0, and can show that a failed save left no new row behind.
    return v.isValid() && !v.isNull() ? v.toInt() : -1;
}

using kvtest::count;

// The data sets an editor binds for numbering, on one attachment.
struct Tabelas {
    // Plain pointers that this struct never frees; the data sets are made with the owner passed to
    // the constructor. Tests read the outcome of a save through `master`, the same data set the
    // document writes to.
    FibDataSet* tipos;
    FibDataSet* series;
    FibDataSet* master;

    // Sets up the three data sets without opening them. The counter and master data sets are
    // prepared for writing; the types are given only a select.
    Tabelas(QObject* owner, Database& db) {
        tipos = NewFIBDataSet(owner, db);
        tipos->setSelectSql(QStringLiteral("SELECT * FROM TAB_TIPODOC ORDER BY CODIGO"));
        series = NewFIBDataSet(owner, db);
        // The three parameters are the type, series and year of one counter, so the data set holds
        // the row of the current numbering and not the whole table.
        series->setSelectSql(
            QStringLiteral("SELECT TTS.ID, TTS.CODIGO, TTS.SERIE, TTS.ANO, TTS.NUMERADOR FROM "
                           "TAB_TIPODOC_SERIES TTS WHERE TTS.CODIGO=:CODIGO AND "
                           "TTS.SERIE=:SERIE AND TTS.ANO=:ANO"));
        series->setUpdateTableName(QStringLiteral("TAB_TIPODOC_SERIES"));
        series->prepareFields();
        series->generateModifySql();
        // The counter row takes its ID from a key generator set on the data set, unlike the
        // master, whose key is left to the database.
        series->setKeyGenerator(QStringLiteral("ID"));
        master = NewFIBDataSet(owner, db);
        // All four parts of a document's identity are parameters: type, series, number and year.
        // The same number may thus exist once in each year, as FT/A number 1 does in 2023 and
        // 2024.
        master->setSelectSql(QStringLiteral("SELECT * FROM DOCUMENTOS D WHERE D.TIPO_DOC=:TIPO_DOC AND "
                                            "D.SERIE=:SERIE AND D.NUMERO=:NUMERO AND D.ANO=:ANO"));
        master->setUpdateTableName(QStringLiteral("DOCUMENTOS"));
        master->prepareFields();
        master->generateModifySql();
        // The key comes from the table's trigger.
        master->setCheckRequired(false);
    }

    // Has to run before the document numbers or reads anything through these data sets. From then
    // on the document and the test see the same current record.
    void bind(TDocumento& doc) {
        doc.SetTblTipoDoc(tipos);
        doc.SetTblTipoDoc_Series(series);
        doc.SetTblDocMaster(master);
    }

    // A new master of the current type and series dated in `ano`, as the editor leaves
    // it for the save. Without `init` only the key columns are filled (the defaults read
    // the data module, which belongs to the main thread).
    void novo(TDocumento& doc, int ano, bool init = true) {
        // A failed save leaves the master in insert state, so the old record is cancelled before a
        // new one is appended. This lets a loop call novo() again after a failure.
        if (!master->active()) master->open();
        if (master->isEditing()) master->cancel();
        master->append();
        // Both branches take the type and series from the document, so these must be set on it
        // before novo() is called.
        if (init) {
            doc.InitTblDocMaster();
        } else {
            master->setValue("TIPO_DOC", doc.TipoDoc());
            master->setValue("SERIE", doc.Serie());
            // -1 is the state named NOVO, a document not stored yet.
            master->setValue("ESTADO", -1);
            master->setValue("MOVIMENTA_PONTOS", 0);
        }
        // Date and year are set after the defaults, so they win over whatever the initialisation
        // put there, and they agree with each other: 1 March of `ano`.
        master->setValue("DATA", QDate(ano, 3, 1));
        master->setValue("ANO", ano);
        // A recognisable text that the failure test reads back to show that typed values survive a
        // rollback.
        master->setValue("REFERENCIA", QStringLiteral("ref. do cliente"));
        // Set in both branches, so a record made without the defaults has no nulls in these
        // columns.
        for (const char* f : {"CC_OK", "FACTURADO", "FACTURADO_VEZES", "REF_ORIGENS_OK", "PONTOS_OK"})
            master->setValue(QString::fromLatin1(f), 0);
    }
};

// One line of the stored document, written in the storing transaction.
std::function<void(Transaction&)> umaLinha(FibDataSet* master, const QVariant& linha = 1) {
    // The callback captures the pointer to the master, not its values. The number is therefore
    // read when the save calls it, after it has been assigned, and the callback can be built while
    // NUMERO is still empty. The data set must outlive the callback.
    return [master, linha](Transaction& tr) {
        Query q(tr, QStringLiteral("INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA) "
                                   "VALUES (:T, :S, :A, :N, :L)"));
        q.setParam(QStringLiteral("T"), master->value("TIPO_DOC"));
        q.setParam(QStringLiteral("S"), master->value("SERIE"));
        q.setParam(QStringLiteral("A"), master->value("ANO"));
        q.setParam(QStringLiteral("N"), master->value("NUMERO"));
        // A null here makes the insert fail after the master has been written, which is how a test
        // provokes a late failure.
        q.setParam(QStringLiteral("L"), linha);
        // Runs in the transaction handed in, so the line is committed or rolled back together with
        // the master and the counter.
        q.execute();
    };
}

// A document numbering FT/C among other users with the retries every save has: every
// conflict is retried, counted.
void concorrente(TDocumento& d, const std::function<void()>& conflito) {
    // Series C has no counter row in the fixture, so the first documents also compete to create
    // it.
    d.SetTipoDoc(QStringLiteral("FT"));
    d.SetSerie(QStringLiteral("C"));
    // Only the callback is replaced; the number of attempts and the pauses keep their defaults.
    // Whatever the callback refers to must live as long as the document.
    d.NumeracaoRetry.onRetry = [conflito](const DbError&, int) { conflito(); };
}

// Each test gets a fresh instance and its own SetUp, so the counters start from the fixture's
// values and the tests do not depend on their order.
struct DocNumeracaoTest : kvtest::CompanyFixture {
    // Declared before `doc`, so it is destroyed after it: the document holds pointers to these
    // data sets.
    std::unique_ptr<Tabelas> t;
    std::unique_ptr<TDocumento> doc;

    // The data module and its database are used only once the company is open. If opening fails,
    // the macro leaves SetUp before the lines that need them.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(numeracaoCompany()));
        t = std::make_unique<Tabelas>(&owner, dm->WorkDatabase());
        doc = std::make_unique<TDocumento>(*dm);
        t->bind(*doc);
    }

    // The document goes first, while the data sets and the data module it was built on still
    // exist.
    void TearDown() override { doc.reset(); }

    // Call it before novo(), which copies both values to the new record. Navigation and date
    // queries use them directly, without a record.
    void tipo(const char* codigo, const char* serie) {
        doc->SetTipoDoc(QString::fromLatin1(codigo));
        doc->SetSerie(QString::fromLatin1(serie));
    }

    // Puts the master on a stored document.
    void abrir(const char* tipoDoc, const char* serie, int ano, int numero) {
        // Closed first, so that the new parameters take effect when it opens again. All four are
        // set, since one left over from an earlier call would select another document.
        FibDataSet* m = t->master;
        m->close();
        m->setParam(QStringLiteral("TIPO_DOC"), QString::fromLatin1(tipoDoc));
        m->setParam(QStringLiteral("SERIE"), QString::fromLatin1(serie));
        m->setParam(QStringLiteral("ANO"), ano);
        m->setParam(QStringLiteral("NUMERO"), numero);
        m->open();
    }
};

} // namespace

TEST_F(DocNumeracaoTest, TheCounterNumbersTheStoredDocumentWithItsLinesAndSkipsUsedNumbers) {
    // A has no counter for 2025, so its first document gets 1 and leaves the counter at 2. B
    // starts at 5, finds 5 and 6 stored, takes 7 and leaves 8. Back on A, the counter gives 2 and
    // moves to 3, which shows that the series do not disturb each other.
    struct Case {
        const char* serie;
        int numero;
        int contador;
    };
    // A first document creates the counter row; 5 and 6 were stored without the counter.
    for (const Case c : {Case{"A", 1, 2}, Case{"B", 7, 8}, Case{"A", 2, 3}}) {
        SCOPED_TRACE(c.serie);
        tipo("FT", c.serie);
        t->novo(*doc, 2025);
        ASSERT_TRUE(doc->AtribuirNumeroDocumento(umaLinha(t->master))) << texts.join(" | ").toStdString();
        // Browse state means the record was posted: the number below is the stored one, no longer
        // a proposal.
        EXPECT_EQ(t->master->state(), DataSetState::Browse);
        EXPECT_EQ(t->master->value("NUMERO").toInt(), c.numero);
        EXPECT_EQ(numerador(sys.company(), "FT", c.serie, 2025), c.contador);
        // The counter the editor shows has moved on too.
        EXPECT_EQ(doc->GetNextNumerador(), c.contador);
        // The line carries the number just assigned, so the callback ran after the numbering and
        // its work was committed with the master.
        EXPECT_EQ(
            count(sys.company(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS_LINHAS WHERE "
                                                "TIPO_DOC='FT' AND SERIE='%1' AND ANO=2025 AND NUMERO=%2")
                                     .arg(QString::fromLatin1(c.serie))
                                     .arg(c.numero)),
            1);
    }
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
    // A stored master is not numbered again.
    EXPECT_FALSE(doc->AtribuirNumeroDocumento());
}

// Two kinds of failure must end alike: nothing stored, one message, and the record still open for
// editing.
TEST_F(DocNumeracaoTest, AFailureRollsBackMasterLinesAndCounterAndKeepsWhatWasTyped) {
    struct Case {
        const char* tipo;
        const char* why;
        bool linhaInvalida;
    };
    // A line the database refuses after the master was written; a type whose documents
    // cannot be looked up, so that no number can be known to be free.
    for (const Case c : {Case{"FT", "line", true}, Case{"VAL", "lookup", false}}) {
        SCOPED_TRACE(c.why);
        texts.clear();
        tipo(c.tipo, "B");
        // 5 for FT/B, but -1 for VAL/B, which has no row. Comparing with this value afterwards
        // also shows that a counter row made during the failed save was undone.
        const int antes = numerador(sys.company(), QString::fromLatin1(c.tipo), "B", 2025);
        // Counts every document, so a master stored under some unexpected number would be noticed
        // as well.
        const int docs = count(sys.company(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS"));
        t->novo(*doc, 2025);
        // The null line number breaks the insert in the first case. In the second the line is
        // valid, so the failure has to come from the type itself.
        EXPECT_FALSE(doc->AtribuirNumeroDocumento(c.linhaInvalida ? umaLinha(t->master, QVariant())
                                                                  : umaLinha(t->master)));
        EXPECT_EQ(numerador(sys.company(), QString::fromLatin1(c.tipo), "B", 2025), antes);
        EXPECT_EQ(count(sys.company(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS")), docs);
        // One message for one failure; the list is cleared at the start of each case.
        EXPECT_EQ(texts.size(), 1);
        EXPECT_TRUE(doc->SQLError);
        // The document stays as typed, ready to be saved again.
        EXPECT_EQ(t->master->state(), DataSetState::Insert);
        // Values set before the save are still there, though the transaction that tried to store
        // them is gone.
        EXPECT_EQ(t->master->value("REFERENCIA").toString(), QStringLiteral("ref. do cliente"));
        EXPECT_EQ(t->master->value("ANO").toInt(), 2025);
        t->master->cancel();
    }
    // Saved again once the line is right, it takes the number the failure left free.
    tipo("FT", "B");
    // 5 and 6 are taken, and the failed save gave back the number it had tried, so 7 follows and
    // no gap remains.
    t->novo(*doc, 2025);
    ASSERT_TRUE(doc->AtribuirNumeroDocumento(umaLinha(t->master)));
    EXPECT_EQ(t->master->value("NUMERO").toInt(), 7);
}

// The steps build on one another: the refused record of the second is saved again in the third,
// with its number emptied.
TEST_F(DocNumeracaoTest, ManualNumbersAreKeptOnlyForNonCertifiedTypesAndNeverRepeated) {
    // A supplier type with manual numbering keeps the typed number; the counter stays.
    tipo("VFM", "A");
    t->novo(*doc, 2025);
    EXPECT_TRUE(t->master->value("NUMERO").isNull()); // nothing proposed
    // 123 is far from the counter's 4, so a number taken from the counter could not be mistaken
    // for it.
    t->master->setValue("NUMERO", 123);
    ASSERT_TRUE(doc->AtribuirNumeroDocumento(umaLinha(t->master))) << texts.join(" | ").toStdString();
    EXPECT_EQ(t->master->value("NUMERO").toInt(), 123);
    EXPECT_EQ(numerador(sys.company(), "VFM", "A", 2025), 4);

    // The same number again is refused by the master's key, with nothing stored.
    t->novo(*doc, 2025);
    // The key is type, series, year and number, so the same number in the same year is enough for
    // a refusal.
    t->master->setValue("NUMERO", 123);
    EXPECT_FALSE(doc->AtribuirNumeroDocumento(umaLinha(t->master)));
    // The earlier save succeeded without a message, so this is the only entry in the list.
    EXPECT_EQ(texts, QStringList{kNumeroRepetido});
    EXPECT_EQ(t->master->state(), DataSetState::Insert);
    EXPECT_EQ(t->master->value("NUMERO").toInt(), 123);
    EXPECT_EQ(numerador(sys.company(), "VFM", "A", 2025), 4);
    // The one line belongs to the first save. The line of the refused one went with its
    // transaction.
    EXPECT_EQ(
        count(sys.company(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS_LINHAS WHERE TIPO_DOC='VFM'")),
        1);

    // Left empty, the number comes from the counter.
    t->master->setValue("NUMERO", QVariant());
    // This is the record refused above, still in insert state. With no number typed, the counter
    // gives 4, which is free because 123 never moved it, and goes on to 5.
    ASSERT_TRUE(doc->AtribuirNumeroDocumento());
    EXPECT_EQ(t->master->value("NUMERO").toInt(), 4);
    EXPECT_EQ(numerador(sys.company(), "VFM", "A", 2025), 5);

    // A certified type is numbered by its counter, whatever was typed.
    tipo("FTM", "A");
    t->novo(*doc, 2025);
    // The typed 50 is replaced, not refused. FTM/A has no counter row yet, so the document becomes
    // number 1 and the new counter stands at 2.
    t->master->setValue("NUMERO", 50);
    ASSERT_TRUE(doc->AtribuirNumeroDocumento());
    EXPECT_EQ(t->master->value("NUMERO").toInt(), 1);
    EXPECT_EQ(numerador(sys.company(), "FTM", "A", 2025), 2);
}

// An identifier already taken (the identifier generator set back) is no repeated number:
// the message names the generator, and the counter stays.
TEST_F(DocNumeracaoTest, AnIdentifierAlreadyTakenIsNotCalledARepeatedNumber) {
    // Sends the generator back to identifiers the fixture's documents already hold. The number
    // itself, 7, is free, so only the identifier can collide.
    kvtest::SystemFixture::exec(sys.company(),
                                QStringLiteral("ALTER SEQUENCE GEN_DOCUMENTOS_ID RESTART WITH 0;\n"));
    tipo("FT", "B");
    t->novo(*doc, 2025);
    EXPECT_FALSE(doc->AtribuirNumeroDocumento(umaLinha(t->master)));
    ASSERT_EQ(texts.size(), 1);
    // Asking for another number would not help the user here, since every number would fail in the
    // same way.
    EXPECT_NE(texts[0], kNumeroRepetido);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("gerador de identificadores"))) << texts[0].toStdString();
    EXPECT_EQ(numerador(sys.company(), "FT", "B", 2025), 5);
    t->master->cancel();
}

TEST_F(DocNumeracaoTest, ACounterHeldByAnotherUserEndsWithTheMessageAndMovesNothing) {
    tipo("FT", "B");
    doc->NumeracaoLockTimeout = 1;
    // Two attempts are the first try and a single retry, hence exactly one call of onRetry below.
    doc->NumeracaoRetry.attempts = 2;
    // The cap of attempts ends it, not the clock: one lock wait may take the whole time-out.
    doc->NumeracaoRetry.budgetMs = 60000;
    // Short pauses keep the test quick; the waiting that matters is the one for the lock.
    doc->NumeracaoRetry.firstPauseMs = 10;
    doc->NumeracaoRetry.maxPauseMs = 20;
    int retries = 0;
    doc->NumeracaoRetry.onRetry = [&](const DbError&, int) { ++retries; };
    t->novo(*doc, 2025);

    // A second attachment plays the other user, with a transaction independent of the document's.
    Database other;
    other.attach(kvtest::localParams(sys.companyFile()));
    // Declared after the attachment, so it is destroyed before it.
    Transaction holder(other, TransactionOptions::writing());
    // Setting the column to itself changes no value, yet it writes a new version of the row, which
    // Firebird keeps locked until this transaction ends.
    Query(holder, QStringLiteral("UPDATE TAB_TIPODOC_SERIES SET NUMERADOR = NUMERADOR WHERE CODIGO='FT' AND "
                                 "SERIE='B' AND ANO=2025"))
        .execute();

    EXPECT_FALSE(doc->AtribuirNumeroDocumento(umaLinha(t->master)));
    EXPECT_EQ(retries, 1);
    // The retry itself is silent; the user hears only of the final failure.
    EXPECT_EQ(texts, QStringList{kContadorOcupado});
    EXPECT_EQ(t->master->state(), DataSetState::Insert);
    // Released before the checks, so what is read afterwards is what the numbering left and not
    // the other user's work.
    holder.rollback();
    EXPECT_EQ(numerador(sys.company(), "FT", "B", 2025), 5);
    // The two are the 5 and 6 of the fixture.
    EXPECT_EQ(count(sys.company(), QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE TIPO_DOC='FT' AND "
                                                  "SERIE='B'")),
              2);
}

// The proposed number is only a forecast. FT/B proposes 5 although 5 is stored, because used
// numbers are skipped when the document is stored, where the same series yields 7.
TEST_F(DocNumeracaoTest, ExpectedNumberOfANewMaster) {
    struct Case {
        const char* tipo;
        const char* serie;
        int numero; // -1: none
    };
    // The fixture has no counter at 0, so one is added to set it apart from series Y, which has no
    // row at all.
    kvtest::SystemFixture::exec(
        sys.company(), QStringLiteral("INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) "
                                      "VALUES ('FT', 'Z', 2025, 0);\n"));
    // The counter's next number; 1 for a counter at 0 or without a row; none when manual.
    for (const Case& c : {Case{"FT", "B", 5}, Case{"FT", "Z", 1}, Case{"FT", "Y", 1}, Case{"VFM", "A", -1}}) {
        SCOPED_TRACE(std::string(c.tipo) + "/" + c.serie);
        tipo(c.tipo, c.serie);
        t->novo(*doc, 2025);
        doc->SetNumerador();
        const QVariant numero = t->master->value("NUMERO");
        // A null number is mapped to -1, so that "nothing proposed" can stand in the same table as
        // the numbers.
        EXPECT_EQ(numero.isNull() ? -1 : numero.toInt(), c.numero);
        t->master->cancel();
    }
    // A missing counter row is made on request, at 1.
    tipo("FT", "Y");
    t->novo(*doc, 2025);
    // Works from the type and series of the document and the year of the new record, without
    // storing a document.
    doc->CriarTipoDocSerie();
    EXPECT_EQ(numerador(sys.company(), "FT", "Y", 2025), 1);
    // The counter data set already stands on the new row; the test does not reopen it.
    EXPECT_EQ(t->series->value("NUMERADOR").toInt(), 1);
}

TEST_F(DocNumeracaoTest, ACounterCannotBeLoweredToANumberAlreadyIssued) {
    // The order matters, since each accepted value is committed and is the start of the next case.
    // From 5, lowering to 4 is refused; 6 and 9 are raises and pass. From 9, lowering to 7 passes
    // because it is above the last issued number, 6. From 7, lowering to 6 is refused, though the
    // same 6 was accepted as a raise from 5.
    struct Case {
        int numerador;
        bool refused;
    };
    // FT/B/2025 issued up to 6 with the counter at 5.
    for (const Case c : {Case{4, true}, Case{6, false}, Case{9, false}, Case{7, false}, Case{6, true}}) {
        SCOPED_TRACE(c.numerador);
        // A transaction for each case, so a refused update leaves nothing for the next one.
        Transaction tr(sys.company(), TransactionOptions::writing());
        Query q(tr, QStringLiteral("UPDATE TAB_TIPODOC_SERIES SET NUMERADOR = :N WHERE CODIGO='FT' AND "
                                   "SERIE='B' AND ANO=2025"));
        q.setParam(QStringLiteral("N"), c.numerador);
        if (c.refused) {
            try {
                q.execute();
                // Reached only when the database let the update through, as a refusal leaves by
                // the exception.
                ADD_FAILURE() << "accepted";
            } catch (const DbError& e) {
                EXPECT_TRUE(
                    e.message().contains(QStringLiteral("Já existem documentos com números superiores.")))
                    << e.message().toStdString();
            }
        } else {
            EXPECT_NO_THROW(q.execute());
            tr.commit();
        }
    }
}

TEST_F(DocNumeracaoTest, StatesAndTheirNames) {
    // Locked covers 1 and 2 only. State 3 is not locked in this sense despite its name, and it is
    // neither open nor closed. A new document, -1, is not yet open either.
    struct Case {
        int estado;
        const char* nome;
        bool locked, aberto, fechado;
    };
    for (const Case c : {Case{-1, "NOVO", false, false, false}, Case{0, "ABERTO", false, true, false},
                         Case{1, "FECHADO", true, false, true}, Case{2, "ANULADO", true, false, false},
                         Case{3, "BLOQUEADO", false, false, false}}) {
        SCOPED_TRACE(c.estado);
        EXPECT_EQ(TDocumento::EstadoDocumentoNome(c.estado), QString::fromLatin1(c.nome));
        tipo("FT", "A");
        t->novo(*doc, 2025);
        // The state is set on a record that is never stored, so the three questions are answered
        // from the current value in the master.
        t->master->setValue("ESTADO", c.estado);
        EXPECT_EQ(doc->IsDocEstadoLocked(), c.locked);
        EXPECT_EQ(doc->IsDocAberto(), c.aberto);
        EXPECT_EQ(doc->IsDocFechado(), c.fechado);
        t->master->cancel();
    }
    // The five states run from -1 to 3. The values just outside, 4 and -2, give an empty name
    // instead of an error.
    EXPECT_EQ(TDocumento::EstadosDocumento().size(), 5);
    EXPECT_EQ(TDocumento::EstadoDocumentoNome(4), QString());
    EXPECT_EQ(TDocumento::EstadoDocumentoNome(-2), QString());
}

TEST_F(DocNumeracaoTest, CurrentAccountBlock) {
    // 40 days lies between the two allowances below, 30 and 60 days, so the same date is overdue
    // for one customer and tolerated for another. Counting back from today keeps this true
    // whenever the test runs.
    const QString vencido = QDate::currentDate().addDays(-40).toString(Qt::ISODate);
    // CC_TIPO_BLOQUEIO selects the automatic check: 0 none, 1 the credit limit, 2 the age of
    // unpaid items, 3 both. Customer 7 has a settled item of 50 beside an open one of 20, so both
    // the balance and the overdue item have to come from what is still unpaid.
    kvtest::SystemFixture::exec(
        sys.company(),
        QStringLiteral(
            "INSERT INTO CLIENTES (ID, NOME, CC_BLOQUEADA, CC_TIPO_BLOQUEIO) VALUES (1, 'Bloqueado', 1, 0);\n"
            "INSERT INTO CLIENTES (ID, NOME, CC_TIPO_BLOQUEIO, CC_PLAFOND) VALUES (2, 'Sem bloqueio', 0, "
            "10);\n"
            "INSERT INTO CLIENTES (ID, NOME, CC_TIPO_BLOQUEIO, CC_PLAFOND) VALUES (3, 'Limite', 1, 100);\n"
            "INSERT INTO CLIENTES (ID, NOME, CC_TIPO_BLOQUEIO, CC_PLAFOND) VALUES (4, 'Sem limite', 1, 0);\n"
            "INSERT INTO CLIENTES (ID, NOME, CC_TIPO_BLOQUEIO, CC_BLOQUEIO_DIAS) VALUES (5, 'Atraso', 2, "
            "30);\n"
            "INSERT INTO CLIENTES (ID, NOME, CC_TIPO_BLOQUEIO, CC_BLOQUEIO_DIAS) VALUES (6, 'Tolerante', 2, "
            "60);\n"
            "INSERT INTO CLIENTES (ID, NOME, CC_TIPO_BLOQUEIO, CC_PLAFOND, CC_BLOQUEIO_DIAS) "
            "VALUES (7, 'Ambos', 3, 1000, 30);\n"
            "INSERT INTO CONTAS_CORRENTES_CLI (DATA, ENTIDADE_ID, TOTAL) VALUES (CURRENT_DATE, 3, 80);\n"
            "INSERT INTO CONTAS_CORRENTES_CLI (DATA, ENTIDADE_ID, TOTAL) VALUES (CURRENT_DATE, 4, 5000);\n"
            "INSERT INTO CONTAS_CORRENTES_CLI (DATA, DATA_VENCIMENTO, ENTIDADE_ID, TOTAL) VALUES ('%1', "
            "'%1', 5, 50);\n"
            "INSERT INTO CONTAS_CORRENTES_CLI (DATA, DATA_VENCIMENTO, ENTIDADE_ID, TOTAL) VALUES ('%1', "
            "'%1', 6, 50);\n"
            "INSERT INTO CONTAS_CORRENTES_CLI (DATA, DATA_VENCIMENTO, ENTIDADE_ID, TOTAL, TOTAL_LIQUIDADO) "
            "VALUES ('%1', '%1', 7, 50, 50);\n"
            "INSERT INTO CONTAS_CORRENTES_CLI (DATA, DATA_VENCIMENTO, ENTIDADE_ID, TOTAL) VALUES ('%1', "
            "'%1', 7, 20);\n")
            .arg(vencido));
    FibDataSet* clientes = NewFIBDataSet(&owner, dm->WorkDatabase());
    clientes->setSelectSql(QStringLiteral("SELECT * FROM CLIENTES"));
    // The customers are reached through this data set, so it has to be set before the first check.
    doc->SetTblEntidades(clientes);

    // `resultado` is the code that MensagemBloqueioCC turns into text: 0 no block, 1 over the
    // limit, 2 overdue, 3 account blocked by hand.
    struct Case {
        const char* why;
        const char* tipo;
        QVariant entidade;
        int destino;
        double total;
        int resultado;
    };
    // The document's total is added to the balance. Customer 3 owes 80 with a limit of 100: 20
    // more makes exactly 100 and passes, 30 more makes 110 and gives 1. Customer 7 owes 20 with a
    // limit of 1000: a total of 1 stays below it, so the overdue item gives 2, while 2000 exceeds
    // it and gives 1, the limit being reported before the age.
    for (const Case& c : {
             Case{"no entity", "FT", QVariant(), 0, 10, 0},
             Case{"supplier document", "VFT", 1, 1, 10, 0},
             Case{"blocked account, no automatic block", "FT", 1, 0, 10, 3},
             Case{"no automatic block", "FT", 2, 0, 500, 0},
             Case{"within the limit", "FT", 3, 0, 20, 0},
             Case{"over the limit", "FT", 3, 0, 30, 1},
             Case{"credit note over the limit", "NC", 3, 0, 30, 0},
             Case{"a limit of 0 is none", "FT", 4, 0, 10, 0},
             Case{"overdue", "FT", 5, 0, 1, 2},
             Case{"within the allowed days", "FT", 6, 0, 1, 0},
             Case{"both kinds: the unpaid item is overdue", "FT", 7, 0, 1, 2},
             Case{"both kinds: over the limit first", "FT", 7, 0, 2000, 1},
         }) {
        SCOPED_TRACE(c.why);
        tipo(c.tipo, "A");
        t->novo(*doc, 2025);
        t->master->setValue("ENTIDADE_ID", c.entidade);
        // Entity 1 is a blocked customer, yet the supplier document with the same entity passes:
        // customer blocks do not apply to it.
        t->master->setValue("DESTINO", c.destino);
        t->master->setValue("TOTAL_BASE", c.total);
        EXPECT_EQ(doc->CheckBloqueioCC(), c.resultado);
        t->master->cancel();
    }
    // The check writes nothing and leaves no transaction of its own running.
    EXPECT_FALSE(t->master->updateTransaction().isActive());
    // Customers 3, 5 and 7 gave a block above, but only customer 1, blocked from the start,
    // carries the flag. The check reports a block and does not record it.
    EXPECT_EQ(count(sys.company(), QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE CC_BLOQUEADA = 1")),
              1);

    // No block means no text, so the result for 0 is empty and not a message of success.
    EXPECT_EQ(TDocumento::MensagemBloqueioCC(0), QString());
    EXPECT_EQ(
        TDocumento::MensagemBloqueioCC(1),
        QStringLiteral("Entidade com saldo superior ao limite de crédito!\rNão pode fechar o documento."));
    EXPECT_EQ(
        TDocumento::MensagemBloqueioCC(2),
        QStringLiteral("Entidade com saldos com idade superior ao permitido!\rNão pode fechar o documento."));
    EXPECT_EQ(TDocumento::MensagemBloqueioCC(3),
              QStringLiteral("Entidade com a Conta Corrente bloqueada!\rNão pode fechar o documento."));
}

TEST_F(DocNumeracaoTest, DocumentByBarCode) {
    tipo("FT", "A");
    // Starting values that no stored document has, so a failed lookup that touched its outputs
    // would show.
    int numero = -5, ano = -5;
    QString tipoDoc = QStringLiteral("x"), serie = QStringLiteral("x"), filial = QStringLiteral("x");
    EXPECT_FALSE(doc->CheckBarCodeExiste(QStringLiteral("nenhum"), numero, ano, tipoDoc, serie, filial));
    EXPECT_EQ(numero, -5);
    EXPECT_EQ(tipoDoc, QStringLiteral("x"));
    // BC-3 is the better probe of the two: its branch is filled in, while that of BC-1 is an empty
    // text and would hardly show whether the branch was read.
    ASSERT_TRUE(doc->CheckBarCodeExiste(QStringLiteral("BC-3"), numero, ano, tipoDoc, serie, filial));
    EXPECT_EQ(numero, 3);
    EXPECT_EQ(ano, 2023);
    EXPECT_EQ(tipoDoc, QStringLiteral("FT"));
    EXPECT_EQ(serie, QStringLiteral("A"));
    EXPECT_EQ(filial, QStringLiteral("F2"));
}

TEST_F(DocNumeracaoTest, NavigationThroughTheSeriesAcrossYears) {
    tipo("FT", "A"); // 2023: 1, 2, 3; 2024: 1, 2
    enum Op { First, Last, Next, Prev };
    // `ano` goes in and comes back. -1 asks for no particular year, and `anoDepois` is the year of
    // the document found. A result of 0 means there is none, and the year then stays as it was
    // given.
    struct Case {
        const char* why;
        Op op;
        int ano;
        QVariant numero;
        int result;
        int anoDepois;
    };
    // Needed by the case that passes neither year nor number: it starts from the master's
    // document, number 3 of 2023.
    abrir("FT", "A", 2023, 3);
    // Numbers start again each year, so the order is by year and then number. After 3 of 2023
    // comes 1 of 2024, and before 1 of 2024 comes 3 of 2023. Only at the two ends of the whole
    // series is the answer 0.
    for (const Case& c : {
             Case{"first of all", First, -1, {}, 1, 2023},
             Case{"first of 2024", First, 2024, {}, 1, 2024},
             Case{"last of all", Last, -1, {}, 2, 2024},
             Case{"last of 2023", Last, 2023, {}, 3, 2023},
             Case{"first of a year without documents", First, 2022, {}, 0, 2022},
             Case{"next from the last of 2023 (current master)", Next, -1, {}, 1, 2024},
             Case{"next within the year", Next, 2023, 1, 2, 2023},
             Case{"next from the last of all", Next, 2024, 2, 0, 2024},
             Case{"previous from the first of 2024", Prev, 2024, 1, 3, 2023},
             Case{"previous from the first of all", Prev, 2023, 1, 0, 2023},
         }) {
        SCOPED_TRACE(c.why);
        // A copy, because the call changes its argument and the case is constant.
        int ano = c.ano;
        int n = 0;
        switch (c.op) {
        case First:
            n = doc->GetFirstDocNumber(ano);
            break;
        case Last:
            n = doc->GetLastDocNumber(ano);
            break;
        case Next:
            n = doc->GetNextDocNumber(ano, c.numero);
            break;
        case Prev:
            n = doc->GetPrevDocNumber(ano, c.numero);
            break;
        }
        EXPECT_EQ(n, c.result);
        EXPECT_EQ(ano, c.anoDepois);
    }
    // The current type and series, not the master's.
    tipo("FT", "Q");
    // The master still stands on FT/A, which has documents, so the 0 shows that the search follows
    // the document's own type and series.
    int ano = -1;
    EXPECT_EQ(doc->GetLastDocNumber(ano), 0);
    EXPECT_EQ(ano, -1);
}

TEST_F(DocNumeracaoTest, LatestDateOfASeries) {
    tipo("FT", "A");
    // -1 looks at every year of the series, here up to number 2 of 2024.
    EXPECT_EQ(doc->GetMinAllowedDateValue(-1).date(), QDate(2024, 3, 7));
    EXPECT_EQ(doc->GetMinAllowedDateValue(2023).date(), QDate(2023, 12, 20));
    // With a number given, only lower numbers count: below 2 in 2024 there is just number 1, of 3
    // January.
    EXPECT_EQ(doc->GetMinAllowedDateValue(2024, 2, QStringLiteral("FT"), QStringLiteral("A")).date(),
              QDate(2024, 1, 3));
    // Without a year the number alone decides. Number 3 of 2023 is left out, but 2 of 2024
    // qualifies and has the latest date.
    EXPECT_EQ(doc->GetMinAllowedDateValue(-1, 3, QStringLiteral("FT"), QStringLiteral("A")).date(),
              QDate(2024, 3, 7)); // below 3 in any year
    // Below 3 within 2023 leaves 1 and 2, and the later of them is of 10 May.
    EXPECT_EQ(doc->GetMinAllowedDateValue(2023, 3, QStringLiteral("FT"), QStringLiteral("A")).date(),
              QDate(2023, 5, 10));
    // An empty series or year gives an invalid date, which callers have to test for before
    // comparing.
    EXPECT_FALSE(doc->GetMinAllowedDateValue(-1, QStringLiteral("FT"), QStringLiteral("Q")).isValid());
    EXPECT_FALSE(doc->GetMinAllowedDateValue(2022).isValid());
}

// What a counter procedure meets from other users runs the unit again; what is wrong
// with the series itself is told as it is. A locking update can pass over the counter row
// while another user's version of it is being taken back (seen with eight attachments
// whose units roll back after numbering): the procedure then raises E_CONTADOR_OCUPADO
// rather than number from no counter.
TEST_F(DocNumeracaoTest, CounterFailuresCausedByOtherUsersAreRetriedOthersAreNot) {
    // A small procedure raises each failure on demand, so no second user or lucky timing is
    // needed. Case 2 inserts the FT/B/2025 counter that already exists, the same key violation as
    // when another user creates the row first. SET TERM is needed because the body contains
    // semicolons.
    exec(QStringLiteral(
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE T_CONTADOR (CASO INTEGER) RETURNS (RESULTADO SMALLINT) AS BEGIN\n"
        "  IF (CASO = 1) THEN EXCEPTION E_CONTADOR_OCUPADO;\n"
        "  IF (CASO = 2) THEN INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) "
        "VALUES ('FT', 'B', 2025, 1);\n"
        "  IF (CASO = 3) THEN EXCEPTION E_NUMERADOR_INFERIOR;\n"
        "  RESULTADO = 1;\n"
        "END^\n"
        "SET TERM ; ^\n"));
    struct Case {
        const char* why;
        int caso;
        bool retried;
    };
    for (const Case c : {Case{"the locking update passed over the row", 1, true},
                         Case{"another user made the counter row", 2, true},
                         Case{"a counter below the issued numbers", 3, false}}) {
        SCOPED_TRACE(c.why);
        Transaction tr(dm->WorkDatabase(), TransactionOptions::writing());
        // Started by hand, so the call runs inside a transaction that is already open and the test
        // ends it itself.
        tr.start();
        StoredProc sp(tr, QStringLiteral("T_CONTADOR"));
        sp.setParam(QStringLiteral("CASO"), c.caso);
        try {
            // The repeated counter row has to leave here as a retryable error: on a second run the
            // row is found and can be used. An exception about the series itself would only come
            // back, so it must not be retried.
            ExecuteSeriesCounter(sp);
            ADD_FAILURE() << "no failure";
        } catch (const DbError& e) {
            EXPECT_EQ(isRetryable(e), c.retried) << e.message().toStdString();
        }
        // Nothing of the failed call is kept, so the next case meets the same counter.
        tr.rollback();
    }
}

TEST_F(DocNumeracaoTest, EightAttachmentsStoringAtOnceGetDistinctGapFreeNumbers) {
    constexpr int kThreads = 8;
    constexpr int kDocs = 100;
    // Atomic, as the callbacks and the loops below run in eight threads.
    std::atomic<int> conflicts{0};
    std::atomic<int> failures{0};
    QMutex mutex;
    QStringList errors; // guarded by mutex
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Captures by reference, which holds because every thread is waited for before these
        // locals go out of scope.
        threads.emplace_back(QThread::create([&] {
            // Each thread makes and attaches its own connection, so the threads meet only in the
            // database, as separate users do.
            Database db;
            db.attach(kvtest::localParams(sys.companyFile()));
            {
                // The inner block ends the document and its data sets before the connection is
                // detached.
                QObject own;
                Tabelas tt(&own, db);
                // The data module is shared by all the threads, which is why the records below are
                // made without its defaults.
                TDocumento d(*dm);
                tt.bind(d);
                concorrente(d, [&] { ++conflicts; });
                for (int n = 0; n < kDocs; ++n) {
                    tt.novo(d, 2025, false);
                    // A failure is counted and the loop goes on, so one bad save neither stops the
                    // other documents nor hides further errors. The next novo() cancels the record
                    // left behind.
                    if (!d.AtribuirNumeroDocumento(umaLinha(tt.master))) {
                        ++failures;
                        QMutexLocker lock(&mutex);
                        errors << d.SQLErrorText;
                    }
                }
            }
            db.detach();
        }));
    }
    // All are started before the first wait; waiting inside this loop would run them one after
    // another and remove the competition.
    for (auto& th : threads) th->start();
    for (auto& th : threads) th->wait();

    EXPECT_EQ(failures.load(), 0) << errors.join(" | ").toStdString();
    // Read after all threads have ended. Retried conflicts must not reach the user as messages.
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
    Database& db = sys.company();
    const QString where = QStringLiteral(" FROM DOCUMENTOS WHERE TIPO_DOC='FT' AND SERIE='C' AND ANO=2025");
    // Taken together, 800 rows, 800 distinct numbers, a lowest of 1 and a highest of 800 leave
    // only the numbers 1 to 800, each used once.
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*)") + where), kThreads * kDocs);
    EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(DISTINCT NUMERO)") + where), kThreads * kDocs);
    EXPECT_EQ(count(db, QStringLiteral("SELECT MIN(NUMERO)") + where), 1);
    EXPECT_EQ(count(db, QStringLiteral("SELECT MAX(NUMERO)") + where), kThreads * kDocs);
    EXPECT_EQ(
        count(db, QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS_LINHAS WHERE TIPO_DOC='FT' AND SERIE='C'")),
        kThreads * kDocs);
    // The counter holds the next number to give, so it stands at 801 after 800 documents.
    EXPECT_EQ(numerador(db, "FT", "C", 2025), kThreads * kDocs + 1);
    // The conflicts happened and were all absorbed by the retries.
    RecordProperty("conflicts", conflicts.load());
}

// One process of scripts/numbering-server.sh, which runs several at once against a
// Firebird server on a loopback port; skipped without the script's variables.
// KV_NUMERACAO_PREPARAR=<file>: makes the company database there (embedded).
// KV_NUMERACAO_BD=<host/port:file> with KV_NUMERACAO_USER, KV_NUMERACAO_PASSWORD: stores
// KV_NUMERACAO_DOCS documents in FT/C/2025, or, with KV_NUMERACAO_VERIFICAR=<total>,
// checks that the series holds that many distinct, gap-free numbers.
TEST(DocNumeracaoServidor, ProcessoDaNumeracao) {
    const QString preparar = qEnvironmentVariable("KV_NUMERACAO_PREPARAR");
    const QString alvo = qEnvironmentVariable("KV_NUMERACAO_BD");
    // Either variable is enough to run. When both are set, preparing comes first and returns
    // before anything is stored.
    if (preparar.isEmpty() && alvo.isEmpty()) GTEST_SKIP() << "run by scripts/numbering-server.sh";

    if (!preparar.isEmpty()) {
        kvtest::SystemFixture sys;
        // One type is enough, and no counter is made for series C: the storing processes have to
        // create it themselves.
        kvtest::SystemFixture::exec(
            sys.company(), QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) "
                                          "VALUES ('FT', 'Factura', 0, 0);\n"));
        const QString origem = sys.companyFile();
        // Detached before the copy, so the file is not copied while this connection has it open.
        sys.company().detach();
        // QFile::copy does not overwrite, so a file left from an earlier run would make it fail.
        QFile::remove(preparar);
        ASSERT_TRUE(QFile::copy(origem, preparar));
        return;
    }

    ConnectParams p;
    p.database = alvo;
    p.user = qEnvironmentVariable("KV_NUMERACAO_USER");
    p.password = qEnvironmentVariable("KV_NUMERACAO_PASSWORD");
    Database db;
    db.attach(p);
    // An unset variable reads as 0, which selects storing instead of checking.
    const int total = qEnvironmentVariableIntValue("KV_NUMERACAO_VERIFICAR");
    if (total > 0) {
        const QString where =
            QStringLiteral(" FROM DOCUMENTOS WHERE TIPO_DOC='FT' AND SERIE='C' AND ANO=2025");
        EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*)") + where), total);
        EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(DISTINCT NUMERO)") + where), total);
        EXPECT_EQ(count(db, QStringLiteral("SELECT MIN(NUMERO)") + where), 1);
        EXPECT_EQ(count(db, QStringLiteral("SELECT MAX(NUMERO)") + where), total);
        // Not limited to the series, because the prepared company has no FT documents outside C.
        EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS_LINHAS WHERE TIPO_DOC='FT'")),
                  total);
        EXPECT_EQ(numerador(db, "FT", "C", 2025), total + 1);
        return;
    }

    QStringList messages;
    // Collects the messages and answers OK at once, so a failure does not wait for someone to
    // reply. `messages` is declared first because the sink refers to it.
    ScopedMessageSink sink{[&](MessageKind, const QString&, const QString& text) {
        messages << text;
        return int(AnswerOk);
    }};
    TMyDM dm; // the numbering reads nothing of it
    // A plain int is enough here: this process stores from a single thread, and the competition
    // comes from the other processes.
    int conflicts = 0;
    {
        QObject own;
        Tabelas tt(&own, db);
        TDocumento d(dm);
        tt.bind(d);
        concorrente(d, [&] { ++conflicts; });
        // Unset or 0 still stores one document, so a process never passes without having numbered
        // anything.
        const int docs = std::max(1, qEnvironmentVariableIntValue("KV_NUMERACAO_DOCS"));
        for (int n = 0; n < docs; ++n) {
            tt.novo(d, 2025, false);
            // Stops at the first failure, unlike the threaded test: a missing document would make
            // the later check of the total fail anyway.
            ASSERT_TRUE(d.AtribuirNumeroDocumento(umaLinha(tt.master))) << messages.join(" | ").toStdString();
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    // Printed for information and not checked, since the number of conflicts depends on how the
    // processes happen to overlap.
    std::printf("numbering-server: %d conflicts retried\n", conflicts);
    db.detach();
}
