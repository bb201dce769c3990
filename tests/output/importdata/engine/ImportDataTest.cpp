// The data import without its window: the tokenizer, the guess of a text field's type,
// the insert statement, runs from text files, a Firebird database and an ODBC source,
// and the saved profiles.
#include "SystemFixture.h"
#include "TestSupport.h"
#include "output/importdata/engine/ImportData.h"
#include "platform/db/Db.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace kv::importdata;

namespace {

// Tokens joined by "|", the end-of-line marker shown as "¶".
QString Tokens(const QString& file, QChar delimiter, bool quoted, int max = 40) {
    // Opening the reader already loads and checks the file, so a missing file, a mixed encoding or
    // too many bytes throws here, before any token is asked for.
    TTokenReader r(file, delimiter, quoted);
    QStringList out;
    // The cap of max tokens ends the loop even if the reader were never to report its end, so a
    // broken tokenizer gives a wrong string instead of a hang.
    for (int i = 0; i < max && !r.AtEnd(); ++i) {
        const QString t = r.GetNextToken();
        // An empty field adds an empty item, which shows as two bars side by side: "a," gives "a",
        // "" and the marker, so "a||¶".
        out << (t == TTokenReader::EndOfLine ? QStringLiteral("¶") : t);
    }
    return out.join(QLatin1Char('|'));
}

// Base of the tests that write to CLIENTES. The order of the members matters: tr is built from
// sys.company(), so sys has to come first, and members are destroyed in reverse, so tr goes before
// the folder and the system it works on.
struct ImportFixture : ::testing::Test {
    kvtest::SystemFixture sys;
    kvtest::TempDir dir;
    // The one transaction that the imports write in and the checks read from. No test commits it.
    kv::db::Transaction tr{sys.company(), kv::db::TransactionOptions::writing()};

