/*
 * Exercises the picker that chooses serial numbers for a document line: preparing it, choosing
 * numbers by typing, from the free list or from a counter, and writing the choice back. Each test
 * builds document lines in memory, prepares a picker on the current line together with the shared
 * table `series`, and then checks the picker's count, the messages shown and the rows left in that
 * table. Preparation comes before any choice, and its result says whether there is a window to
 * show. Since `series` holds the rows of several lines, many checks are about leaving other lines'
 * rows alone and the table unfiltered.
 */
#include "masterdata/articles/engine/NumSeries.h"
#include "MessageLog.h"
#include "NumSeriesData.h"
#include "SystemFixture.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

#include <gtest/gtest.h>

using Inicio = TNumSeriesSelecao::TInicio;

namespace {

// The picker's two refusals, compared word for word. The first says that no such number can be
// used for the line, the second that the number was found but its stock does not fit the movement.
const QString kNaoEncontrado =
    QStringLiteral("Numero de Série não encontrado, não corresponde ao Produto, ou não está no Armazém.");
const QString kNaoValido = QStringLiteral("Numero de Série não válido para movimentação.");

// Messages shown during a test gather in `texts`, which comes from MessageLog. They add up, so a
// test that wants those of one step clears the list first.
struct NumSeries : ::testing::Test, kvtest::MessageLog {
    kvtest::SystemFixture sys;
    // Rows already chosen for the document's lines; LINHA tells which line a row belongs to.
    std::unique_ptr<kv::MemTable> series;

    // The stock of serial numbers goes into the company's database, while `series` holds what the
    // document's lines have chosen.
    void SetUp() override {
        kvtest::SystemFixture::exec(sys.company(), kvtest::numSeriesScript());
        series = kvtest::docNumSeries(sys.company());
    }

    // A picker on the first line of the given quantities.
    std::unique_ptr<TNumSeriesSelecao> picker(kv::MemTable& linhas, bool entrada, bool showDlg = true,
                                              Inicio expected = Inicio::Mostrar) {
        // Preparation reads the row on which `linhas` stands, so a test moves that table first to
        // reach a later line. An unexpected result is a failure that does not stop the test: the
        // picker is returned all the same.
        auto sel = std::make_unique<TNumSeriesSelecao>(sys.company());
        EXPECT_EQ(sel->Preparar(linhas, *series, entrada, showDlg, QVariant()), expected) << shown();
        return sel;
    }
};

} // namespace

