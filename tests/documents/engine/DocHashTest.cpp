// Signatures of certified documents: the signed text, the signature with the test key
// (tests/documents/engine/fixtures: a throwaway key, not for production), the key file
// from the settings, closing under the series lock, and the chain check.

#include "CompanyFixture.h"
#include "LockWaits.h"
#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/Numbers.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocClass_Hash.h"
#include "documents/engine/DocUtils.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/PlainDateTime.h"

#include <QFile>
#include <QMutex>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace kv;
using namespace kv::db;
using kvtest::SystemFixture;

namespace {

const QString kHashFixtures = QStringLiteral(KV_ENGINE_FIXTURES);
const QString kGoldenText = QStringLiteral("2024-03-05;2024-03-05T14:30:12;FT A/15;123.40;");
// Made once with `openssl dgst -sha1 -sign chave-teste.pem`, not with this program.
const QString kGoldenSignature =
    QStringLiteral("chea5LfY2VJcqYup3y8r8dq6DdZu0DVF26tJAPDnBUo6+uh7Gg6sLJuetT82fq45JYmbMy+QPVhssnLrdm3BdOyL/"
                   "whbIFUeKlsVJIyplS0AVHjIoLlRdIn3Zqp63i9Pcr6d1h57Cm+m5mwcIyuwEVqNpHpMZa45BDjdvIFuU7k=");
const QString kUtf8Text = QStringLiteral("Fatura nº 1 — ação");
const QString kUtf8Signature = QStringLiteral(
    "BHIilXMuN80Fx7YQ/CadxTuPa5VzTijIa4DnJeYsYuUsdXAztPZ7+zgLiKQbKkpMQqLLT2zBQMk0rARTYQrNkrvNzva5uvpUNi1mpVFx"
    "jHloFdsM2Et8V2FQruDZQpi7l5WRbygxsbOOKG9D+rTsZfjG8pEmTynDSUKrTnVfw1I=");

QByteArray fixture(const QString& name) {
    QFile f(kHashFixtures + QLatin1Char('/') + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Writes a key file with the given permissions.
QString writeKeyFile(const kvtest::TempDir& dir, const QString& name, const QByteArray& text,
                     QFileDevice::Permissions perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner) {
    const QString path = dir.file(name);
    QFile f(path);
    f.remove();
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    f.setPermissions(perms);
    return path;
}

std::shared_ptr<const TChaveAssinatura> testKey() {
    static const auto key = TChaveAssinatura::FromText(fixture(QStringLiteral("chave-teste.xml")));
    return key;
}

TDadosAssinatura dados(const char* serie, double total, const QString& prev = {}) {
    TDadosAssinatura d;
    d.Data = QDate(2024, 3, 5);
    d.DataFecho = QDateTime(QDate(2024, 3, 5), QTime(14, 30, 12));
    d.TipoDoc = QStringLiteral("FT");
    d.Serie = QString::fromLatin1(serie);
    d.Numero = 15;
    d.TotalBase = total;
    d.PrevHash = prev;
    return d;
}

} // namespace

TEST(DocHash, SignedTextFieldsAndRounding) {
    struct Case {
        TDadosAssinatura d;
        const char* text;
    };
    TDadosAssinatura midnight = dados("A", 5);
    midnight.DataFecho = QDateTime(QDate(2024, 3, 6), QTime(0, 0, 0, 900));
    TDadosAssinatura padded = dados("A", 5);
    padded.TipoDoc = QStringLiteral("FT   ");
    padded.Numero = 7;
    const Case cases[] = {
        {dados("A", 123.4), "2024-03-05;2024-03-05T14:30:12;FT A/15;123.40;"},
        {dados("-", 123.4), "2024-03-05;2024-03-05T14:30:12;FT -/15;123.40;"},
        {dados("A", 10.125), "2024-03-05;2024-03-05T14:30:12;FT A/15;10.13;"},
        {dados("A", 1234567.5), "2024-03-05;2024-03-05T14:30:12;FT A/15;1234567.50;"},
        {dados("A", -10.5), "2024-03-05;2024-03-05T14:30:12;FT A/15;-10.50;"},
        {dados("A", -10.125), "2024-03-05;2024-03-05T14:30:12;FT A/15;-10.13;"},
        {dados("A", 0.5), "2024-03-05;2024-03-05T14:30:12;FT A/15;0.50;"},
        // Rounds to zero: no "-0.00".
        {dados("A", -0.004), "2024-03-05;2024-03-05T14:30:12;FT A/15;0.00;"},
        {dados("A", 2.675, QStringLiteral("abc+/=")), "2024-03-05;2024-03-05T14:30:12;FT A/15;2.68;abc+/="},
        {midnight, "2024-03-05;2024-03-06T00:00:00;FT A/15;5.00;"},
        {padded, "2024-03-05;2024-03-05T14:30:12;FT A/7;5.00;"},
    };
    for (const Case& c : cases) EXPECT_EQ(HashText(c.d), QString::fromUtf8(c.text)) << c.text;
}

TEST(DocHash, SignatureMatchesTheGoldenValueAndVerifiesWithThePublicHalf) {
    const auto xml = testKey();
    const auto pem = TChaveAssinatura::FromText(fixture(QStringLiteral("chave-teste.pem")));
    const auto pub = TChaveAssinatura::FromText(fixture(QStringLiteral("chave-teste-publica.pem")));
    ASSERT_TRUE(xml->IsValida()) << xml->Erro().toStdString();
    ASSERT_TRUE(pem->IsValida());
    ASSERT_TRUE(pub->IsValida());
    EXPECT_TRUE(xml->IsPrivada());
    EXPECT_FALSE(pub->IsPrivada());

    for (const auto& key : {xml, pem}) {
        EXPECT_EQ(THash::SignString(kGoldenText, *key), kGoldenSignature);
        EXPECT_EQ(THash::SignString(kUtf8Text, *key), kUtf8Signature);
        EXPECT_TRUE(HashErrorText.isEmpty());
    }
    EXPECT_EQ(kGoldenSignature.size(), 172);
    EXPECT_TRUE(THash::VerifyString(kGoldenText, kGoldenSignature, *pub));
    EXPECT_TRUE(THash::VerifyString(kUtf8Text, kUtf8Signature, *pub));
    EXPECT_FALSE(THash::VerifyString(kGoldenText + QLatin1Char('x'), kGoldenSignature, *pub));
    EXPECT_FALSE(THash::VerifyString(kGoldenText, kUtf8Signature, *pub));
    EXPECT_FALSE(THash::VerifyString(kGoldenText, QStringLiteral("não é base64"), *pub));

    // The public half does not sign; the reason is there, and goes with the next good call.
    EXPECT_EQ(THash::SignString(kGoldenText, *pub), QString());
    EXPECT_FALSE(HashErrorText.isEmpty());
    EXPECT_EQ(THash::SignString(kGoldenText, *xml), kGoldenSignature);
    EXPECT_TRUE(HashErrorText.isEmpty());
}

TEST(DocHash, BrokenKeyTextsAreRefused) {
    const QByteArray xml = fixture(QStringLiteral("chave-teste.xml"));
    QByteArray noP = xml;
    noP.replace(noP.indexOf("<P>"), noP.indexOf("</P>") + 4 - noP.indexOf("<P>"), "");
    QByteArray badQ = xml;
    badQ.replace("<Q>", "<Q>AQAB");
    const QByteArray publicXml = xml.left(xml.indexOf("<P>")) + "</RSAKeyValue>";
    const QByteArray cases[] = {"",
                                "<RSAKeyValue></RSAKeyValue>",
                                "<Chave>x</Chave>",
                                noP,
                                badQ,
                                QByteArray(xml).replace("<D>", "<D>!!"),
                                "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"};
    for (const QByteArray& text : cases) {
        const auto key = TChaveAssinatura::FromText(text);
        EXPECT_FALSE(key->IsValida()) << text.left(60).toStdString();
        EXPECT_EQ(THash::SignString(kGoldenText, *key), QString());
        EXPECT_EQ(HashErrorText, key->Erro());
        EXPECT_FALSE(HashErrorText.isEmpty());
    }
    // Modulus and exponent alone: a public key that verifies.
    const auto pub = TChaveAssinatura::FromText(publicXml);
    ASSERT_TRUE(pub->IsValida());
    EXPECT_FALSE(pub->IsPrivada());
    EXPECT_TRUE(THash::VerifyString(kGoldenText, kGoldenSignature, *pub));
}

TEST(DocHash, KeyFileFromTheSettings) {
    kvtest::TempDir dir;
    const QByteArray xml = fixture(QStringLiteral("chave-teste.xml"));
    writeKeyFile(dir, QStringLiteral("chave.xml"), xml);
    writeKeyFile(dir, QStringLiteral("aberta.xml"), xml,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    writeKeyFile(dir, QStringLiteral("grupo.xml"), xml,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    writeKeyFile(dir, QStringLiteral("lixo.xml"), "nada");
    writeKeyFile(dir, QStringLiteral("longa.pem"), fixture(QStringLiteral("chave-2048.pem")));
    struct Case {
        const char* settings;
        const char* error; // part of the reason; null: the key signs
        int versao;
    };
    const Case cases[] = {
        {"[Certificacao]\nFicheiro_Chave=chave.xml\n", nullptr, 1},
        {"[certificacao]\nficheiro_chave = chave.xml\nVersao_Chave=2\n", nullptr, 2},
        {"[Kelvamar]\nFicheiro_Chave=chave.xml\n", "Ficheiro_Chave", 0},
        {"[Certificacao]\nFicheiro_Chave=\n", "Ficheiro_Chave", 0},
        {"[Certificacao]\nFicheiro_Chave=falta.xml\n", "não existe", 0},
        {"[Certificacao]\nFicheiro_Chave=aberta.xml\n", "outros utilizadores", 0},
        {"[Certificacao]\nFicheiro_Chave=grupo.xml\n", "outros utilizadores", 0},
        {"[Certificacao]\nFicheiro_Chave=lixo.xml\n", "não tem uma chave RSA válida", 0},
        {"[Certificacao]\nFicheiro_Chave=longa.pem\n", "tem 2048 bits", 0},
        {"[Certificacao]\nFicheiro_Chave=chave.xml\nVersao_Chave=0\n", "Versao_Chave", 0},
    };
    for (const Case& c : cases) {
        const TMyIniFile ini = TMyIniFile::FromString(QString::fromUtf8(c.settings));
        const auto key = ChaveAssinaturaDasDefinicoes(&ini, dir.path());
        const QString sig = THash::SignString(kGoldenText, *key);
        if (!c.error) {
            EXPECT_EQ(sig, kGoldenSignature) << c.settings << key->Erro().toStdString();
            EXPECT_EQ(key->Versao(), c.versao);
        } else {
            EXPECT_EQ(sig, QString()) << c.settings;
            EXPECT_TRUE(HashErrorText.contains(QString::fromUtf8(c.error)))
                << c.settings << " -> " << HashErrorText.toStdString();
            // The reason names the file, never its contents.
            EXPECT_FALSE(HashErrorText.contains(QStringLiteral("RSAKeyValue")));
        }
    }
    EXPECT_FALSE(ChaveAssinaturaDasDefinicoes(nullptr, dir.path())->IsValida());

    // A file that changes after it was loaded is read again: opened to others it is refused.
    const TMyIniFile ini = TMyIniFile::FromString(QStringLiteral("[Certificacao]\nFicheiro_Chave=") +
                                                  dir.file(QStringLiteral("chave.xml")));
    ASSERT_TRUE(ChaveAssinaturaDasDefinicoes(&ini, QString())->IsValida());
    QFile::setPermissions(dir.file(QStringLiteral("chave.xml")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    EXPECT_FALSE(ChaveAssinaturaDasDefinicoes(&ini, QString())->IsValida());
}

// ---------------------------------------------------------------- closing and the chain

namespace {

// The chain on the installation's company; a test that needs the data module opens it.
struct DocHashDb : kvtest::CompanyFixture {
    void SetUp() override {
        SystemFixture::exec(
            sys.company(),
            QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES "
                           "('FT', 'Factura', 0, 0);\n"
                           "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES "
                           "('GR', 'Guia de remessa', 5, 0);\n"
                           "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES "
                           "('VFT', 'Factura de fornecedor', 0, 1);\n"
                           "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES "
                           "('ORC', 'Orçamento', 1, 0);\n"));
    }

    // A stored document, open, and its series counter past it as numbering leaves it.
    void insert(const char* tipo, const char* serie, int ano, int numero, double total = 100) {
        SystemFixture::exec(
            sys.company(),
            QStringLiteral("INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, TOTAL_BASE) "
                           "VALUES ('%1', '%2', %3, %4, '%3-02-01', %5);\n"
                           "UPDATE OR INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) "
                           "VALUES ('%1', '%2', %3, %4 + 1) MATCHING (CODIGO, SERIE, ANO);")
                .arg(QLatin1String(tipo), QLatin1String(serie))
                .arg(ano)
                .arg(numero)
                .arg(total));
    }

    static TDocItem doc(const char* tipo, const char* serie, int ano, int numero) {
        return TDocItem(numero, ano, QString::fromLatin1(tipo), QString::fromLatin1(serie));
    }

    // Closes in a unit of work of its own on db, committed at once (and run again after
    // an update conflict with another closing).
    static TFechoDoc close(Database& db, const TDocItem& d, const TChaveAssinatura& key,
                           const QDateTime& when = QDateTime(QDate(2025, 2, 1), QTime(10, 0, 0))) {
        TFechoDoc r;
        runWithRetry(db, [&](Transaction& tr) { r = FecharDocumento(tr, d, key, when); });
        return r;
    }
    TFechoDoc close(const TDocItem& d,
                    const QDateTime& when = QDateTime(QDate(2025, 2, 1), QTime(10, 0, 0))) {
        return close(sys.company(), d, *testKey(), when);
    }

    QVariantList row(const TDocItem& d) {
        Transaction tr(sys.company(), TransactionOptions::reading());
        Query q(tr, QStringLiteral("SELECT ESTADO, DATA_FECHO, HASH_TEXT, HASH_VERSION FROM DOCUMENTOS "
                                   "WHERE TIPO_DOC = :T AND SERIE = :S AND ANO = :A AND NUMERO = :N"));
        q.setParam(QStringLiteral("T"), d.Tipo);
        q.setParam(QStringLiteral("S"), d.Serie);
        q.setParam(QStringLiteral("A"), d.Ano);
        q.setParam(QStringLiteral("N"), d.Numero);
        q.execute();
        EXPECT_TRUE(q.next());
        return {q.value(0), q.value(1), q.value(2), q.value(3)};
    }

    TVerificacaoCadeia check(const char* tipo, const char* serie, int ano) {
        Transaction tr(sys.company(), TransactionOptions::reading());
        return VerificarCadeia(tr, QString::fromLatin1(tipo), QString::fromLatin1(serie), ano, *testKey());
    }
};

std::string falhas(const TVerificacaoCadeia& v) {
    QStringList out;
    for (const TFalhaCadeia& f : v.Falhas) out << QStringLiteral("%1: %2").arg(f.Numero).arg(f.Motivo);
    return out.join(QStringLiteral(" | ")).toStdString();
}

} // namespace

TEST_F(DocHashDb, ThreeClosedDocumentsChainAndTheCheckFindsATamperedOne) {
    for (int n = 1; n <= 3; ++n) insert("FT", "A", 2025, n, 10.125 * n);
    QString prev;
    for (int n = 1; n <= 3; ++n) {
        const QDateTime when(QDate(2025, 2, 1), QTime(10, n, 30, 450));
        const TFechoDoc r = close(doc("FT", "A", 2025, n), when);
        ASSERT_EQ(r.Resultado, TFechoResultado::Fechado) << r.Mensagem.toStdString();
        ASSERT_EQ(r.HashText.size(), 172);
        const QVariantList stored = row(doc("FT", "A", 2025, n));
        EXPECT_EQ(stored[0].toInt(), 1);
        EXPECT_EQ(stored[1].toDateTime(), plainDateTime(when.date(), QTime(10, n, 30)));
        EXPECT_EQ(stored[2].toString(), r.HashText);
        EXPECT_EQ(stored[3].toInt(), 1);
        // The text signed ends with the signature before it.
        const QString text = QStringLiteral("2025-02-01;2025-02-01T10:%1:30;FT A/%2;%3;")
                                 .arg(n, 2, 10, QLatin1Char('0'))
                                 .arg(n)
                                 .arg(QString::number(RoundToDecimals(2, 10.125 * n), 'f', 2)) +
                             prev;
        EXPECT_TRUE(THash::VerifyString(text, r.HashText, *testKey())) << text.toStdString();
        prev = r.HashText;
    }
    TVerificacaoCadeia v = check("FT", "A", 2025);
    EXPECT_TRUE(v.IsOk()) << falhas(v);
    EXPECT_EQ(v.Documentos, 3);
    EXPECT_EQ(v.Assinados, 3);

    // Closing again changes nothing.
    EXPECT_EQ(close(doc("FT", "A", 2025, 2)).HashText, row(doc("FT", "A", 2025, 2))[2].toString());

    // A total changed behind the signature's back (the guard trigger off) breaks only that document.
    SystemFixture::exec(sys.company(), QStringLiteral("ALTER TRIGGER DOCUMENTOS_BUD_ASSINADO INACTIVE;"));
    SystemFixture::exec(sys.company(),
                        QStringLiteral("UPDATE DOCUMENTOS SET TOTAL_BASE = 99 WHERE NUMERO = 2;"));
    v = check("FT", "A", 2025);
    ASSERT_EQ(v.Falhas.size(), 1) << falhas(v);
    EXPECT_EQ(v.Falhas[0].Numero, 2);
    // Removing it leaves a gap and breaks the next one, whose text chained its signature.
    SystemFixture::exec(sys.company(), QStringLiteral("DELETE FROM DOCUMENTOS WHERE NUMERO = 2;"));
    v = check("FT", "A", 2025);
    EXPECT_EQ(falhas(v),
              "2: Falta o documento com este número. | 3: A assinatura não confere com o documento.");
    // A closed certified document without a signature is a fault too.
    SystemFixture::exec(sys.company(),
                        QStringLiteral("UPDATE DOCUMENTOS SET HASH_TEXT = NULL WHERE NUMERO = 1;"));
    v = check("FT", "A", 2025);
    EXPECT_EQ(v.Falhas.size(), 3) << falhas(v);
    EXPECT_EQ(v.Falhas[0].Motivo, QStringLiteral("Documento fechado sem assinatura."));
}

// Every numbered document is signed in number order: voiding an open one signs it first,
// and the check names each way a chain can go wrong.
TEST_F(DocHashDb, DocumentsAreSignedInNumberOrderAndVoidingAnOpenOneSignsItFirst) {
    for (int n = 1; n <= 3; ++n) insert("FT", "A", 2025, n);
    const auto anularNaBase = [](Transaction& tr, int n) {
        StoredProc p(tr, QStringLiteral("ANULAR_DOCUMENTO"));
        for (const auto& [k, v] : {std::pair<const char*, QVariant>{"TIPO", "FT"},
                                   {"NUMERO", n},
                                   {"ANO", 2025},
                                   {"SERIE", "A"},
                                   {"ANULAR", 1}})
            p.setParam(QString::fromLatin1(k), v);
        p.execute();
        return p.output(QStringLiteral("RESULTADO")).toInt();
    };
    const auto anular = [&](int n) {
        TFechoDoc r;
        int resultado = 0;
        runWithRetry(sys.company(), [&](Transaction& tr) {
            r = AssinarAntesDeAnular(tr, doc("FT", "A", 2025, n), *testKey(),
                                     QDateTime(QDate(2025, 2, 1), QTime(11, n, 0)));
            resultado = 0;
            if (!r.IsFechado()) return;
            resultado = anularNaBase(tr, n);
        });
        return std::pair{r.Resultado, resultado};
    };
    // The procedure alone does not void an open certified document: it has no key to sign it.
    {
        Transaction tr(sys.company(), TransactionOptions::writing());
        EXPECT_EQ(anularNaBase(tr, 2), 0);
    }
    // Neither voiding 2 nor closing 3 may go ahead of 1, still open.
    EXPECT_EQ(anular(2), std::pair(TFechoResultado::AnterioresEmAberto, 0));
    EXPECT_EQ(close(doc("FT", "A", 2025, 3)).Resultado, TFechoResultado::AnterioresEmAberto);
    EXPECT_EQ(row(doc("FT", "A", 2025, 2))[0].toInt(), 0);
    ASSERT_TRUE(close(doc("FT", "A", 2025, 1)).IsFechado());
    // 2 is signed, then voided; 3 chains to it.
    EXPECT_EQ(anular(2), std::pair(TFechoResultado::Fechado, 1));
    QVariantList stored = row(doc("FT", "A", 2025, 2));
    EXPECT_EQ(stored[0].toInt(), 2);
    EXPECT_FALSE(stored[2].toString().isEmpty());
    ASSERT_EQ(close(doc("FT", "A", 2025, 3), QDateTime(QDate(2025, 2, 1), QTime(12, 0))).Resultado,
              TFechoResultado::Fechado);
    TVerificacaoCadeia v = check("FT", "A", 2025);
    EXPECT_TRUE(v.IsOk()) << falhas(v);
    EXPECT_EQ(v.Assinados, 3);
    // Voiding a signed document signs nothing again.
    const QString assinatura3 = row(doc("FT", "A", 2025, 3))[2].toString();
    EXPECT_EQ(anular(3), std::pair(TFechoResultado::Fechado, 1));
    EXPECT_EQ(row(doc("FT", "A", 2025, 3))[2].toString(), assinatura3);
    EXPECT_TRUE(check("FT", "A", 2025).IsOk());

    // A series as the old rule could leave it: 5 voided unsigned, 6 open, 7 signed before 4
    // with an empty link, 9 after a gap.
    insert("FT", "A", 2025, 4);
    insert("FT", "A", 2025, 5);
    insert("FT", "A", 2025, 6);
    insert("FT", "A", 2025, 7);
    insert("FT", "A", 2025, 9);
    SystemFixture::exec(
        sys.company(),
        QStringLiteral("UPDATE DOCUMENTOS SET ESTADO = 2 WHERE TIPO_DOC = 'FT' AND NUMERO = 5;"));
    {
        const TDadosAssinatura d{
            QDate(2025, 2, 1), plainDateTime(QDate(2025, 2, 1), QTime(13, 0)), "FT", "A", 7, 100, {}};
        Transaction tr(sys.company(), TransactionOptions::writing());
        Query q(tr, QStringLiteral("UPDATE DOCUMENTOS SET ESTADO = 1, HASH_VERSION = 1, DATA_FECHO = :F, "
                                   "HASH_TEXT = :H WHERE TIPO_DOC = 'FT' AND NUMERO = 7"));
        q.setParam(QStringLiteral("F"), d.DataFecho);
        q.setParam(QStringLiteral("H"), THash::SignString(HashText(d), *testKey()));
        q.execute();
        tr.commit();
    }
    ASSERT_TRUE(close(doc("FT", "A", 2025, 4), QDateTime(QDate(2025, 2, 1), QTime(14, 0))).IsFechado());
    v = check("FT", "A", 2025);
    EXPECT_EQ(falhas(v), "5: Documento anulado sem assinatura. | "
                         "6: Documento por assinar antes de um documento assinado. | "
                         "7: Documento assinado antes de um documento anterior. | "
                         "8: Falta o documento com este número.")
        << "9 stays open at the end of the series: not a fault";
}

TEST_F(DocHashDb, ClosingWhileTheDocumentBeforeIsOpenIsRefusedAndLeavesNoTrace) {
    insert("FT", "A", 2025, 1);
    insert("FT", "A", 2025, 2);
    TFechoDoc r = close(doc("FT", "A", 2025, 2));
    EXPECT_EQ(r.Resultado, TFechoResultado::AnterioresEmAberto);
    EXPECT_EQ(r.Mensagem,
              QStringLiteral(
                  "Não é possível fechar este documento porque existem documentos anteriores em aberto."));
    EXPECT_FALSE(r.IsFechado());
    QVariantList stored = row(doc("FT", "A", 2025, 2));
    EXPECT_EQ(stored[0].toInt(), 0);
    EXPECT_TRUE(stored[1].isNull());
    EXPECT_TRUE(stored[2].isNull());

    // In number order both close; another series is not held back.
    insert("FT", "B", 2025, 1);
    EXPECT_TRUE(close(doc("FT", "B", 2025, 1)).IsFechado());
    EXPECT_TRUE(close(doc("FT", "A", 2025, 1)).IsFechado());
    r = close(doc("FT", "A", 2025, 2));
    EXPECT_EQ(r.Resultado, TFechoResultado::Fechado);
    EXPECT_TRUE(check("FT", "A", 2025).IsOk());
}

TEST_F(DocHashDb, OnlyCustomerSalesOtherAndDeliveryDocumentsAreSigned) {
    struct Case {
        const char* tipo;
        bool signed_;
    };
    const Case cases[] = {{"FT", true}, {"GR", true}, {"VFT", false}, {"ORC", false}};
    for (const Case& c : cases) {
        // The second first: an unsigned kind keeps no closing order either.
        insert(c.tipo, "-", 2025, 1);
        insert(c.tipo, "-", 2025, 2);
        if (!c.signed_) {
            EXPECT_TRUE(close(doc(c.tipo, "-", 2025, 2)).IsFechado()) << c.tipo;
        }
        EXPECT_TRUE(close(doc(c.tipo, "-", 2025, 1)).IsFechado()) << c.tipo;
        const QVariantList stored = row(doc(c.tipo, "-", 2025, 1));
        EXPECT_EQ(stored[0].toInt(), 1) << c.tipo;
        EXPECT_FALSE(stored[1].isNull()) << c.tipo;
        EXPECT_EQ(stored[2].isNull(), !c.signed_) << c.tipo;
        EXPECT_TRUE(check(c.tipo, "-", 2025).IsOk()) << c.tipo;
    }
    EXPECT_TRUE(IsCertificado(teCliente, tdDiversos));
    EXPECT_FALSE(IsCertificado(teFornecedor, tdGuiasRemessa));
}

TEST_F(DocHashDb, FirstDocumentOfANewYearChainsToNothing) {
    insert("FT", "A", 2024, 7);
    insert("FT", "A", 2025, 1);
    const TFechoDoc last = close(doc("FT", "A", 2024, 7), QDateTime(QDate(2024, 12, 31), QTime(18, 0)));
    ASSERT_TRUE(last.IsFechado());
    const TFechoDoc first = close(doc("FT", "A", 2025, 1), QDateTime(QDate(2025, 1, 2), QTime(9, 15, 1)));
    ASSERT_EQ(first.Resultado, TFechoResultado::Fechado);
    EXPECT_TRUE(THash::VerifyString(QStringLiteral("2025-02-01;2025-01-02T09:15:01;FT A/1;100.00;"),
                                    first.HashText, *testKey()));
    Transaction tr(sys.company(), TransactionOptions::reading());
    EXPECT_EQ(PrevHashText(tr, doc("FT", "A", 2025, 1)), QString());
    EXPECT_EQ(PrevHashText(tr, doc("FT", "A", 2024, 8)), last.HashText);
    EXPECT_TRUE(DocsAnterioresFechados(tr, doc("FT", "A", 2025, 1), 1));
}

TEST_F(DocHashDb, WithoutASignatureTheDocumentStaysOpen) {
    insert("FT", "A", 2025, 1);
    insert("FT", "A", 2025, 2);
    SystemFixture::exec(sys.company(), QStringLiteral("UPDATE DOCUMENTOS SET HASH_TEXT = 'assinado antes' "
                                                      "WHERE NUMERO = 2;"));
    kvtest::TempDir dir;
    const auto missing = TChaveAssinatura::FromFile(dir.file(QStringLiteral("falta.xml")));
    const auto publicOnly = TChaveAssinatura::FromText(fixture(QStringLiteral("chave-teste-publica.pem")));
    for (const auto& key : {missing, publicOnly}) {
        const TFechoDoc r = close(sys.company(), doc("FT", "A", 2025, 1), *key);
        EXPECT_EQ(r.Resultado, TFechoResultado::ErroAssinatura);
        EXPECT_TRUE(r.Mensagem.startsWith(QStringLiteral("Ocorreu um erro ao encriptar o documento.\n")));
        EXPECT_GT(r.Mensagem.size(), 45) << "the reason follows";
        const QVariantList stored = row(doc("FT", "A", 2025, 1));
        EXPECT_EQ(stored[0].toInt(), 0);
        EXPECT_TRUE(stored[1].isNull());
        EXPECT_TRUE(stored[2].isNull());
    }
    EXPECT_TRUE(missing->Erro().contains(QStringLiteral("não existe")));

    // A document that holds a signature already is closed without signing again.
    ASSERT_TRUE(close(doc("FT", "A", 2025, 1)).IsFechado());
    const TFechoDoc r = close(sys.company(), doc("FT", "A", 2025, 2), *missing);
    EXPECT_EQ(r.Resultado, TFechoResultado::JaAssinado);
    EXPECT_EQ(row(doc("FT", "A", 2025, 2))[2].toString(), QStringLiteral("assinado antes"));
    EXPECT_EQ(row(doc("FT", "A", 2025, 2))[0].toInt(), 1);
}

// The closing of the next document waits for the series lock of the one being closed,
// then chains its signature instead of finding it still open.
TEST_F(DocHashDb, ClosingTheNextDocumentWaitsForTheOneBeingClosed) {
    insert("FT", "A", 2025, 1);
    insert("FT", "A", 2025, 2);
    Transaction first(sys.company(), TransactionOptions::writing());
    const TFechoDoc one = FecharDocumento(first, doc("FT", "A", 2025, 1), *testKey(),
                                          QDateTime(QDate(2025, 2, 1), QTime(9, 0)));
    ASSERT_EQ(one.Resultado, TFechoResultado::Fechado);

    std::atomic<bool> done{false};
    TFechoDoc two;
    std::thread other([&] {
        Database db;
        db.attach(kvtest::localParams(sys.companyFile()));
        try {
            two = close(db, doc("FT", "A", 2025, 2), *testKey());
        } catch (const DbError& e) {
            two.Resultado = TFechoResultado::ErroAssinatura;
            two.Mensagem = e.message();
        }
        done = true;
    });
    EXPECT_TRUE(kvtest::waitForStatementElsewhere(sys.company(), QStringLiteral("BLOQUEAR_SERIE")));
    EXPECT_FALSE(done) << "the second closing did not wait for the series lock";
    first.commit();
    other.join();
    EXPECT_EQ(two.Resultado, TFechoResultado::Fechado) << two.Mensagem.toStdString();
    const TVerificacaoCadeia v = check("FT", "A", 2025);
    EXPECT_TRUE(v.IsOk()) << falhas(v);
    EXPECT_EQ(v.Assinados, 2);
}

TEST_F(DocHashDb, TwoConnectionsClosingConsecutiveDocumentsLeaveAChainThatVerifies) {
    constexpr int kDocs = 12;
    for (int n = 1; n <= kDocs; ++n) insert("FT", "A", 2025, n, n * 1.5);
    std::atomic<int> errors{0};
    // Each closes its own half in number order, trying again while the one before is open.
    auto closer = [&](int parity) {
        Database db;
        db.attach(kvtest::localParams(sys.companyFile()));
        for (int n = 1; n <= kDocs; ++n) {
            if (n % 2 != parity) continue;
            for (int attempt = 0; attempt < 2000; ++attempt) {
                try {
                    const TFechoDoc r =
                        close(db, doc("FT", "A", 2025, n), *testKey(), QDateTime::currentDateTime());
                    if (r.IsFechado()) break;
                    if (r.Resultado != TFechoResultado::AnterioresEmAberto) ++errors;
                } catch (const DbError& e) {
                    // The other closer kept the series locked past the retries: try again.
                    if (!isRetryable(e)) ++errors;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    };
    std::thread a(closer, 1), b(closer, 0);
    a.join();
    b.join();
    EXPECT_EQ(errors, 0);
    const TVerificacaoCadeia v = check("FT", "A", 2025);
    EXPECT_TRUE(v.IsOk()) << falhas(v);
    EXPECT_EQ(v.Assinados, kDocs);
}

// The document's members read its bound master and type, and closing takes the key the
// company's settings name.
TEST_F(DocHashDb, DocumentMembersUseTheMasterAndTheSettingsKey) {
    answer = AnswerYes;
    const QString keyFile =
        writeKeyFile(home, QStringLiteral("chave.xml"), fixture(QStringLiteral("chave-teste.xml")));
    ASSERT_NO_FATAL_FAILURE(openCompany({}, QStringLiteral("[Certificacao]\nFicheiro_Chave=chave.xml\n")));
    for (int n = 1; n <= 4; ++n) insert("FT", "A", 2025, n, 7.5 * n);

    Database& db = dm->WorkDatabase();
    FibDataSet* tipos = NewFIBDataSet(&owner, db);
    tipos->setSelectSql(QStringLiteral("SELECT * FROM TAB_TIPODOC ORDER BY CODIGO"));
    FibDataSet* master = NewFIBDataSet(&owner, db);
    master->setSelectSql(QStringLiteral("SELECT * FROM DOCUMENTOS D WHERE D.TIPO_DOC=:TIPO_DOC AND "
                                        "D.SERIE=:SERIE AND D.NUMERO=:NUMERO AND D.ANO=:ANO"));
    TDocumento d(*dm);
    d.SetTblTipoDoc(tipos);
    d.SetTblDocMaster(master);
    d.SetTipoDoc(QStringLiteral("VFT"));
    EXPECT_FALSE(d.IsDocCertificado());
    d.SetTipoDoc(QStringLiteral("FT"));
    EXPECT_TRUE(d.IsDocCertificado());

    const auto closeMember = [&](int n) {
        bool closed = false;
        runWithRetry(db,
                     [&](Transaction& tr) { closed = d.FecharDocCertificado(tr, doc("FT", "A", 2025, n)); });
        return closed;
    };
    EXPECT_FALSE(closeMember(2));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(kinds[0], MessageKind::Warning);
    EXPECT_EQ(texts[0],
              QStringLiteral(
                  "Não é possível fechar este documento porque existem documentos anteriores em aberto."));
    EXPECT_TRUE(closeMember(1));
    EXPECT_TRUE(closeMember(2));

    master->setParam(QStringLiteral("TIPO_DOC"), QStringLiteral("FT"));
    master->setParam(QStringLiteral("SERIE"), QStringLiteral("A"));
    master->setParam(QStringLiteral("ANO"), 2025);
    master->setParam(QStringLiteral("NUMERO"), 2);
    master->open();
    ASSERT_FALSE(master->isEmpty());
    EXPECT_EQ(d.GetPrevHashText(), row(doc("FT", "A", 2025, 1))[2].toString());
    EXPECT_TRUE(d.IsDocsAnterioresFechados(3));
    EXPECT_FALSE(d.IsDocsAnterioresFechados(4));
    EXPECT_TRUE(d.GetHashText().endsWith(QLatin1Char(';') + d.GetPrevHashText()));
    EXPECT_TRUE(THash::VerifyString(d.GetHashText(), master->value(QStringLiteral("HASH_TEXT")).toString(),
                                    *testKey()));

    // Voided while open, a document is signed first with the settings' key.
    texts.clear();
    EXPECT_EQ(d.AnularDocumento(doc("FT", "A", 2025, 3), true), 1);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(row(doc("FT", "A", 2025, 3))[0].toInt(), 2);
    EXPECT_TRUE(check("FT", "A", 2025).IsOk());

    // A key file that went missing: the reason inside the signing error, the document open,
    // neither closed nor voided.
    QFile::remove(keyFile);
    EXPECT_FALSE(closeMember(4));
    EXPECT_EQ(d.AnularDocumento(doc("FT", "A", 2025, 4), true), 0);
    ASSERT_EQ(texts.size(), 2);
    for (const QString& t : texts) {
        EXPECT_TRUE(t.startsWith(QStringLiteral("Ocorreu um erro ao encriptar o documento.\n")));
        EXPECT_TRUE(t.contains(QStringLiteral("não existe")));
    }
    EXPECT_EQ(row(doc("FT", "A", 2025, 4))[0].toInt(), 0);
}

// Four users at once on one certified series: two store and close each new document in
// one save, two store it open and close it in a second save. Every unit takes the series
// lock before the document's row, so no save fails on a lock; a closing that finds an
// earlier document still open is refused and tried again.
TEST_F(DocHashDb, FourUsersSavingAndClosingInOneSeriesLeaveAGapFreeChain) {
    writeKeyFile(home, QStringLiteral("chave.xml"), fixture(QStringLiteral("chave-teste.xml")));
    ASSERT_NO_FATAL_FAILURE(openCompany({}, QStringLiteral("[Certificacao]\nFicheiro_Chave=chave.xml\n")));
    constexpr int kThreads = 4;
    constexpr int kDocs = 12;
    const QString emAberto = QStringLiteral(
        "Não é possível fechar este documento porque existem documentos anteriores em aberto.");
    // After a failure the others stop: the documents left open would only be refused.
    std::atomic<bool> parar{false};
    QMutex mutex;
    QStringList erros; // guarded by mutex
    int recusas = 0;   // guarded by mutex
    ScopedMessageSink sink{[&](MessageKind, const QString&, const QString& text) {
        QMutexLocker lock(&mutex);
        if (text == emAberto) {
            ++recusas;
        } else {
            erros << text;
            parar = true;
        }
        return int(AnswerOk);
    }};
    const auto falha = [&](const QString& t) {
        QMutexLocker lock(&mutex);
        erros << t;
        parar = true;
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            Database db;
            db.attach(kvtest::localParams(sys.companyFile()));
            {
                QObject own;
                FibDataSet* tipos = NewFIBDataSet(&own, db);
                tipos->setSelectSql(QStringLiteral("SELECT * FROM TAB_TIPODOC ORDER BY CODIGO"));
                FibDataSet* series = NewFIBDataSet(&own, db);
                series->setSelectSql(
                    QStringLiteral("SELECT * FROM TAB_TIPODOC_SERIES TTS WHERE "
                                   "TTS.CODIGO=:CODIGO AND TTS.SERIE=:SERIE AND TTS.ANO=:ANO"));
                FibDataSet* master = NewFIBDataSet(&own, db);
                master->setSelectSql(
                    QStringLiteral("SELECT * FROM DOCUMENTOS D WHERE D.TIPO_DOC=:TIPO_DOC AND "
                                   "D.SERIE=:SERIE AND D.NUMERO=:NUMERO AND D.ANO=:ANO"));
                master->setUpdateTableName(QStringLiteral("DOCUMENTOS"));
                master->prepareFields();
                master->generateModifySql();
                master->setKeyGenerator(QStringLiteral("ID"));
                master->setCheckRequired(false);
                TDocumento d(*dm);
                d.SetTblTipoDoc(tipos);
                d.SetTblTipoDoc_Series(series);
                d.SetTblDocMaster(master);
                d.SetTipoDoc(QStringLiteral("FT"));
                d.SetSerie(QStringLiteral("A"));
                const bool numaSo = i % 2 == 0;
                for (int n = 0; n < kDocs && !parar; ++n) {
                    if (!master->active()) master->open();
                    master->append();
                    master->setValue("TIPO_DOC", QStringLiteral("FT"));
                    master->setValue("SERIE", QStringLiteral("A"));
                    master->setValue("ANO", 2025);
                    master->setValue("DATA", QDate(2025, 3, 1));
                    master->setValue("TOTAL_BASE", 10.0 * (i + 1));
                    for (const char* f : {"CC_OK", "FACTURADO", "FACTURADO_VEZES", "REF_ORIGENS_OK",
                                          "PONTOS_OK", "MOVIMENTA_PONTOS"})
                        master->setValue(QString::fromLatin1(f), 0);
                    if (!d.SaveDocumento(numaSo, false, false, false)) {
                        falha(QStringLiteral("gravar"));
                        master->cancel();
                        continue;
                    }
                    bool fechado = master->value("ESTADO").toInt() == 1;
                    for (int tentativa = 0; !fechado && !parar && tentativa < 3000; ++tentativa) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                        master->edit();
                        if (!d.SaveDocumento(true, false, false, false)) {
                            falha(QStringLiteral("fechar"));
                            master->cancel();
                            break;
                        }
                        fechado = master->value("ESTADO").toInt() == 1;
                    }
                    if (!fechado) falha(QStringLiteral("ficou em aberto"));
                }
            }
            db.detach();
        });
    for (auto& t : threads) t.join();

    EXPECT_TRUE(erros.isEmpty()) << erros.join(QStringLiteral(" | ")).toStdString();
    const TVerificacaoCadeia v = check("FT", "A", 2025);
    EXPECT_TRUE(v.IsOk()) << falhas(v);
    EXPECT_EQ(v.Documentos, kThreads * kDocs);
    EXPECT_EQ(v.Assinados, kThreads * kDocs);
    RecordProperty("closings_refused_while_an_earlier_one_was_open", recusas);
}
