// A budget's versions on the database: the next letter, a new version copied from what is
// stored (all or nothing, two users at once), the award with its launch into the works,
// and the reopen window on an awarded version.
#include "CompanyFixture.h"
#include "SchemaProbe.h"
#include "TestSupport.h"

#include "budgets/engine/OrcKind.h"
#include "budgets/engine/OrcVersoes.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/ReabrirDocs.h"
#include "platform/db/Db.h"

#include <gtest/gtest.h>
#include <thread>

using namespace kv;

namespace {

// Budgets OR/A of 2026 for customer 11: 5 in A (closed, awarded) and B (closed, awarded,
// dated 2026-03-01, 3 lines, 5 cost rows, 2 VAT rows); 6 and 7 in A; 8 in A to Z;
// 9 in B and C (closed, works 7: two chapters over four leaf lines, 12,300.00 net and
// 23 % VAT) and D (open); 10 in A (closed, no works).
QString empresaVersoes() {
    // The script is one string run from top to bottom, so customer 11 and works 7 are there before
    // the budgets that name them by id.
    QString s = QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                               "INSERT INTO CLIENTES (ID, NOME) VALUES (11, 'Construções Lda');\n"
                               "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Escola');\n");
    // The status fills both ESTADO and FECHADO, so a budget here is closed in both columns or in
    // neither. The works id is pasted unquoted, which lets a caller pass either a number or the
    // word NULL. The totals are the same for each budget, with or without lines: 12,300.00 net
    // gives 2,829 of VAT and 15,129 in total.
    const auto orc = [&](int numero, const QString& versao, int estado, int adjudicado, const char* obra,
                         const char* data = "2026-02-10") {
        s += QStringLiteral(
                 "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, "
                 "ENTIDADE_ID, OBRA_ID, ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO, T_IVA, TOTAL) "
                 "VALUES ('OR', 'A', 2026, %1, '%2', '%3', 0, 11, %4, %5, %5, %6, 0, 2829, 15129);\n")
                 .arg(numero)
                 .arg(versao, QLatin1String(data), QLatin1String(obra))
                 .arg(estado)
                 .arg(adjudicado);
    };
    // TOTAL is the net amount and VALOR_IVA is worked out from it, so 3,000 gives 690. QTD and
    // QTD_TOTAL are both 10; the award test compares the pending quantity with QTD_TOTAL.
    const auto linha = [&](int numero, const char* versao, int l, const char* capitulo, int temLinhas,
                           double total) {
        s += QStringLiteral("INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, "
                            "CAPITULO, DESCRICAO, QTD, QTD_TOTAL, TIPO_CODIGO, IVA_TAXA, TOTAL, VALOR_IVA, "
                            "TEM_LINHAS) VALUES ('OR', 'A', 2026, %1, '%2', %3, '%4', 'Linha %3', 10, 10, 0, "
                            "23, %5, %6, %7);\n")
                 .arg(numero)
                 .arg(QLatin1String(versao))
                 .arg(l)
                 .arg(QLatin1String(capitulo))
                 .arg(total)
                 .arg(total * 0.23)
                 .arg(temLinhas);
    };
    orc(5, QStringLiteral("A"), 1, 1, "NULL");
    // B's date differs from the default that A takes, so the origin date of a copy tells which
    // version it was made from.
    orc(5, QStringLiteral("B"), 1, 1, "NULL", "2026-03-01");
    for (int l = 1; l <= 3; ++l) linha(5, "B", l, "001", 0, 100);
    for (int c = 1; c <= 5; ++c)
        s += QStringLiteral("INSERT INTO ORCAMENTOS_CUSTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, REF_LINHA, "
                            "LINHA, PRECO) VALUES ('OR', 'A', 2026, 5, 'B', %1, %2, 10);\n")
                 .arg(c <= 3 ? c : 1)
                 .arg(c);
    for (int taxa : {23, 6})
        s += QStringLiteral("INSERT INTO ORCAMENTOS_IVAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, TAXA) "
                            "VALUES ('OR', 'A', 2026, 5, 'B', %1);\n")
                 .arg(taxa);
    orc(6, QStringLiteral("A"), 0, 0, "NULL");
    orc(7, QStringLiteral("A"), 0, 0, "NULL");
    // Budget 8 uses up the alphabet, which leaves no letter for a further version.
    for (char v = 'A'; v <= 'Z'; ++v) orc(8, QString(QLatin1Char(v)), 1, 0, "NULL");
    // B and C get identical lines and amounts, so a launched movement can be told apart only by
    // the budget id it carries.
    for (const char* v : {"B", "C"}) {
        orc(9, QLatin1String(v), 1, 0, "7");
        // The chapter rows repeat the sum of their leaves: 6,000 is twice 3,000 and 6,300 is twice
        // 3,150. The leaves alone add up to 12,300, whereas adding all six rows would give 24,600,
        // so a launch that counted headings would be noticed.
        linha(9, v, 1, "001", 1, 6000);
        linha(9, v, 2, "001.01", 0, 3000);
        linha(9, v, 3, "001.02", 0, 3000);
        linha(9, v, 4, "002", 1, 6300);
        linha(9, v, 5, "002.01", 0, 3150);
        linha(9, v, 6, "002.02", 0, 3150);
    }
    orc(9, QStringLiteral("D"), 0, 0, "7");
    orc(10, QStringLiteral("A"), 1, 0, "NULL");
    return s;
}