TEST_F(NumSeries, TheLineAsksForTheWholeUnitsOfItsQuantity) {
    auto linhas = kvtest::docLinhas({2.7, 1});
    kvtest::addNumSerie(*series, QStringLiteral("PC1"), 2, QStringLiteral("SN9"), 5); // another line's
    auto sel = picker(*linhas, false);
    // 2.7 units ask for 2 numbers: the fraction is dropped, since rounding would ask for 3.
    EXPECT_EQ(sel->MaxQtd, 2);
    EXPECT_EQ(sel->Count(), 0);
    EXPECT_EQ(sel->TextoFaltam(), QStringLiteral("Faltam indicar 2 Números de Série"));
    EXPECT_EQ(sel->TextoIndicados(), QStringLiteral(" Nºs de Série indicados (0)"));
    EXPECT_EQ(sel->Descricao, QStringLiteral("Portátil"));
    EXPECT_EQ(sel->ArmazemToShow, 1);
    // Exits list the numbers in stock in the line's warehouse.
    EXPECT_EQ(sel->Livres().recordCount(), 3);
    // A filter left on the shared table would hide the other lines' rows from its next user.
    EXPECT_FALSE(series->filtered());

    // The second line already has its one number: without a window asked for, nothing to do.
    linhas->next();
    sel = picker(*linhas, false, false, Inicio::Completa);
    EXPECT_EQ(sel->Count(), 1);
    EXPECT_FALSE(series->filtered());
    // With nothing left to choose, the free list is not even read.
    EXPECT_FALSE(sel->Livres().active());
    // Asked to show, it shows.
    sel = picker(*linhas, false, true, Inicio::Mostrar);
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(NumSeries, NegativeOrMissingQuantitiesAreRefused) {
    auto linhas = kvtest::docLinhas({-1});
    picker(*linhas, false, true, Inicio::Recusada);
    EXPECT_EQ(texts, QStringList{QStringLiteral(
                         "Não são aceites quantidades negativas na janela de Numeros de Série!")});
    // A refusal has to leave the table as it was found, too.
    EXPECT_FALSE(series->filtered());

    // A line table that has no quantity field is refused like a negative quantity, instead of
    // being taken as 0. Only the result is checked here, not the message.
    kv::MemTable semQtd;
    semQtd.addField(QStringLiteral("CODIGO"), kv::FieldType::String, 30);
    semQtd.open();
    semQtd.append();
    semQtd.setValue(QStringLiteral("CODIGO"), QStringLiteral("PC1"));
    semQtd.post();
    picker(semQtd, false, true, Inicio::Recusada);
}

TEST_F(NumSeries, TypedNumbersAreCheckedAgainstTheStock) {
    // 0: an exit, 1: an entry, 2: a count.
    struct Case {
        // An int because there are three kinds. The exit and entry rows write false and true,
        // which become 0 and 1; 2 makes the loop call PrepararContagem.
        int entrada;
        const char* numero;
        bool added;
        // "v" is turned into kNaoValido and "n" into kNaoEncontrado by the loop.
        const char* message; // empty: none
        // Value expected on the chosen row; a refused number has no row, so its 0 is not looked
        // at.
        double valor;
    };
    // In the last column 33.5 is the unit value given to docLinhas, and the other amounts belong
    // to the stored number. SN5 shows both: 80 as an entry, but 33.5 in a count, because it is not
    // in stock here.
    const Case cases[] = {
        // Exits: in stock (1) in the line's warehouse only.
        {false, "SN1", true, "", 100},
        {false, "sn2", true, "", 200},
        {false, "SN3", false, "v", 0}, // stock 2
        {false, "SN4", false, "n", 0}, // in another warehouse
        {false, "SN5", false, "n", 0}, // out of stock
        {false, "XPTO", false, "n", 0},
        // Entries: out of stock or new.
        {true, "SN5", true, "", 80},
        {true, "NOVO1", true, "", 33.5}, // valued as the line values its units
        {true, "SN1", false, "v", 0},
        {true, "SN3", false, "v", 0},
        {true, "SN4", false, "v", 0}, // no stock here, but in stock in warehouse 2
        // Counts: what is found is counted, at its entry value when in stock here.
        {2, "SN1", true, "", 100},
        {2, "SN3", true, "", 50},
        {2, "SN4", true, "", 33.5}, // in stock in warehouse 2: the posting brings it here
        {2, "SN5", true, "", 33.5},
        {2, "NOVO1", true, "", 33.5},
    };
    for (const Case& c : cases) {
        // New lines and a new picker for each case, so that a number taken in one cannot affect
        // the next. With five units to fill, a refusal cannot come from a full line.
        auto linhas = kvtest::docLinhas({5}, 1, 33.5);
        std::unique_ptr<TNumSeriesSelecao> sel;
        if (c.entrada == 2) {
            sel = std::make_unique<TNumSeriesSelecao>(sys.company());
            ASSERT_EQ(sel->PrepararContagem(*linhas, *series, true, QVariant()), Inicio::Mostrar) << shown();
            // It offers what is in stock where the line counts.
            EXPECT_EQ(sel->Livres().recordCount(), 3);
        } else {
            sel = picker(*linhas, c.entrada == 1);
        }
        // Drops what the preparation may have shown, so that only the messages of typing are
        // compared.
        texts.clear();
        EXPECT_EQ(sel->Digitar(QString::fromLatin1(c.numero)), c.added) << c.numero;
        const QString message = QString::fromLatin1(c.message);
        const QStringList expected = message.isEmpty()                ? QStringList()
                                     : message == QStringLiteral("v") ? QStringList{kNaoValido}
                                                                      : QStringList{kNaoEncontrado};
        EXPECT_EQ(texts, expected) << c.numero;
        if (c.added) {
            // Numbers are kept in upper case: "sn2" is listed as "SN2". This is an ASSERT because
            // the next lines read the first row.
            ASSERT_EQ(sel->Numeros(), QStringList{QString::fromLatin1(c.numero).toUpper()});
            sel->Series().first();
            EXPECT_DOUBLE_EQ(sel->Series().value(QStringLiteral("Valor")).toDouble(), c.valor) << c.numero;
            // The same number again is not added twice.
            texts.clear();
            // "sn2" is typed in lower case again and must be recognised as the "SN2" already
            // there.
            EXPECT_FALSE(sel->Digitar(QString::fromLatin1(c.numero)));
            EXPECT_EQ(sel->Count(), 1);
        }
    }
}

TEST_F(NumSeries, TypingStopsAtTheQuantityAndPickedNumbersAreCheckedToo) {
    auto linhas = kvtest::docLinhas({1});
    auto sel = picker(*linhas, false);
    EXPECT_TRUE(sel->Digitar(QStringLiteral("SN1")));
    EXPECT_TRUE(sel->Completo());
    // SN2 would do for an exit, as the cases of typed numbers show; it is the full line that turns
    // it away.
    EXPECT_FALSE(sel->Digitar(QStringLiteral("SN2")));
    EXPECT_EQ(sel->Count(), 1);

    // Picked in the free list: the number with stock 2 is refused as when typed, and
    // no more are taken than the line moves.
    linhas = kvtest::docLinhas({1});
    sel = picker(*linhas, false);
    texts.clear();
    // SN3 is refused with a message and uses up no place, SN2 fills the only unit, and SN1 then
    // finds the line full and is left out without a message. The result counts the numbers added,
    // so 1.
    EXPECT_EQ(
        sel->AdicionarSeleccionados({QStringLiteral("SN3"), QStringLiteral("SN2"), QStringLiteral("SN1")}),
        1);
    EXPECT_EQ(texts, QStringList{kNaoValido});
    EXPECT_EQ(sel->Numeros(), QStringList{QStringLiteral("SN2")});
}

TEST_F(NumSeries, GeneratedNumbersComeFromTheCounter) {
    kvtest::SystemFixture::exec(
        sys.company(), QStringLiteral("UPDATE TAB_GERAL SET NUMSERIES_CB_TIPO = 0, NUMSERIES_CB_PREFIXO = "
                                      "'PX', NUMSERIES_CB_SUFIXO = NULL, NUMSERIES_CB_TAMANHO = 4, "
                                      "NUMSERIES_CB_CONTADOR = 9 WHERE FILIAL = '';"));
    auto linhas = kvtest::docLinhas({3}, 1, 12);
    auto sel = picker(*linhas, true);
    // One of the three units is filled by hand, which leaves two for Gerar.
    ASSERT_TRUE(sel->Digitar(QStringLiteral("NOVO1")));
    EXPECT_EQ(sel->Gerar(QString()), 2);
    // The counter holds the last number given out: from 9 come 10 and 11, padded to four digits
    // after the prefix.
    EXPECT_EQ(sel->Numeros(), (QStringList{"NOVO1", "PX0010", "PX0011"}));
    // The counter stands at 11 although Gravar has not run yet.
    EXPECT_EQ(
        kvtest::scalar(sys.company(), QStringLiteral("SELECT NUMSERIES_CB_CONTADOR FROM TAB_GERAL WHERE "
                                                     "FILIAL = ''"))
            .toInt(),
        11);
    // Complete: nothing more is taken.
    EXPECT_EQ(sel->Gerar(QString()), 0);
    ASSERT_TRUE(sel->Gravar());
    // The typed number and the two generated ones each take the line's 12, so the average is 12
    // too.
    EXPECT_DOUBLE_EQ(sel->CustoMedio, 12);

    // Exits never generate.
    linhas = kvtest::docLinhas({3});
    sel = picker(*linhas, false);
    EXPECT_EQ(sel->Gerar(QString()), 0);
    // A refused Gerar must leave the counter alone, or numbers would be skipped.
    EXPECT_EQ(
        kvtest::scalar(sys.company(), QStringLiteral("SELECT NUMSERIES_CB_CONTADOR FROM TAB_GERAL WHERE "
                                                     "FILIAL = ''"))
            .toInt(),
        11);
}

TEST_F(NumSeries, WriteBackReplacesTheLinesRowsAndAveragesTheirValues) {
    auto linhas = kvtest::docLinhas({3, 1});
    kvtest::addNumSerie(*series, QStringLiteral("PC1"), 1, QStringLiteral("OLD1"), 10,
                        QStringLiteral("ORG1"));
    kvtest::addNumSerie(*series, QStringLiteral("PC1"), 1, QStringLiteral("OLD2"), 20);
    kvtest::addNumSerie(*series, QStringLiteral("PC1"), 2, QStringLiteral("SN9"), 5);
    auto sel = picker(*linhas, false);
    EXPECT_EQ(sel->Count(), 2);
    // Two of three places are taken; without OLD2 there is room for both SN1 and SN2.
    EXPECT_EQ(sel->Remover({QStringLiteral("OLD2")}), 1);
    ASSERT_TRUE(sel->Digitar(QStringLiteral("SN1")));
    ASSERT_TRUE(sel->Digitar(QStringLiteral("SN2")));
    ASSERT_TRUE(sel->Gravar()) << shown();
    // 310 / 3, about 103.33: OLD1 counts with the 10 it already had, and the 20 of OLD2 is gone.
    EXPECT_DOUBLE_EQ(sel->CustoMedio, (10 + 100 + 200) / 3.0);
    EXPECT_FALSE(series->filtered());

    EXPECT_EQ(kvtest::rowsOfLine(*series, 1),
              (QList<QPair<QString, double>>{{"OLD1", 10}, {"SN1", 100}, {"SN2", 200}}));
    EXPECT_EQ(kvtest::rowsOfLine(*series, 2), (QList<QPair<QString, double>>{{"SN9", 5}}));
    for (series->first(); !series->eof(); series->next()) {
        if (series->value(QStringLiteral("LINHA")).toInt() != 1) continue;
        EXPECT_EQ(series->value(QStringLiteral("ARMAZEM_ID")).toInt(), 1);
        EXPECT_EQ(series->value(QStringLiteral("TIPO_STK")).toInt(), 1);
        // The supplier's number of a row already there stays with it.
        const QString origem = series->value(QStringLiteral("NUMSERIE")) == QStringLiteral("OLD1")
                                   ? QStringLiteral("ORG1")
                                   : QString();
        EXPECT_EQ(series->value(QStringLiteral("NUMSERIE_ORIGEM")).toString(), origem);
    }

    // Nothing chosen: the line's rows go and the average is 0.
    sel = picker(*linhas, false);
    // The new picker starts from the three rows that the last Gravar wrote.
    EXPECT_EQ(sel->Remover(sel->Numeros()), 3);
    ASSERT_TRUE(sel->Gravar());
    // No rows means nothing to divide by, so the average has to be a plain 0.
    EXPECT_DOUBLE_EQ(sel->CustoMedio, 0);
    EXPECT_TRUE(kvtest::rowsOfLine(*series, 1).isEmpty());
    EXPECT_EQ(kvtest::rowsOfLine(*series, 2).size(), 1);
}

TEST_F(NumSeries, ClosingFollowsTheCount) {
    const QString incompleto = QStringLiteral("Ainda não indicou todos os Nº.s de Série necessários.");
    const QString excesso = QStringLiteral("Foram indicados Nº.s de Série em excesso, elimine alguns.");
    auto linhas = kvtest::docLinhas({2});
    // The quantity was lowered after three numbers were chosen.
    for (const char* n : {"A1", "A2", "A3"})
        kvtest::addNumSerie(*series, QStringLiteral("PC1"), 1, QLatin1String(n), 1);
    auto sel = picker(*linhas, false);
    struct Step {
        int remove; // numbers removed first
        bool aceitar;
        bool closes;
        QString message;
    };
    // One picker goes through all the steps, so the count runs 3, 3, 2, 2, 1, 1 against a need of
    // 2. Too many blocks closing and is reported only when accepting; the exact count closes
    // silently; too few closes either way, with a reminder.
    const Step steps[] = {
        {0, false, false, {}}, {0, true, false, excesso},   {1, false, true, {}},
        {0, true, true, {}},   {1, true, true, incompleto}, {0, false, true, incompleto},
    };
    for (const Step& s : steps) {
        for (int i = 0; i < s.remove; ++i) sel->Remover({sel->Numeros().last()});
        texts.clear();
        EXPECT_EQ(sel->PodeFechar(s.aceitar), s.closes) << sel->Count() << s.aceitar;
        EXPECT_EQ(texts, s.message.isEmpty() ? QStringList() : QStringList{s.message}) << sel->Count();
    }
}

TEST_F(NumSeries, TheReadOnlyViewNeverWrites) {
    auto linhas = kvtest::docLinhas({2});
    kvtest::addNumSerie(*series, QStringLiteral("PC1"), 1, QStringLiteral("SN1"), 100);
    TNumSeriesSelecao sel(sys.company());
    ASSERT_TRUE(sel.PrepararMostrar(*linhas, *series));
    EXPECT_EQ(sel.Numeros(), QStringList{QStringLiteral("SN1")});
    // Changes are turned down by the result alone, 0 or false; `texts` is still empty at the end.
    EXPECT_EQ(sel.Remover({QStringLiteral("SN1")}), 0);
    EXPECT_FALSE(sel.Digitar(QStringLiteral("SN2")));
    // One of the two numbers is missing, yet there is no reminder as there would be in a picker
    // opened for choosing.
    EXPECT_TRUE(sel.PodeFechar(false));
    EXPECT_FALSE(sel.Gravar());
    // After the view has ended, the table must be unfiltered and the row of SN1 unchanged.
    sel.Terminar();
    EXPECT_DOUBLE_EQ(sel.CustoMedio, 0);
    EXPECT_FALSE(series->filtered());
    EXPECT_EQ(kvtest::rowsOfLine(*series, 1), (QList<QPair<QString, double>>{{"SN1", 100}}));
    EXPECT_TRUE(texts.isEmpty()) << shown();
}