    QString file(const QString& name, const QByteArray& content) { return kvtest::writeFile(dir.file(name), content); }
    // Counts through tr, so it sees rows that an import has inserted but not committed. The
    // condition is pasted into the SQL as it stands, which is why values with a line break go
    // through a parameter instead.
    int clientes(const QString& where = QStringLiteral("1 = 1")) {
        kv::db::Query q(tr, QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE ") + where);
        q.execute();
        // COUNT(*) without grouping gives exactly one row even on an empty table, so the result of
        // next() needs no check.
        q.next();
        return q.value(0).toInt();
    }
    // Turns pairs of destination column name and source column index into links, which hold the
    // position of the column in DestinationFields. With NOME at 3, {"NOME", 0} becomes {3, "", 0}.
    QList<TImportLink> links(std::initializer_list<std::pair<const char*, int>> destToSource) {
        const QList<TImportField> dest = DestinationFields(tr, QStringLiteral("CLIENTES"));
        QList<TImportLink> out;
        for (const auto& [name, src] : destToSource) {
            // Stays -1 when the name matches no destination column; the link is still added, so
            // the list has as many links as the pairs given.
            int pos = -1;
            for (int i = 0; i < dest.size(); ++i)
                if (dest[i].name == QLatin1String(name)) pos = i;
            out.append({pos, QString(), src});
        }
        return out;
    }
    // An SQLite file made through the ODBC driver with the statements given: its connection
    // string, or empty when Qt's ODBC driver or the SQLite one is not installed.
    QString sqliteOdbc(const QString& name, const QStringList& statements) {
        // Without the driver there is nothing to prepare, and the empty string makes the caller
        // skip its test.
        if (!OdbcDriverAvailable()) return {};
        const QString conn = QStringLiteral("DRIVER=SQLite3;DATABASE=") + dir.file(name);
        bool ok = false;
        {
            // The block exists for its closing brace: Qt wants the QSqlDatabase and QSqlQuery
            // objects of a connection gone before removeDatabase is called on its name.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("preparar"));
            db.setDatabaseName(conn);
            if (db.open()) {
                QSqlQuery q(db);
                ok = true;
                // Once a statement fails, ok stays false and the short circuit keeps the later
                // ones from running.
                for (const QString& st : statements) ok = ok && q.exec(st);
                // Releases the statement, which could otherwise hold the SQLite file when the
                // connection closes.
                q.finish();
                db.close();
            }
        }
        // Frees the connection name so that the next call can register it again.
        QSqlDatabase::removeDatabase(QStringLiteral("preparar"));
        // A failed open or a failed statement also gives the empty string, so the callers treat
        // both as a missing driver.
        return ok ? conn : QString();
    }
    // Runs a whole text import into CLIENTES inside tr: settings, source, links, then RunImport.
    // It leaves the transaction open, so the caller can count the new rows or roll them back.
    TImportResult runText(const QString& path, QChar delimiter, bool quoted, bool header,
                          std::initializer_list<std::pair<const char*, int>> l) {
        TSourceSettings s;
        s.kind = TSrcDBType::sdtTXT;
        s.connection = path;
        s.txtDelimiter = delimiter;
        s.txtQuoted = quoted;
        s.txtHeader = header;
        auto source = MakeSource(s);
        // A text source offers its file as a table named by the bare file name, so the path goes
        // in the settings and only the name goes here.
        return RunImport(tr, QStringLiteral("CLIENTES"), DestinationFields(tr, QStringLiteral("CLIENTES")), links(l),
                         *source, QFileInfo(path).fileName());
    }
};

} // namespace

TEST_F(ImportFixture, LinksOnNameAndAddressGiveTheInsertStatement) {
    const QList<TImportField> dest = DestinationFields(tr, QStringLiteral("CLIENTES"));
    // Stops the test before the reads of positions 3, 5 and 6 below could run past the end of the
    // list.
    ASSERT_GT(dest.size(), 6);
    EXPECT_EQ(dest[3].name, QStringLiteral("NOME"));
    EXPECT_EQ(dest[6].name, QStringLiteral("MORADA"));
    EXPECT_TRUE(dest[5].boolean) << "INACTIVO is of the boolean domain";
    EXPECT_FALSE(dest[3].boolean);
    // The links come in as 6 then 3, yet the columns come out in destination order. The parameters
    // are numbered by destination position, not by source index, hence :P3 and :P6 rather than :P0
    // and :P1.
    EXPECT_EQ(BuildInsertSql(QStringLiteral("CLIENTES"), dest, {{6, "morada", 1}, {3, "nome", 0}}),
              QStringLiteral("INSERT INTO CLIENTES (NOME,MORADA) VALUES (:P3,:P6);"));
    // Only the record windows' tables, and only as the catalogue has them.
    for (const char* t : {"RDB$RELATIONS", "clientes", "CLIENTES_CONTACTOS", "CLIENTES; DELETE FROM ARTIGOS", ""})
        EXPECT_TRUE(DestinationFields(tr, QLatin1String(t)).isEmpty()) << t;
    // Shows that the empty lists above come from refusing those names, and that CLIENTES is not
    // the sole table accepted.
    EXPECT_EQ(DestinationFields(tr, QStringLiteral("OBRAS")).isEmpty(), false);
}

TEST_F(ImportFixture, NamesThatNeedItAreQuoted) {
    // Firebird folds unquoted names to upper case, so qtd without quotes would be looked up as
    // QTD. NOME is already upper case and stays bare.
    const QList<TImportField> dest = {{QStringLiteral("qtd"), {}, 0}, {QStringLiteral("NOME"), {}, 0}};
    EXPECT_EQ(BuildInsertSql(QStringLiteral("CLIENTES"), dest, {{0, "a", 0}, {1, "b", 1}}),
              QStringLiteral("INSERT INTO CLIENTES (\"qtd\",NOME) VALUES (:P0,:P1);"));
    // The closing character is doubled inside the name so that it can't end the name early: a"b
    // becomes "a""b", and a]b in brackets becomes [a]]b].
    EXPECT_EQ(QuoteSourceTable(QStringLiteral("a\"b"), TQueryFormat::DoubleQuoted), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(QuoteSourceTable(QStringLiteral("a]b"), TQueryFormat::Brackets), QStringLiteral("[a]]b]"));
    EXPECT_EQ(QuoteSourceTable(QStringLiteral("Tab"), TQueryFormat::Plain), QStringLiteral("Tab"));
}

TEST(TokenReader, EachFileGivesItsTokens) {
    kvtest::TempDir dir;
    // One input and the token string expected from it. The zero byte case gives its size, 6,
    // because a QByteArray made from a plain C string would stop at that byte. Two cases are easy
    // to misread: a backslash before a line feed puts the delimiter into the same token as text,
    // so "a;b" is one token, and an empty file gives no tokens at all, not even an end of line.
    const struct {
        const char* name;
        QByteArray content;
        char delimiter;
        bool quoted;
        const char* tokens;
    } cases[] = {
        {"comma, CR LF", "a,b\r\nc,d\r\n", ',', false, "a|b|¶|c|d|¶"},
        {"LF only keeps the last field", "a,b\nc,d\n", ',', false, "a|b|¶|c|d|¶"},
        {"quoted option keeps the quotes", "a,\"b,c\",d\n", ',', true, "a|\"b,c\"|d|¶"},
        {"a quoted line break stays one", "a;\"Multi\r\nlinha\";b\r\nc\n", ';', true,
         "a|\"Multi\nlinha\"|b|¶|c|¶"},
        {"a quoted LF and a lone CR", "\"x\ny\rz\",w\n", ',', true, "\"x\ny\nz\"|w|¶"},
        {"without the option a quote is text", "a,\"b,c\",d\n", ',', false, "a|\"b|c\"|d|¶"},
        {"backslash before the delimiter", "a\\,b,c\n", ',', false, "a,b|c|¶"},
        {"backslash before a line feed", "a\\\nb\n", ';', false, "a;b|¶"},
        {"zero byte ends the line", QByteArray("a,b\0c\n", 6), ',', false, "a|b|¶|c|¶"},
        {"end of file inside a token", "a,bc", ',', false, "a|bc|¶"},
        {"delimiter at the end of the file", "a,", ',', false, "a||¶"},
        {"empty last field, CR LF", "a,\r\n", ',', false, "a||¶"},
        {"empty last field, LF", "a,\n", ',', false, "a||¶"},
        {"semicolon", "x;y z\n", ';', false, "x|y z|¶"},
        {"empty file", "", ',', false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes over the same t.txt, which works because Tokens has finished with its
        // reader before the next case starts.
        const QString f = kvtest::writeFile(dir.file(QStringLiteral("t.txt")), c.content);
        // The expected text goes through fromUtf8 because the end-of-line marker is not ASCII.
        EXPECT_EQ(Tokens(f, QLatin1Char(c.delimiter), c.quoted), QString::fromUtf8(c.tokens));
    }
}

TEST(TokenReader, TextIsDecodedForTheWholeFileAndLimitsRefuse) {
    kvtest::TempDir dir;
    // The same two words are read from UTF-8 here and from Windows-1252 below, and both must give
    // the same text without the caller naming an encoding.
    EXPECT_EQ(Tokens(kvtest::writeFile(dir.file(QStringLiteral("u.txt")), "Jos\xc3\xa9,\xc3\x89vora\n"),
                     QLatin1Char(','), false),
              QStringLiteral("José|Évora|¶"));
    EXPECT_EQ(Tokens(kvtest::writeFile(dir.file(QStringLiteral("w.txt")), "Jos\xe9,\xc9vora\n"), QLatin1Char(','),
                     false),
              QStringLiteral("José|Évora|¶"));
    // A character split between two blocks of the reading, and a UTF-16 file with its mark.
    const QString split = kvtest::writeFile(dir.file(QStringLiteral("s.txt")),
                                            QByteArray(65535, 'a') + "\xc3\xa9,b\n");
    // The 65535 letters make the first byte of é the 65536th of the file and its second byte the
    // 65537th, so the pair lies across a 64 KiB boundary. Decoding each block alone would break
    // the character.
    EXPECT_TRUE(Tokens(split, QLatin1Char(','), false).endsWith(QStringLiteral("a\u00e9|b|¶")));
    QByteArray utf16("\xff\xfe");
    // Copies the two bytes of each QChar in the machine's own order, which agrees with the
    // little-endian mark above on a little-endian machine.
    for (const QChar c : QStringLiteral("Zé;Ó\r\n")) utf16 += QByteArray(reinterpret_cast<const char*>(&c), 2);
    EXPECT_EQ(Tokens(kvtest::writeFile(dir.file(QStringLiteral("16.txt")), utf16), QLatin1Char(';'), false),
              QStringLiteral("Zé|Ó|¶"));
    const QString big = kvtest::writeFile(dir.file(QStringLiteral("big.txt")), QByteArray(2000, 'x') + "\n");
    TImportLimits small;
    // The line of 2000 characters passes the constructor and is refused when the first token is
    // read, so this limit is checked while reading.
    small.lineChars = 1000;
    TTokenReader longLine(big, QLatin1Char(','), false, small);
    EXPECT_THROW(longLine.GetNextToken(), TImportError);
    // The file has 2001 bytes, and its size is checked in the constructor, so no token is needed
    // for the error.
    small.fileBytes = 1000;
    EXPECT_THROW(TTokenReader(big, QLatin1Char(','), false, small), TImportError);
    // Fresh limits, so that the small ones above can't be the cause of the error expected here.
    TImportLimits few;
    few.lineFields = 3;
    TTokenReader wide(kvtest::writeFile(dir.file(QStringLiteral("wide.txt")), "a,b,c,d\n"), QLatin1Char(','),
                      false, few);
    // Five calls cover the four values and the end of the line, so the test holds whichever of
    // them notices that a fourth field exceeds the limit of three.
    EXPECT_THROW(
        {
            for (int i = 0; i < 5; ++i) wide.GetNextToken();
        },
        TImportError);
    EXPECT_THROW(TTokenReader(dir.file(QStringLiteral("missing.txt")), QLatin1Char(','), false), TImportError);
}

TEST(TokenReader, AFileMixingUtf8AndOtherBytesIsRefusedNamingTheLine) {
    kvtest::TempDir dir;
    struct Caso {
        const char* nome;
        QByteArray content;
        int line; // 0: read
        const char* tokens;
    };
    const Caso casos[] = {
        {"UTF-8, then Windows-1252", "\xc3\x81rvore;1\nJos\xc3\xa9;2\nJos\xe9;3\n", 3, ""},
        {"Windows-1252, then UTF-8", "Jos\xe9;1\n\xc3\x81rvore;2\n", 1, ""},
        {"UTF-8 cut at the end", "\xc3\x81rvore;1\nfim\xc3", 2, ""},
        {"plain Windows-1252", "\xc1rvore;1\nJos\xe9;2\n", 0, "Árvore|1|¶|José|2|¶"},
        {"plain UTF-8", "\xc3\x81rvore;1\n", 0, "Árvore|1|¶"},
        // An overlong or surrogate sequence is no UTF-8.
        {"overlong, with UTF-8 elsewhere", "\xc3\xa9\n\xc0\xaf\n", 2, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString f = kvtest::writeFile(dir.file(QStringLiteral("m.txt")), c.content);
        if (c.line == 0) {
            EXPECT_EQ(Tokens(f, QLatin1Char(';'), false), QString::fromUtf8(c.tokens));
            continue;
        }
        // Caught by hand rather than with EXPECT_THROW because the message is compared too: it has
        // to name the file and the line.
        try {
            TTokenReader r(f, QLatin1Char(';'), false);
            // Reached only if the constructor accepted the mixed file.
            ADD_FAILURE() << "read";
        } catch (const TImportError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("O ficheiro \"%1\" mistura codificações de caracteres: a linha %2 "
                                     "não está em UTF-8, como as restantes.")
                          .arg(f)
                          .arg(c.line));
        }
        // The analysis that lists the fields must refuse the same files as the reader, so that the
        // user meets the error before an import.
        EXPECT_THROW(AnalyseTextFile(f, QLatin1Char(';'), false, false), TImportError);
    }
}

TEST(TextAnalysis, HeaderNamesOrNumberedFieldsAndTheGuessedTypes) {
    kvtest::TempDir dir;
    const QString f = kvtest::writeFile(dir.file(QStringLiteral("c.csv")), "nome,morada\nAna,Rua 1\nRui,Rua 2\n");
    QStringList names;
    // With a header the names come from the first line and the sample values from the second,
    // giving nome=Ana.
    for (const TFieldRec& r : AnalyseTextFile(f, QLatin1Char(','), false, true)) names << r.FstrFieldName + '=' + r.FValue;
    EXPECT_EQ(names, (QStringList{QStringLiteral("nome=Ana"), QStringLiteral("morada=Rua 1")}));
    names.clear();
    // Without a header the first line is data: its values become the samples and the names are
    // numbered from field0.
    for (const TFieldRec& r : AnalyseTextFile(f, QLatin1Char(','), false, false)) names << r.FstrFieldName + '=' + r.FValue;
    EXPECT_EQ(names, (QStringList{QStringLiteral("field0=nome"), QStringLiteral("field1=morada")}));
    // A first row longer than the header: its extra values are left out.
    const QString wide = kvtest::writeFile(dir.file(QStringLiteral("w.csv")), "\"a\",b\n1,2,3\n");
    // With the quoted option the header name loses its quotes here, though the tokenizer itself
    // keeps them in the token.
    const QList<TFieldRec> w = AnalyseTextFile(wide, QLatin1Char(','), true, true);
    ASSERT_EQ(w.size(), 2);
    EXPECT_EQ(w[0].FstrFieldName, QStringLiteral("a"));

    // Sample values with the type, length and decimals expected. A single S counts as logical
    // rather than text, and 12,5 stays text because the comma is not taken as a decimal point.
    // Text gets room beyond the sample: 12 characters give 17, while 3 characters or none give 10.
    const struct {
        QString value;
        const char* type;
        int length;
        int decimals;
    } guesses[] = {
        {QStringLiteral("12"), "integer", 4, 0},
        {QStringLiteral("12.34"), "double", 8, 2},
        {QStringLiteral("31/01/2024"), "date", 4, 0},
        {QStringLiteral("10:30"), "time", 4, 0},
        {QStringLiteral("31/01/2024 10:30"), "timestamp", 8, 0},
        {QStringLiteral("S"), "logical", 1, 0},
        {QStringLiteral("false"), "logical", 1, 0},
        {QString(300, QLatin1Char('x')), "memo", 9, 0},
        {QStringLiteral("abcdefghijkl"), "char", 17, 0},
        {QStringLiteral("abc"), "char", 10, 0},
        {QStringLiteral("12,5"), "char", 10, 0},
        {QString(), "char", 10, 0},
    };
    for (const auto& g : guesses) {
        TFieldRec r;
        r.FValue = g.value;
        GuessFieldType(r);
        // Only the first 20 characters go into the failure message, because one sample has 300.
        EXPECT_EQ(r.FstrFieldType, QLatin1String(g.type)) << g.value.left(20).toStdString();
        EXPECT_EQ(r.FiFieldLength, g.length) << g.value.left(20).toStdString();
        EXPECT_EQ(r.FiFieldDecimals, g.decimals) << g.value.left(20).toStdString();
    }
}

TEST_F(ImportFixture, TextRowsImportQuotedRaggedAndRefusedAsCounted) {
    // Counts are compared with this starting number, so the test does not depend on how many
    // clients the system already holds.
    const int before = clientes();
    const QString f = file(QStringLiteral("clientes.txt"),
                           "nome;morada;inactivo\n"
                           "\"Silva; Filhos\";\"Rua \"\"A\"\"\";S\n"
                           "Costa;Rua B;N;a mais\n"
                           "Curto\n"
                           "\n"
                           + QByteArray(150, 'N') + ";Rua C;0\n"
                           "Lopes;Rua D;sim");
    // Six lines follow the header. Silva, Costa and Lopes are created: the fourth value of Costa
    // is ignored, and Lopes needs no final line break. Curto and the 150-letter name are errors.
    // The blank line counts as neither, so 3 and 2 add up to five.
    const TImportResult r = runText(f, QLatin1Char(';'), true, true, {{"NOME", 0}, {"MORADA", 1}, {"INACTIVO", 2}});
    EXPECT_EQ(r.created, 3);
    EXPECT_EQ(r.errors, 2) << "the short row and the name too long";
    EXPECT_TRUE(r.lines.contains(QStringLiteral("Registos Criados: 3")));
    EXPECT_TRUE(r.lines.contains(QStringLiteral("Erros Detectados: 2")));
    EXPECT_TRUE(r.lines.contains(QStringLiteral("A importar dados para a tabela [CLIENTES].")));
    EXPECT_EQ(r.lines.last(), QStringLiteral("Prima o botão TERMINAR para efectivar a importação."));
    EXPECT_EQ(clientes(), before + 3);
    // The outer quotes are gone, the doubled ones inside became single ones, and the semicolon
    // within quotes did not split the name. S was stored as 1; the next checks cover N as 0 and
    // sim as 1.
    EXPECT_EQ(clientes(QStringLiteral("NOME = 'Silva; Filhos' AND MORADA = 'Rua \"A\"' AND INACTIVO = 1")), 1);
    EXPECT_EQ(clientes(QStringLiteral("NOME = 'Costa' AND MORADA = 'Rua B' AND INACTIVO = 0")), 1);
    EXPECT_EQ(clientes(QStringLiteral("NOME = 'Lopes' AND INACTIVO = 1")), 1);
    EXPECT_TRUE(tr.isActive()) << "the caller's transaction stays open";
    tr.rollback();
    // Counted outside tr after the rollback: had RunImport committed anything, the number would
    // now be higher.
    EXPECT_EQ(kvtest::count(sys.company(), QStringLiteral("SELECT COUNT(*) FROM CLIENTES")), before);
}

TEST_F(ImportFixture, AQuotedLineBreakIsStoredAsALineBreak) {
    const QString f =
        file(QStringLiteral("quebra.txt"), "\"Multi\r\nlinha\";\"Rua 1;\nCasa 2\"\r\nSimples;Rua 3\r\n");
    // The four physical lines hold two records, since the breaks inside quotes belong to the
    // values. There is no header, so the first record is data.
    const TImportResult r = runText(f, QLatin1Char(';'), true, false, {{"NOME", 0}, {"MORADA", 1}});
    EXPECT_EQ(r.created, 2);
    EXPECT_EQ(r.errors, 0);
    kv::db::Query q(tr, QStringLiteral("SELECT MORADA FROM CLIENTES WHERE NOME = :NOME"));
    // The CR LF of the file is looked up as a single line feed, the form in which the tokenizer
    // hands it on.
    q.setParam(QStringLiteral("NOME"), QStringLiteral("Multi\nlinha"));
    q.execute();
    ASSERT_TRUE(q.next()) << "stored with its line break";
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Rua 1;\nCasa 2"));
    EXPECT_EQ(clientes(QStringLiteral("NOME = 'Simples' AND MORADA = 'Rua 3'")), 1);
}

TEST_F(ImportFixture, ARowTheServerRefusesIsUndoneAloneAndCounted) {
    const int before = clientes();
    // The second row repeats the first one's key: the server refuses that insert only.
    const QString f = file(QStringLiteral("ids.txt"), "9001,Um\r\n9001,Repetido\r\n9002,Dois\r\n9003,Tres\r\n");
    // The file supplies ID itself, which is what lets the second row collide with the first.
    const TImportResult r = runText(f, QLatin1Char(','), false, false, {{"ID", 0}, {"NOME", 1}});
    EXPECT_TRUE(r.lines.contains(QStringLiteral("Registos Criados: 3")));
    EXPECT_TRUE(r.lines.contains(QStringLiteral("Erros Detectados: 1")));
    EXPECT_EQ(clientes(), before + 3);
    // The first row must survive the refusal of the second: undoing more than the failed insert
    // would lose it, and stopping there would lose 9002 and 9003.
    EXPECT_EQ(clientes(QStringLiteral("ID = 9001 AND NOME = 'Um'")), 1);
}

TEST_F(ImportFixture, ProgressCanStopBetweenRowsAndTheTableMustBeOneOfTheList) {
    const QString f = file(QStringLiteral("n.txt"), "A\nB\nC\nD\n");
    TSourceSettings s;
    s.kind = TSrcDBType::sdtTXT;
    s.connection = f;
    auto source = MakeSource(s);
    // The callback gets the number of rows so far and returns false to stop. It answers true at 1
    // and false at 2, so C and D are not imported, while A and B stay in the open transaction.
    const TImportResult r = RunImport(tr, QStringLiteral("CLIENTES"), DestinationFields(tr, QStringLiteral("CLIENTES")),
                                      links({{"NOME", 0}}), *source, QStringLiteral("n.txt"),
                                      [](int rows) { return rows < 2; });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.created, 2);
    EXPECT_THROW(RunImport(tr, QStringLiteral("TAB_IVAS"), {}, {}, *source, QStringLiteral("n.txt")), TImportError);
    // A file the list did not offer is not read.
    EXPECT_THROW(RunImport(tr, QStringLiteral("CLIENTES"), DestinationFields(tr, QStringLiteral("CLIENTES")),
                           links({{"NOME", 0}}), *source, QStringLiteral("../n.txt")),
                 TImportError);
}

TEST_F(ImportFixture, AFirebirdDatabaseListsItsTablesAndImports) {
    kvtest::ScratchDatabase src;
    src.exec(QStringLiteral("CREATE TABLE ORIGEM (NOME VARCHAR(60), MORADA VARCHAR(60), PARADO BOOLEAN);"
                            "CREATE TABLE \"Outra\" (X INTEGER);"));
    // The rows go in a second call because Firebird can't prepare an insert into a table whose
    // creation is not yet committed.
    src.exec(QStringLiteral("INSERT INTO ORIGEM VALUES ('Ana', 'Rua 1', TRUE);"
                            "INSERT INTO ORIGEM VALUES ('Rui', 'Rua 2', FALSE);"));
    TSourceSettings s;
    s.kind = TSrcDBType::sdtFIB;
    s.connection = src.file();
    auto source = MakeSource(s);
    // The exact list also shows that Firebird's own system tables are left out.
    EXPECT_EQ(source->Tables(), (QStringList{QStringLiteral("ORIGEM"), QStringLiteral("Outra")}));
    const QList<TImportField> fields = source->Fields(QStringLiteral("ORIGEM"));
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[1].name, QStringLiteral("MORADA"));
    EXPECT_TRUE(fields[2].boolean);
    // An unknown table gives an empty list instead of an exception.
    EXPECT_TRUE(source->Fields(QStringLiteral("NAO_EXISTE")).isEmpty());
    const int before = clientes();
    const TImportResult r = RunImport(tr, QStringLiteral("CLIENTES"), DestinationFields(tr, QStringLiteral("CLIENTES")),
                                      links({{"NOME", 0}, {"MORADA", 1}, {"INACTIVO", 2}}), *source,
                                      QStringLiteral("ORIGEM"));
    EXPECT_EQ(r.created, 2);
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.lines.first(), src.file());
    // The default format leaves the name unquoted, which works for ORIGEM because it is stored in
    // upper case.
    EXPECT_TRUE(r.lines.contains(QStringLiteral("SQL: SELECT * FROM ORIGEM")));
    EXPECT_EQ(clientes(), before + 2);
    EXPECT_EQ(clientes(QStringLiteral("NOME = 'Ana' AND INACTIVO = 1")), 1);
    EXPECT_EQ(clientes(QStringLiteral("NOME = 'Rui' AND INACTIVO = 0")), 1);
    // The table in double quotes, as its query format asks.
    s.format = TQueryFormat::DoubleQuoted;
    // Unquoted, Outra would be folded to OUTRA and not found. A new source is made because the
    // format was changed in the settings after the first one was created.
    EXPECT_EQ(MakeSource(s)->Fields(QStringLiteral("Outra")).size(), 1);
    // A database that cannot be opened lists nothing.
    s.connection = dir.file(QStringLiteral("nada.fdb"));
    EXPECT_TRUE(MakeSource(s)->Tables().isEmpty());
}

