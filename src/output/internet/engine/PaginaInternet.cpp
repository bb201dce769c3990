/*
 * Turns an address into something the text browser can show: it gets the bytes from disk or over
 * HTTP, tells HTML from plain text, decodes, bounds the markup's structure and then collects the
 * pictures. BuscarPagina runs these steps in that order, each on the result of the one before.
 * When nothing was obtained, ok stays false and estado says why; with ok true, a filled estado is
 * a reservation about a page that is still shown. The work blocks its thread.
 */
#include "output/internet/engine/PaginaInternet.h"

#include "output/html/engine/HtmlStructure.h"
#include "platform/net/HttpClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace kv {

namespace {

QString Megas(qint64 bytes) { return QString::number(bytes >> 20); }

// A local file, regular files only (a FIFO or device would never end), at most `max`
// bytes; `cortado` when it held more.
bool LerFicheiro(const QString& caminho, qint64 max, QByteArray& dados, bool& cortado, QString& erro) {
    const QByteArray nome = QFile::encodeName(caminho);
    // O_NONBLOCK keeps the open itself from waiting for a writer when the path is a FIFO. The type
    // is then checked on the open descriptor, so the check and the read concern the same file.
    const int fd = ::open(nome.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        erro = QString::fromUtf8("O ficheiro \"%1\" não existe ou não pode ser lido.").arg(caminho);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        erro = QString::fromUtf8("\"%1\" não é um ficheiro comum.").arg(caminho);
        return false;
    }
    cortado = st.st_size > max;
    // The buffer takes the smaller of size and limit: with max 100, a file of 250 bytes gives 100
    // bytes and cortado true, while one of exactly 100 is whole.
    dados.resize(qsizetype(std::min<qint64>(st.st_size, max)));
    qint64 lidos = 0;
    while (lidos < dados.size()) {
        const ssize_t n = ::read(fd, dados.data() + lidos, size_t(dados.size() - lidos));
        if (n <= 0) break;
        lidos += n;
    }
    ::close(fd);
    dados.truncate(qsizetype(lidos));
    return true;
}

// Looks for the encoding in the content type first, then, for HTML, in the data itself, and last
// tries UTF-8. An unknown charset name yields no encoding, so the next step gets its turn.
QString Decodificar(const QByteArray& dados, const QByteArray& tipo, bool html) {
    std::optional<QStringConverter::Encoding> enc;
    const qsizetype at = tipo.toLower().indexOf("charset=");
    if (at >= 0) {
        // For charset="utf-8"; x=1 the text after the eight characters of charset= is cut at the
        // semicolon and stripped of its quotes, leaving utf-8.
        QByteArray nome = tipo.mid(at + 8).trimmed();
        if (const qsizetype fim = nome.indexOf(';'); fim >= 0) nome.truncate(fim);
        nome.replace('"', "");
        enc = QStringConverter::encodingForName(nome.constData());
    }
    if (!enc && html) enc = QStringConverter::encodingForHtml(dados);
    if (enc) {
        QStringDecoder d(*enc);
        return d.decode(dados);
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8.decode(dados);
    // Old pages without a charset are mostly Latin-1.
    return utf8.hasError() ? QString::fromLatin1(dados) : texto;
}

// The declared type outranks the suffix, and the suffix outranks a look at the first 1024 bytes. A
// local file comes with an empty type, so the last two decide.
bool PareceHtml(const QByteArray& tipo, const QString& caminho, const QByteArray& dados) {
    const QByteArray t = tipo.toLower();
    if (t.startsWith("text/html") || t.contains("xhtml")) return true;
    if (t.startsWith("text/plain")) return false;
    const QString suf = QFileInfo(caminho).suffix().toLower();
    if (suf == QLatin1String("txt")) return false;
    if (suf == QLatin1String("html") || suf == QLatin1String("htm")) return true;
    return dados.left(1024).toLower().contains("<html") || dados.left(1024).toLower().contains("<!doctype");
}

// The pictures a page names, in order, each once.
QStringList Imagens(const QString& html) {
    // The three groups take an address in double quotes, in single quotes or bare. A group that
    // took no part is null, which is how the loop finds the one that matched.
    static const QRegularExpression img(
        QStringLiteral("<img\\b[^>]*?\\bsrc\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList r;
    QSet<QString> vistas;
    for (auto it = img.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString src = m.captured(1);
        if (src.isNull()) src = m.captured(2);
        if (src.isNull()) src = m.captured(3);
        src = src.trimmed();
        if (!src.isEmpty() && !vistas.contains(src)) {
            vistas.insert(src);
            r << src;
        }
    }
    return r;
}

} // namespace

QUrl NormalizarEndereco(const QString& escrito) {
    const QString t = escrito.trimmed();
    if (t.isEmpty()) return {};
    if (t.startsWith(QLatin1Char('/'))) return QUrl::fromLocalFile(QDir::cleanPath(t));
    QUrl u(t, QUrl::TolerantMode);
    if (u.scheme().isEmpty()) u = QUrl(QStringLiteral("http://") + t, QUrl::TolerantMode);
    return u;
}

TTipoEndereco TipoEndereco(const QUrl& endereco) {
    const QString s = endereco.scheme().toLower();
    if (s == QLatin1String("http") || s == QLatin1String("https")) return TTipoEndereco::Web;
    if (s == QLatin1String("file")) return TTipoEndereco::Ficheiro;
    if (s == QLatin1String("mailto")) return TTipoEndereco::Correio;
    return TTipoEndereco::Recusado;
}

// toDisplayString leaves out a password written in the address, so the message does not show it.
QString EnderecoRecusado(const QUrl& endereco) {
    return QString::fromUtf8("O endereço \"%1\" não pode ser aberto aqui: só são aceites endereços http, "
                             "https e ficheiros locais.")
        .arg(endereco.toDisplayString());
}

TPaginaInternet BuscarPagina(const QUrl& endereco, const TLimitesInternet& limites,
                             const TProgressoInternet& progresso) {
    TPaginaInternet p;
    p.endereco = endereco;
    QByteArray dados, tipo;
    bool cortado = false;
    switch (TipoEndereco(endereco)) {
    case TTipoEndereco::Ficheiro: {
        QString erro;
        if (!LerFicheiro(endereco.toLocalFile(), limites.pagina, dados, cortado, erro)) {
            p.estado = erro;
            return p;
        }
        if (progresso) progresso(dados.size(), dados.size());
        break;
    }
    case TTipoEndereco::Web: {
        net::HttpRequest pedido;
        pedido.url = endereco.toString();
        pedido.timeoutSeconds = limites.segundos;
        pedido.maxAnswerBytes = limites.pagina;
        pedido.maxRedirects = limites.redireccionamentos;
        // With keepPartial a stopped fetch can still hand over the bytes already received, which
        // are shown with the interruption noted; without any, the page stays not ok.
        pedido.keepPartial = true;
        pedido.progress = progresso;
        const net::HttpResponse r = net::HttpSend(pedido);
        if (r.stopped) {
            p.estado = QStringLiteral("Carregamento interrompido.");
            if (r.body.isEmpty()) return p;
        } else if (!r.ok) {
            p.estado = r.error;
            return p;
        }
        dados = r.body;
        tipo = r.contentType;
        cortado = r.truncated;
        if (!r.finalUrl.isEmpty()) p.endereco = QUrl(r.finalUrl);
        // The body sent with a status such as 404 is still shown, as it often explains the error;
        // the filled estado keeps its pictures from being fetched.
        if (r.status >= 400 && p.estado.isEmpty())
            p.estado = QString::fromUtf8("O servidor respondeu com o erro %1.").arg(r.status);
        break;
    }
    default:
        p.estado = EnderecoRecusado(endereco);
        return p;
    }
    p.ok = true;
    if (cortado)
        p.estado = QString::fromUtf8("A página foi cortada: tem mais de %1 MB.").arg(Megas(limites.pagina));
    // An address that is itself a picture becomes a page of one image. The key in imagens is the
    // plain address while the markup holds it escaped, because the HTML parser undoes the escaping
    // before the browser asks.
    if (tipo.toLower().startsWith("image/")) {
        const QString nome = p.endereco.toString();
        p.imagens.insert(nome, dados);
        p.texto = QStringLiteral("<img src=\"%1\">").arg(nome.toHtmlEscaped());
        return p;
    }
    p.html = PareceHtml(tipo, endereco.path(), dados);
    p.texto = Decodificar(dados, tipo, p.html);
    bool simplificada = false;
    if (p.html) {
        // The text browser's layout of nested markup grows with every level, so what it
        // gets is bounded in structure first: deeper levels flattened, too many elements
        // refused.
        const html::BoundedHtml b = html::BoundStructure(p.texto, limites.estrutura);
        if (!b.refused.isEmpty()) {
            p.texto = QStringLiteral("<p>%1</p>").arg(b.refused.toHtmlEscaped());
            p.estado = b.refused;
            return p;
        }
        p.texto = b.html;
        simplificada = b.flattened;
    }
    // Lowest in rank: flattening is mentioned only while estado is empty, so it does not hide an
    // interruption or the picture limit.
    const auto dizerSimplificada = [&p, simplificada] {
        if (simplificada && p.estado.isEmpty())
            p.estado = QString::fromUtf8(
                "A página tem níveis encadeados a mais: os mais profundos foram simplificados.");
    };
    // Pictures are fetched only for HTML without reservations; after a stop, a cut or an error
    // status no further requests are made.
    if (!p.html || !p.estado.isEmpty()) {
        dizerSimplificada();
        return p;
    }

    const QStringList imagens = Imagens(p.texto);
    for (int i = 0; i < imagens.size(); ++i) {
        if (i >= limites.imagens) {
            p.estado = QString::fromUtf8("A página tem mais de %1 imagens: as restantes não foram carregadas.")
                           .arg(limites.imagens);
            break;
        }
        const QUrl url = p.endereco.resolved(QUrl(imagens[i]));
        QByteArray bytes;
        if (TipoEndereco(url) == TTipoEndereco::Ficheiro) {
            bool grande = false;
            QString erro;
            if (!LerFicheiro(url.toLocalFile(), limites.imagem, bytes, grande, erro) || grande) continue;
        } else if (TipoEndereco(url) == TTipoEndereco::Web) {
            net::HttpRequest pedido;
            pedido.url = url.toString();
            pedido.timeoutSeconds = limites.segundos;
            pedido.maxAnswerBytes = limites.imagem;
            pedido.maxRedirects = limites.redireccionamentos;
            bool parar = false;
            // The page's own size goes in as both received and expected, so the bar stays full
            // while pictures load; the call serves to learn of a stop. parar keeps that answer for
            // the test after the request.
            if (progresso)
                pedido.progress = [&](qint64, qint64) {
                    parar = !progresso(dados.size(), dados.size());
                    return !parar;
                };
            const net::HttpResponse r = net::HttpSend(pedido);
            if (parar || r.stopped) {
                p.estado = QStringLiteral("Carregamento interrompido.");
                break;
            }
            if (!r.ok || r.status >= 400) continue;
            bytes = r.body;
        } else {
            continue;
        }
        // The browser may ask by the address as written or as resolved.
        p.imagens.insert(imagens[i], bytes);
        p.imagens.insert(url.toString(), bytes);
    }
    dizerSimplificada();
    return p;
}

} // namespace kv
