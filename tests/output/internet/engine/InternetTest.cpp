// The browser tab's history and page fetching, against a loopback stand-in and local files.
#include "FakeHttpService.h"
#include "output/internet/engine/HistoricoInternet.h"
#include "output/internet/engine/PaginaInternet.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// A small PNG (1×1).
QByteArray Png() {
    // The tests compare fetched pictures with these bytes exactly, so a picture must arrive
    // unchanged.
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
}

} // namespace

// The history keeps addresses in the order of their first visit, and a position moves over them.
// Visiting a known address only moves the position; a new one is appended at the end, wherever the
// position was.
TEST(HistoricoInternet, RevisitsKeepTheirPlaceAndNothingIsRemoved) {
    struct Passo {
        const char* visita;
        int posicao;
        QStringList anteriores, seguintes;
    };
    // The rows are one continuous run, not separate cases. After A, B, C, the second visit to A
    // returns to position 0 with B and C ahead. D then goes to position 3, after C and not after
    // A, so its previous list is C, B, A. Both lists start with the nearest address.
    const Passo passos[] = {
        {"A", 0, {}, {}},
        {"B", 1, {"A"}, {}},
        {"C", 2, {"B", "A"}, {}},
        {"A", 0, {}, {"B", "C"}},
        {"D", 3, {"C", "B", "A"}, {}},
        {"B", 1, {"A"}, {"C", "D"}},
    };
    THistoricoInternet h;
    // -1 means that nothing has been visited; 0 is already the first address.
    EXPECT_EQ(h.Posicao(), -1);
    EXPECT_FALSE(h.PodeRecuar());
    EXPECT_FALSE(h.PodeAvancar());
    for (const Passo& p : passos) {
        h.Visitar(QLatin1String(p.visita));
        EXPECT_EQ(h.Posicao(), p.posicao) << p.visita;
        EXPECT_EQ(h.Anteriores(), p.anteriores) << p.visita;
        EXPECT_EQ(h.Seguintes(), p.seguintes) << p.visita;
        EXPECT_EQ(h.PodeRecuar(), p.posicao > 0);
        EXPECT_EQ(h.PodeAvancar(), !p.seguintes.isEmpty());
    }
    // Six visits leave four addresses, without duplicates.
    EXPECT_EQ(h.Enderecos(), (QStringList{"A", "B", "C", "D"}));
}

TEST(PaginaInternet, AddressesAreReadAsTheirKind) {
    struct Caso {
        const char* escrito;
        TTipoEndereco tipo;
        const char* endereco;
    };
    for (const Caso& c : {Caso{"exemplo.pt", TTipoEndereco::Web, "http://exemplo.pt"},
                          Caso{"https://exemplo.pt/a?b=1", TTipoEndereco::Web, "https://exemplo.pt/a?b=1"},
                          Caso{"/tmp/x/../pagina.html", TTipoEndereco::Ficheiro, "file:///tmp/pagina.html"},
                          Caso{"mailto:obra@exemplo.pt", TTipoEndereco::Correio, "mailto:obra@exemplo.pt"},
                          Caso{"ftp://exemplo.pt/f", TTipoEndereco::Recusado, "ftp://exemplo.pt/f"},
                          Caso{"javascript:alert(1)", TTipoEndereco::Recusado, "javascript:alert(1)"}}) {
        const QUrl u = NormalizarEndereco(QLatin1String(c.escrito));
        EXPECT_EQ(TipoEndereco(u), c.tipo) << c.escrito;
        EXPECT_EQ(u.toString(), QLatin1String(c.endereco)) << c.escrito;
    }
    // The fetch refuses the scheme itself, so a caller that skips the check on the kind still gets
    // a failure with its reason.
    const TPaginaInternet ftp = BuscarPagina(QUrl(QStringLiteral("ftp://exemplo.pt/f")));
    EXPECT_FALSE(ftp.ok);
    EXPECT_EQ(ftp.estado, QString::fromUtf8("O endereço \"ftp://exemplo.pt/f\" não pode ser aberto aqui: só são "
                                            "aceites endereços http, https e ficheiros locais."));
}