TEST_F(ImportFixture, AnOdbcConnectionStringOverSqliteListsATableAndImports) {
    const QString conn =
        sqliteOdbc(QStringLiteral("origem.db"),
                   {QStringLiteral("CREATE TABLE pessoas (nome TEXT, morada TEXT)"),
                    QStringLiteral("INSERT INTO pessoas VALUES ('Ana', 'Rua 1'), ('Rui', 'Rua 2')")});
    if (conn.isEmpty())
        GTEST_SKIP() << "Qt's ODBC driver or the SQLite ODBC driver (libsqliteodbc) is not installed";
    TSourceSettings s;
    s.kind = TSrcDBType::sdtADO;
    s.connection = conn;
    auto source = MakeSource(s);
    EXPECT_EQ(source->Tables(), QStringList{QStringLiteral("pessoas")});
    const QList<TImportField> fields = source->Fields(QStringLiteral("pessoas"));
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[1].name, QStringLiteral("morada"));
    const int before = clientes();
    // The links use source indexes, so the lower-case column names of SQLite need not match those
    // of CLIENTES.
    const TImportResult r = RunImport(tr, QStringLiteral("CLIENTES"), DestinationFields(tr, QStringLiteral("CLIENTES")),
                                      links({{"NOME", 0}, {"MORADA", 1}}), *source, QStringLiteral("pessoas"));
    EXPECT_EQ(r.created, 2);
    EXPECT_EQ(clientes(QStringLiteral("NOME = 'Rui' AND MORADA = 'Rua 2'")), 1);
    EXPECT_EQ(clientes(), before + 2);
    source.reset();
}