struct OrcVersoesTest : kvtest::CompanyFixture {
    void SetUp() override {
        // A fatal failure inside a helper returns from that helper alone. The macro makes SetUp
        // stop as well, and the test body is then not run on a company that did not open.
        ASSERT_NO_FATAL_FAILURE(openCompany(empresaVersoes()));
        dm->SetUserName(QStringLiteral("ana"));
        RegistarOrcamentos();
    }
    static TChaveVersao chave(int numero, const char* versao) {
        return {QStringLiteral("OR"), QStringLiteral("A"), 2026, numero, QLatin1String(versao)};
    }
    QStringList linhas(const QString& sql) { return kvtest::rows(db(), sql); }
    // A query without rows gives an empty string here, so a missing row shows up as a failed
    // comparison and not as an index out of range.
    QString um(const QString& sql) { return linhas(sql).value(0); }
    // The rows of one version in each of the four tables: "master|lines|costs|vat".
    QString contagem(int numero, const char* versao) {
        // Number and version are enough to pick out a budget, since the fixture keeps to one type,
        // series and year.
        QStringList out;
        for (const char* t : {"ORCAMENTOS", "ORCAMENTOS_LINHAS", "ORCAMENTOS_CUSTOS", "ORCAMENTOS_IVAS"})
            out << um(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NUMERO = %2 AND VERSAO = '%3'")
                          .arg(QLatin1String(t))
                          .arg(numero)
                          .arg(QLatin1String(versao)));
        return out.join(QLatin1Char('|'));
    }
    // Operator and dates are arguments of the copy. Today's date is passed so that the stored one
    // can be compared with the database's CURRENT_DATE.
    TNovaVersao nova(int numero, const char* versao) {
        return CriarNovaVersao(db(), chave(numero, versao), QStringLiteral("ana"), QDate::currentDate(),
                               QDateTime::currentDateTime());
    }
};

// The input is the highest letter in use. An empty one starts at A, a small letter is raised
// before the step (b gives C), Z gives an empty result because nothing follows it, and the digits
// 9 and 0 start again at A.
TEST(OrcVersoes, ProximaLetra) {
    const struct {
        const char* maior;
        const char* proxima;
    } casos[] = {{"", "A"}, {"A", "B"}, {"b", "C"}, {"Y", "Z"}, {"Z", ""}, {"9", "A"}, {"0", "A"}};
    for (const auto& c : casos)
        EXPECT_EQ(ProximaVersao(QLatin1String(c.maior)), QLatin1String(c.proxima)) << c.maior;
}