// One stand-in serves every case: pages, a picture, redirects, a page over the bound.
TEST(PaginaInternet, PagesComeWithinTheirBounds) {
    kvtest::FakeHttpService servico([](const kvtest::HttpAsked& a) {
        kvtest::HttpAnswer r;
        const QByteArray p = a.path;
        if (p == "/script") {
            // One picture is relative and in double quotes, the other starts at the root, is in
            // single quotes and falls through to the 404 branch.
            r.body = "<html><head><title>Teste</title><script>document.write('X')</script></head>"
                     "<body><p>Olá</p><img src=\"img/a.png\"><img src='/nada.png'></body></html>";
        } else if (p == "/img/a.png") {
            r.body = Png();
            r.contentType = "image/png";
        } else if (p.startsWith("/salto")) {
            // mid(6) drops "/salto" and leaves the number. /salto5 leads to /salto4 and so on down
            // to /salto1 and then /fim, which makes five redirects; /salto6 makes six.
            const int n = p.mid(6).toInt();
            r.status = 302;
            r.headers << qMakePair(QByteArray("Location"), n > 1 ? "/salto" + QByteArray::number(n - 1) : "/fim");
        } else if (p == "/fim") {
            r.body = "<p>fim</p>";
        } else if (p == "/grande") {
            // 9 << 20 is 9,437,184 bytes, one megabyte over the bound checked below.
            r.body = QByteArray(9 << 20, 'x');
            r.contentType = "text/plain";
        } else if (p == "/latin1") {
            // The literal is split after \xe7 because a hex escape takes every hex digit that
            // follows, and the "a" of "amento" would be one.
            r.body = "<p>Or\xe7" "amento</p>";
            r.contentType = "text/html; charset=iso-8859-1";
        } else {
            r.status = 404;
            r.body = "<p>404</p>";
        }
        return r;
    });
    TLimitesInternet limites;
    // Only the time is changed; the redirect and size bounds tested below are the defaults.
    limites.segundos = 5;

    const TPaginaInternet s = BuscarPagina(QUrl(servico.url("/script")), limites);
    ASSERT_TRUE(s.ok) << s.estado.toStdString();
    EXPECT_TRUE(s.html);
    EXPECT_TRUE(s.estado.isEmpty()) << s.estado.toStdString();
    EXPECT_TRUE(s.texto.contains(QString::fromUtf8("Olá")));
    // Pictures are keyed by the src as written in the page, not by the address it resolves to.
    EXPECT_EQ(s.imagens.value(QStringLiteral("img/a.png")), Png());
    // A picture that cannot be fetched is left out, while the page itself stays ok with an empty
    // status.
    EXPECT_FALSE(s.imagens.contains(QStringLiteral("/nada.png")));

    struct Caso {
        const char* caminho;
        bool ok;
        const char* estado;
        const char* contem;
    };
    // ok and estado are independent: a page that was cut, or that came with a 404, is still ok and
    // shown, with a remark in estado. Only the chain of six redirects fails.
    for (const Caso& c :
         {Caso{"/salto5", true, "", "fim"},
          Caso{"/salto6", false, "O endereço foi redireccionado mais de 5 vezes.", ""},
          Caso{"/grande", true, "A página foi cortada: tem mais de 8 MB.", "xxx"},
          Caso{"/latin1", true, "", "Orçamento"},
          Caso{"/outra", true, "O servidor respondeu com o erro 404.", "404"}}) {
        const TPaginaInternet p = BuscarPagina(QUrl(servico.url(QLatin1String(c.caminho))), limites);
        EXPECT_EQ(p.ok, c.ok) << c.caminho;
        EXPECT_EQ(p.estado, QString::fromUtf8(c.estado)) << c.caminho;
        EXPECT_TRUE(p.texto.contains(QString::fromUtf8(c.contem))) << c.caminho;
        if (QByteArray(c.caminho) == "/grande") {
            // 8 << 20 is 8,388,608, and each byte of this body is one character, so the text is
            // cut exactly at the bound.
            EXPECT_EQ(p.texto.size(), 8 << 20);
        }
    }
    // The page reports the address it ended on, which is what its relative links need, and not the
    // one requested.
    EXPECT_EQ(BuscarPagina(QUrl(servico.url("/salto2")), limites).endereco.path(), QStringLiteral("/fim"));
}

// The answer never comes while the service runs: only the stop ends the fetch.
TEST(PaginaInternet, AStopEndsASlowAnswer) {
    kvtest::FakeHttpService servico([](const kvtest::HttpAsked&) {
        return kvtest::HttpAnswer{200, "<p>tarde</p>", "text/html", {}, kvtest::kNoAnswer};
    });
    const auto inicio = std::chrono::steady_clock::now();
    const TPaginaInternet p =
        BuscarPagina(QUrl(servico.url("/lento")), {}, [&](qint64, qint64) {
            // Returning false stops the fetch, here after 300 ms. No byte ever arrives, so the
            // function has to be called while waiting and not only when data comes in.
            return std::chrono::steady_clock::now() - inicio < std::chrono::milliseconds(300);
        });
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.estado, QStringLiteral("Carregamento interrompido."));
}

TEST(PaginaInternet, LocalFilesAndTheirPictures) {
    QTemporaryDir dir;
    // ASSERT_TRUE needs a function that returns void, and a failure leaves only this lambda. The
    // QFile closes as it goes out of scope, so each file is complete before it is fetched.
    const auto escrever = [&](const QString& nome, const QByteArray& dados) {
        QFile f(dir.filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dados);
    };
    escrever(QStringLiteral("a.png"), Png());
    escrever(QStringLiteral("pagina.html"), "<html><head><title>Local</title></head><body><img src=\"a.png\">"
                                            "<p>Texto</p></body></html>");
    escrever(QStringLiteral("notas.txt"), "<b>não é html</b>");
    const TPaginaInternet p = BuscarPagina(QUrl::fromLocalFile(dir.filePath(QStringLiteral("pagina.html"))));
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.html);
    EXPECT_EQ(p.imagens.value(QStringLiteral("a.png")), Png());
    const TPaginaInternet t = BuscarPagina(QUrl::fromLocalFile(dir.filePath(QStringLiteral("notas.txt"))));
    ASSERT_TRUE(t.ok);
    // The file contains tags, yet it is not taken as HTML: its content does not decide.
    EXPECT_FALSE(t.html);
    // A folder or a missing file is said, never read.
    for (const QString& caminho : {dir.path(), dir.filePath(QStringLiteral("falta.html"))}) {
        const TPaginaInternet f = BuscarPagina(QUrl::fromLocalFile(caminho));
        EXPECT_FALSE(f.ok) << caminho.toStdString();
        // Only the presence of a reason is checked, not its wording.
        EXPECT_FALSE(f.estado.isEmpty());
    }
}