// An integer key the source holds as text: the ODBC driver reads it as null, which would
// take a generated key; the row is counted as an error instead.
TEST_F(ImportFixture, AnOdbcKeyThatCannotBeConvertedIsAnError) {
    // SQLite lets a column declared INTEGER keep a text such as 'abc', which is how the source
    // comes to hold a key that can't be converted.
    const QString conn = sqliteOdbc(
        QStringLiteral("chaves.db"),
        {QStringLiteral("CREATE TABLE pessoas (id INTEGER, nome TEXT)"),
         QStringLiteral("INSERT INTO pessoas VALUES ('abc', 'Ana'), (9101, 'Rui'), (NULL, 'Eva')")});
    if (conn.isEmpty())
        GTEST_SKIP() << "Qt's ODBC driver or the SQLite ODBC driver (libsqliteodbc) is not installed";
    TSourceSettings s;
    s.kind = TSrcDBType::sdtADO;
    s.connection = conn;
    auto source = MakeSource(s);
    const int before = clientes();
    const QList<TImportField> dest = DestinationFields(tr, QStringLiteral("CLIENTES"));
    // The check on the key depends on this flag: without it, ID would be an ordinary column in
    // which null is acceptable.
    EXPECT_TRUE(std::any_of(dest.begin(), dest.end(),
                            [](const TImportField& f) { return f.key && f.name == QLatin1String("ID"); }));
    const TImportResult r = RunImport(tr, QStringLiteral("CLIENTES"), dest, links({{"ID", 0}, {"NOME", 1}}),
                                      *source, QStringLiteral("pessoas"));
    EXPECT_EQ(r.created, 1);
    // Both the unreadable 'abc' and the real NULL count as errors, since both arrive as null; only
    // 9101 gets in.
    EXPECT_EQ(r.errors, 2);
    EXPECT_TRUE(r.lines.contains(QStringLiteral("Erros Detectados: 2")));
    EXPECT_EQ(clientes(), before + 1);
    EXPECT_EQ(clientes(QStringLiteral("ID = 9101 AND NOME = 'Rui'")), 1);
    // Neither name may be present, which would mean that its row had been stored under a generated
    // key.
    EXPECT_EQ(clientes(QStringLiteral("NOME IN ('Ana', 'Eva')")), 0);
    source.reset();
}