// The new letter follows the highest stored version, not the one copied: a copy of 5/A becomes C
// because B is taken. The content, however, comes from the version named as the origin.
TEST_F(OrcVersoesTest, ANovaVersaoCopiaOQueEstaGuardadoAbertaENaoAdjudicada) {
    using R = TNovaVersao::Resultado;
    const struct {
        const char* caso;
        int numero;
        const char* origem;
        R resultado;
        const char* versao;
    } casos[] = {
        {"{A … Z} → limite", 8, "Z", R::Limite, ""},
        {"{A} → B", 6, "A", R::Criada, "B"},
        {"{A, B} → C a partir de A", 5, "A", R::Criada, "C"},
        {"{A, B} → C a partir de B", 5, "B", R::Criada, "C"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Both copies of budget 5 must find C free, or the second would become D. Only the last
        // case has a C to remove, and removing its master is enough because it was copied from A,
        // which the fixture gives no detail rows.
        exec(QStringLiteral("DELETE FROM ORCAMENTOS WHERE NUMERO = 5 AND VERSAO = 'C';"));
        const TNovaVersao r = nova(c.numero, c.origem);
        EXPECT_EQ(r.resultado, c.resultado) << r.erro.toStdString();
        EXPECT_EQ(r.versao, QLatin1String(c.versao));
    }
    // The last copy, C from B: B's stored rows, open, not awarded, dated today.
    EXPECT_EQ(contagem(5, "C"), "1|3|5|2");
    // IIF turns today's date into a fixed word, so the expected text holds on whatever day the
    // test runs, and a wrong date would still be printed. B is closed and awarded, so the three
    // zeros show that the copy does not inherit its status; B's own date survives as DATA_ORIGEM.
    EXPECT_EQ(um("SELECT ESTADO || '|' || FECHADO || '|' || ADJUDICADO || '|' || IIF(DATA = CURRENT_DATE, "
                 "'hoje', DATA) || '|' || "
                 "DATA_ORIGEM || '|' || OPERADOR FROM ORCAMENTOS WHERE NUMERO = 5 AND VERSAO = 'C'"),
              "0|0|0|hoje|2026-03-01|ana");
    EXPECT_EQ(contagem(5, "B"), "1|3|5|2");
    // The refused copy from Z added no row to the 26.
    EXPECT_EQ(um("SELECT COUNT(*) FROM ORCAMENTOS WHERE NUMERO = 8"), "26");
}

// The trigger lets the master be written but refuses the cost rows of version C. The four zeros
// then show that the copy is undone as a whole, whatever had been inserted before the refusal.
TEST_F(OrcVersoesTest, UmaCopiaQueFalhaNaoDeixaNadaEDizPorque) {
    exec(QStringLiteral(
        "SET TERM ^ ;\n"
        "CREATE TRIGGER RECUSA_CUSTOS FOR ORCAMENTOS_CUSTOS ACTIVE BEFORE INSERT POSITION 9 AS\n"
        "BEGIN\n"
        "  IF (NEW.VERSAO = 'C') THEN EXCEPTION E_SEM_ARMAZEM;\n"
        "END^\n"
        "SET TERM ; ^\n"));
    const TNovaVersao r = nova(5, "B");
    EXPECT_EQ(r.resultado, TNovaVersao::Resultado::Falhou);
    EXPECT_FALSE(r.erro.isEmpty());
    EXPECT_EQ(contagem(5, "C"), "0|0|0|0");
    exec(QStringLiteral("DROP TRIGGER RECUSA_CUSTOS;"));
}

TEST_F(OrcVersoesTest, DoisUtilizadoresAoMesmoTempoFazemBEC) {
    TNovaVersao ra, rb;
    {
        // Each thread has a connection of its own, so the two copies run as separate transactions,
        // as they would for two users.
        db::Database da, dbb;
        da.attach(kvtest::localParams(sys.companyFile()));
        dbb.attach(kvtest::localParams(sys.companyFile()));
        const QDate hoje = QDate::currentDate();
        const QDateTime agora = QDateTime::currentDateTime();
        std::thread ta([&] { ra = CriarNovaVersao(da, chave(7, "A"), QStringLiteral("ana"), hoje, agora); });
        std::thread tb([&] { rb = CriarNovaVersao(dbb, chave(7, "A"), QStringLiteral("rui"), hoje, agora); });
        // Both threads must end before their results are read and before the connections they use
        // go out of scope.
        ta.join();
        tb.join();
    }
    EXPECT_EQ(ra.resultado, TNovaVersao::Resultado::Criada) << ra.erro.toStdString();
    EXPECT_EQ(rb.resultado, TNovaVersao::Resultado::Criada) << rb.erro.toStdString();
    // Which thread gets which letter is left to chance, so the letters are sorted before they are
    // compared.
    QStringList letras{ra.versao, rb.versao};
    letras.sort();
    EXPECT_EQ(letras, QStringList({"B", "C"}));
    EXPECT_EQ(linhas(QStringLiteral("SELECT VERSAO FROM ORCAMENTOS WHERE NUMERO = 7 ORDER BY VERSAO")),
              QStringList({"A", "B", "C"}));
}

TEST_F(OrcVersoesTest, AAdjudicacaoLancaNaObraUmaVezEAReaberturaRetiraTudo) {
    const QDate hoje = QDate::currentDate();
    // One text per movement: budget id, value type, net, VAT, total and the number of its detail
    // rows. Comparing the whole list also fails on an extra movement, not just on a wrong amount.
    const QString movimentos = QStringLiteral(
        "SELECT M.REF2ID || '|' || M.TIPOVALOR || '|' || CAST(M.VALOR AS NUMERIC(12,2)) || '|' || "
        "CAST(M.IMPOSTO_VALOR AS NUMERIC(12,2)) || '|' || CAST(M.TOTAL AS NUMERIC(12,2)) || '|' || "
        "(SELECT COUNT(*) FROM OBRAS_MOVIMENTOS_DETALHE D WHERE D.PARENT_ID = M.ID) "
        "FROM OBRAS_MOVIMENTOS M WHERE M.REF2TIPO = 11");
    // The database gives out the ids, so they are read back and not written into the expected
    // text.
    const QString id9B = um("SELECT ID FROM ORCAMENTOS WHERE NUMERO = 9 AND VERSAO = 'B'");
    const QString id9C = um("SELECT ID FROM ORCAMENTOS WHERE NUMERO = 9 AND VERSAO = 'C'");

    // The result is 1 when the award is made now, 2 when the version was already awarded and 0
    // when it is refused for being open.
    EXPECT_EQ(AdjudicarOrcamento(db(), chave(9, "B"), hoje, QStringLiteral("ana"), true), 1);
    EXPECT_EQ(um("SELECT ADJUDICADO || '|' || IIF(DATA_ADJUDICADO = CURRENT_DATE, 'hoje', DATA_ADJUDICADO) "
                 "|| '|' || ADJUDICOU FROM ORCAMENTOS "
                 "WHERE NUMERO = 9 AND VERSAO = 'B'"),
              "1|hoje|ana");
    // Awarding writes a control row for each of the six lines, chapters included, with the full
    // quantity still pending.
    EXPECT_EQ(
        um("SELECT COUNT(*) || '|' || SUM(IIF(QTD_PENDENTE = QTD_TOTAL, 1, 0)) FROM ORCAMENTOS_CONTROLO "
           "WHERE NUMERO = 9 AND VERSAO = 'B'"),
        "6|6");
    EXPECT_EQ(linhas(movimentos), QStringList({id9B + "|5|12300.00|2829.00|15129.00|4"}));
    // The movement's details are the four leaf lines, named by chapter code; the headings 001 and
    // 002 are left out.
    EXPECT_EQ(linhas(QStringLiteral("SELECT REFERENCIA FROM OBRAS_MOVIMENTOS_DETALHE WHERE REF2TIPO = 11 "
                                    "ORDER BY REFERENCIA")),
              QStringList({"001.01", "001.02", "002.01", "002.02"}));

    // Launched again, and awarded again (already awarded: launched once more): still one.
    EXPECT_EQ(LancarOrcamentoEmObra(db(), chave(9, "B")), 1);
    EXPECT_EQ(AdjudicarOrcamento(db(), chave(9, "B"), hoje, QStringLiteral("rui"), true), 2);
    EXPECT_EQ(linhas(movimentos), QStringList({id9B + "|5|12300.00|2829.00|15129.00|4"}));
    // A repeated award does not change who awarded the version first.
    EXPECT_EQ(um("SELECT ADJUDICOU FROM ORCAMENTOS WHERE NUMERO = 9 AND VERSAO = 'B'"), "ana");

    // Another version launched: only its rows remain.
    EXPECT_EQ(AdjudicarOrcamento(db(), chave(9, "C"), hoje, QStringLiteral("ana"), true), 1);
    // B's movement gives way to C's, but B stays awarded, as the last checks of this test read.
    EXPECT_EQ(linhas(movimentos), QStringList({id9C + "|5|12300.00|2829.00|15129.00|4"}));

    // Without works: awarded, nothing launched; open: refused, nothing changes.
    EXPECT_EQ(AdjudicarOrcamento(db(), chave(10, "A"), hoje, QStringLiteral("ana"), true), 1);
    // A launch returns 2 when the budget has no works to launch into, and 0 for the open version
    // below.
    EXPECT_EQ(LancarOrcamentoEmObra(db(), chave(10, "A")), 2);
    EXPECT_EQ(AdjudicarOrcamento(db(), chave(9, "D"), hoje, QStringLiteral("ana"), true), 0);
    EXPECT_EQ(LancarOrcamentoEmObra(db(), chave(9, "D")), 0);
    EXPECT_EQ(um("SELECT ADJUDICADO FROM ORCAMENTOS WHERE NUMERO = 9 AND VERSAO = 'D'"), "0");
    EXPECT_EQ(linhas(movimentos).size(), 1);

    // The reopen window on 9C: award withdrawn, works and control rows gone, open again.
    texts.clear();
    // Here the number and year come before the series, unlike in chave(). Series and version are
    // both strings, so swapping them would still compile.
    TDocReabertura c9{QStringLiteral("OR"), 9, 2026, QStringLiteral("A"), QStringLiteral("C")};
    EXPECT_EQ(ReabrirAnularDocumento(*dm, c9, TAccaoReabertura::Reabrir), TResultadoReabertura::Feito)
        << shown();
    // In SQL, joining NULL to a text gives NULL, so the emptied ADJUDICOU is replaced by a dash to
    // keep the rest readable.
    EXPECT_EQ(um("SELECT ESTADO || '|' || ADJUDICADO || '|' || COALESCE(ADJUDICOU, '-') FROM ORCAMENTOS "
                 "WHERE NUMERO = 9 AND VERSAO = 'C'"),
              "0|0|-");
    EXPECT_TRUE(linhas(movimentos).isEmpty());
    EXPECT_EQ(um("SELECT COUNT(*) FROM ORCAMENTOS_CONTROLO WHERE NUMERO = 9 AND VERSAO = 'C'"), "0");

    // 9B with a report applied against it: refused, nothing changes.
    exec(QStringLiteral(
        "INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ORC_OK, REF_ORC_TIPO_DOC, "
        "REF_ORC_SERIE, REF_ORC_ANO, REF_ORC_NUMERO, REF_ORC_VERSAO) "
        "VALUES ('AM', 'A', 2026, 1, '2026-04-01', 1, 1, 'OR', 'A', 2026, 9, 'B');"));
    texts.clear();
    TDocReabertura b9{QStringLiteral("OR"), 9, 2026, QStringLiteral("A"), QStringLiteral("B")};
    EXPECT_EQ(ReabrirAnularDocumento(*dm, b9, TAccaoReabertura::Reabrir), TResultadoReabertura::Recusado);
    EXPECT_EQ(texts.filter(QStringLiteral("O documento não foi Reaberto/Anulado!")).size(), 1) << shown();
    EXPECT_EQ(um("SELECT ESTADO || '|' || ADJUDICADO FROM ORCAMENTOS WHERE NUMERO = 9 AND VERSAO = 'B'"),
              "1|1");
    // These six rows date from B's own award; awarding and reopening C did not touch them.
    EXPECT_EQ(um("SELECT COUNT(*) FROM ORCAMENTOS_CONTROLO WHERE NUMERO = 9 AND VERSAO = 'B'"), "6");
}

} // namespace
