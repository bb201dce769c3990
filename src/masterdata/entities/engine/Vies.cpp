/*
 * Checks a tax number against the VIES web service of the European Commission and words the
 * outcome for the user. VerificarNIF carries the whole exchange: PedidoVies tidies the input,
 * PedidoViesSoap wraps it in a SOAP envelope, HttpSend posts it and LerRespostaVies reads the
 * answer. LerConfigVies supplies the address and timeout beforehand, and InstrucaoVies and
 * ConteudoVies turn the result into a heading and a text.
 */
#include "masterdata/entities/engine/Vies.h"

#include "platform/data/MyIniFile.h"
#include "platform/net/HttpClient.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace kv {

namespace {
const QString kSeccao = QStringLiteral("VIES");
const char* const kEnderecoPublico = "https://ec.europa.eu/taxation_customs/vies/services/checkVatService";
// Applied twice: to the download in VerificarNIF and again to the body in LerRespostaVies, which
// can also be called by itself.
constexpr qint64 kMaxResposta = 256 * 1024;
constexpr int kMaxProfundidade = 32;
} // namespace

ViesPedido PedidoVies(const QString& pais, const QString& nif) {
    ViesPedido p;
    p.countryCode = pais.trimmed().isEmpty() ? QStringLiteral("PT") : pais.trimmed();
    // Keeps the digits 0 to 9 alone, so "PT 123 456 789" becomes "123456789"; the country travels
    // in its own field.
    for (const QChar c : nif)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) p.vatNumber += c;
    return p;
}

QByteArray PedidoViesSoap(const ViesPedido& pedido) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    const QString soap = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
    const QString tipos = QStringLiteral("urn:ec.europa.eu:taxud:vies:services:checkVat:types");
    // Declared before the first element, so both prefixes are written on the Envelope and serve
    // the elements inside it.
    w.writeNamespace(soap, QStringLiteral("soapenv"));
    w.writeNamespace(tipos, QStringLiteral("urn"));
    w.writeStartElement(soap, QStringLiteral("Envelope"));
    w.writeEmptyElement(soap, QStringLiteral("Header"));
    w.writeStartElement(soap, QStringLiteral("Body"));
    w.writeStartElement(tipos, QStringLiteral("checkVat"));
    w.writeTextElement(tipos, QStringLiteral("countryCode"), pedido.countryCode);
    w.writeTextElement(tipos, QStringLiteral("vatNumber"), pedido.vatNumber);
    // Also closes checkVat, Body and Envelope, which are still open here.
    w.writeEndDocument();
    return out;
}

QString CodigoFalhaVies(const QString& mensagem) {
    const qsizetype a = mensagem.indexOf(QLatin1Char('{'));
    const qsizetype b = mensagem.indexOf(QLatin1Char('}'));
    // Without a pair of braces in the right order the whole message is the code.
    if (a < 0 || b <= a) return mensagem.trimmed();
    QString dentro = mensagem.mid(a + 1, b - a - 1);
    // Drops two characters at each end, the space and the quote: "{ 'INVALID_INPUT' }" holds 17
    // characters between the braces and gives the 13 of INVALID_INPUT. Under four characters there
    // is nothing to cut.
    return dentro.size() >= 4 ? dentro.mid(2, dentro.size() - 4) : dentro.trimmed();
}

ViesResposta LerRespostaVies(const QByteArray& body) {
    ViesResposta r;
    if (body.size() > kMaxResposta) {
        r.erro = QStringLiteral("A resposta do serviço é demasiado grande.");
        return r;
    }
    QXmlStreamReader x(body);
    int profundidade = 0;
    bool temValido = false, valido = false, falha = false;
    QString textoFalha;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (++profundidade > kMaxProfundidade) {
                r.erro = QStringLiteral("A resposta do serviço não é válida.");
                return r;
            }
            // The name comes without its prefix, so the answer may use whatever namespace prefix
            // it likes.
            const auto nome = x.name();
            if (nome == QLatin1String("Fault")) {
                falha = true;
            } else if (nome == QLatin1String("faultstring")) {
                textoFalha = x.readElementText(QXmlStreamReader::SkipChildElements);
                // readElementText has already consumed the closing tag, so the end branch never
                // sees it and the depth is lowered here, as for the other elements read this way.
                --profundidade;
            } else if (nome == QLatin1String("valid")) {
                temValido = true;
                valido =
                    x.readElementText(QXmlStreamReader::SkipChildElements).trimmed() == QLatin1String("true");
                --profundidade;
            } else if (nome == QLatin1String("name")) {
                r.nome = x.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                --profundidade;
            } else if (nome == QLatin1String("address")) {
                r.morada = x.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                --profundidade;
            }
        } else if (x.isEndElement()) {
            --profundidade;
        }
    }
    // A parsing error decides the outcome only when neither a fault nor a verdict was read before
    // it.
    if (x.hasError() && !falha && !temValido) {
        r.erro = QStringLiteral("A resposta do serviço não é válida.");
        return r;
    }
    // A fault outranks any verdict, and no name or address is kept with it.
    if (falha) {
        r.erro = CodigoFalhaVies(textoFalha);
        if (r.erro.isEmpty()) r.erro = QStringLiteral("O serviço recusou o pedido.");
        r.nome.clear();
        r.morada.clear();
        return r;
    }
    if (!temValido) {
        r.erro = QStringLiteral("A resposta do serviço não é válida.");
        return r;
    }
    r.estado = valido ? ViesResposta::Valido : ViesResposta::Invalido;
    if (!valido) {
        r.nome.clear();
        r.morada.clear();
    }
    return r;
}