TEST(ImportProfile, SavedAndLoadedWithoutThePassword) {
    kvtest::TempDir dir;
    TImportProfile p;
    p.source.kind = TSrcDBType::sdtFIB;
    p.source.connection = QStringLiteral("/dados/outra.fdb");
    p.source.format = TQueryFormat::Brackets;
    p.source.fibServer = QStringLiteral("servidor");
    p.source.fibUser = QStringLiteral("RUI");
    // Set so that the checks below can show it is dropped on saving; an empty password would prove
    // nothing.
    p.source.fibPassword = QStringLiteral("segredo");
    p.source.fibCharset = QStringLiteral("WIN1252");
    p.source.fibRole = QStringLiteral("LEITOR");
    p.source.txtHeader = true;
    p.source.txtDelimiter = QLatin1Char('|');
    p.table = 2;
    // Each relation pairs a destination column with a source column by name, unlike the links of
    // an import, which use positions.
    p.relations = {{QStringLiteral("NOME"), QStringLiteral("nome")}, {QStringLiteral("MORADA"), QStringLiteral("rua")}};
    const QString file = dir.file(QStringLiteral("p.def"));
    ASSERT_TRUE(SaveImportProfile(file, p));
    const QByteArray text = kvtest::readFile(file);
    EXPECT_FALSE(text.contains("segredo"));
    // Neither the value nor its key is written, so the file does not even hint that a password was
    // set.
    EXPECT_FALSE(text.contains("FIBPassWord"));
    EXPECT_TRUE(text.contains("Origem=1"));
    // The bar is not one of the delimiters with a key of its own, so it is saved through the
    // "other" option and has to come back from there.
    EXPECT_TRUE(text.contains("TXTOtherDelimiter=1"));
    const TImportProfile l = LoadImportProfile(file);
    // Kind and format are compared as numbers because the file stores them so: renumbering either
    // enum would change the meaning of profiles already saved.
    EXPECT_EQ(int(l.source.kind), 1);
    EXPECT_EQ(l.source.connection, p.source.connection);
    EXPECT_EQ(int(l.source.format), 2);
    EXPECT_EQ(l.source.fibServer, QStringLiteral("servidor"));
    EXPECT_EQ(l.source.fibUser, QStringLiteral("RUI"));
    EXPECT_TRUE(l.source.fibPassword.isEmpty());
    EXPECT_EQ(l.source.fibCharset, QStringLiteral("WIN1252"));
    EXPECT_EQ(l.source.fibRole, QStringLiteral("LEITOR"));
    EXPECT_TRUE(l.source.txtHeader);
    EXPECT_FALSE(l.source.txtQuoted);
    EXPECT_EQ(l.source.txtDelimiter, QLatin1Char('|'));
    EXPECT_EQ(l.table, 2);
    EXPECT_EQ(l.relations, p.relations);
    // A profile of an earlier version, with its password key: read, the password ignored.
    const QString old = kvtest::writeFile(dir.file(QStringLiteral("old.def")),
                                          "[DataSource]\r\nOrigem=2\r\nFIBPassWord=x\r\nTXTSemiColonDelimiter=1\r\n");
    // Keys absent from the file take defaults, as the user SYSDBA and the table -1, meaning none
    // chosen, show below.
    const TImportProfile o = LoadImportProfile(old);
    EXPECT_EQ(int(o.source.kind), 2);
    EXPECT_TRUE(o.source.fibPassword.isEmpty());
    EXPECT_EQ(o.source.fibUser, QStringLiteral("SYSDBA"));
    EXPECT_EQ(o.source.txtDelimiter, QLatin1Char(';'));
    EXPECT_EQ(o.table, -1);
    // Loading reports a missing file by exception, whereas saving reports its outcome through the
    // returned value.
    EXPECT_THROW(LoadImportProfile(dir.file(QStringLiteral("none.def"))), TImportError);
}