ViesConfig LerConfigVies(TMyIniFile* settings) {
    ViesConfig c;
    // Without settings the timeout stays at the default of ViesConfig.
    if (!settings) {
        c.endereco = QString::fromLatin1(kEnderecoPublico);
        return c;
    }
    c.endereco = settings->ReadString(kSeccao, QStringLiteral("Endereco")).trimmed();
    if (c.endereco.isEmpty()) {
        c.endereco = QString::fromLatin1(kEnderecoPublico);
        // The address in use is written to the settings, where it can then be changed.
        settings->WriteString(kSeccao, QStringLiteral("Endereco"), c.endereco);
        settings->UpdateFile();
    }
    c.segundos = settings->ReadInteger(kSeccao, QStringLiteral("Segundos"), 15);
    // Accepts 1 to 120 seconds; 0, -5 or 300 falls back to 15, without correcting the file.
    if (c.segundos <= 0 || c.segundos > 120) c.segundos = 15;
    return c;
}

ViesResposta VerificarNIF(const ViesConfig& config, const QString& pais, const QString& nif) {
    net::HttpRequest pedido;
    pedido.url = config.endereco;
    pedido.body = PedidoViesSoap(PedidoVies(pais, nif));
    pedido.headers = {{"Content-Type", "text/xml; charset=utf-8"}, {"SOAPAction", "\"\""}};
    pedido.timeoutSeconds = config.segundos;
    pedido.maxAnswerBytes = kMaxResposta;
    const net::HttpResponse resposta = net::HttpSend(pedido);
    if (!resposta.ok) {
        ViesResposta r;
        // A reason means the service was not reached, and it is put into a sentence; otherwise the
        // client's own error is shown as it is.
        r.semContacto = !resposta.reason.isEmpty();
        r.erro = r.semContacto ? QString::fromUtf8("Não foi possível contactar o serviço de validação: %1.")
                                     .arg(resposta.reason)
                               : resposta.error;
        return r;
    }
    // A SOAP fault comes with status 500 and is read like any answer.
    ViesResposta r = LerRespostaVies(resposta.body);
    // Recognised by its text, which must stay identical to the one in LerRespostaVies. A 404 page
    // without a verdict then reads "estado 404" instead of being called an invalid answer.
    if (r.estado == ViesResposta::Erro && r.erro == QStringLiteral("A resposta do serviço não é válida.") &&
        resposta.status != 200)
        r.erro = QStringLiteral("O serviço respondeu com o estado %1.").arg(resposta.status);
    return r;
}

QString InstrucaoVies(const ViesResposta& r) {
    switch (r.estado) {
    case ViesResposta::Valido:
        return QStringLiteral("NIF Validado com Sucesso");
    case ViesResposta::Invalido:
        return QStringLiteral("NIF Não Validado");
    case ViesResposta::Erro:
        break;
    }
    return QStringLiteral("NIF não verificado");
}

QString ConteudoVies(const ViesResposta& r) {
    switch (r.estado) {
    case ViesResposta::Valido:
        return r.nome + QLatin1Char('\n') + r.morada;
    case ViesResposta::Invalido:
        return {};
    case ViesResposta::Erro:
        break;
    }
    // A failed contact is already a full sentence; other errors get the prefix, as in "Erro:
    // INVALID_INPUT".
    return r.semContacto ? r.erro : QStringLiteral("Erro: ") + r.erro;
}

} // namespace kv
