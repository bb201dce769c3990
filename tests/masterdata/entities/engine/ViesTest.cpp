// The VAT-number check against a local stand-in for the European service: what is sent,
// and what each kind of answer (or none) shows.
#include "FakeHttpService.h"
#include "masterdata/entities/engine/Vies.h"
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace kv;

namespace {

// The loopback stand-in, answering every request with the same status and body.
struct FakeService : kvtest::FakeHttpService {
    using kvtest::FakeHttpService::FakeHttpService;
    ViesConfig config(int seconds = 30) const { return {url(QStringLiteral("/vies")), seconds}; }
};

QByteArray Resposta(const char* valid, const char* name = "", const char* address = "") {
    return QByteArray(
               "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
               "<ns2:checkVatResponse xmlns:ns2=\"urn:ec.europa.eu:taxud:vies:services:checkVat:types\">"
               "<ns2:countryCode>PT</ns2:countryCode><ns2:vatNumber>123456789</ns2:vatNumber>"
               "<ns2:valid>") +
           valid + "</ns2:valid><ns2:name>" + name + "</ns2:name><ns2:address>" + address +
           "</ns2:address></ns2:checkVatResponse></soap:Body></soap:Envelope>";
}

const QByteArray kFalha =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
    "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>{ 'INVALID_INPUT' }"
    "</faultstring></soap:Fault></soap:Body></soap:Envelope>";

} // namespace

TEST(Vies, TheRequestCarriesTheCountryAndTheDigitsOfTheNumber) {
    struct Caso {
        const char* pais;
        const char* nif;
        const char* country;
        const char* vat;
    };
    for (const Caso& c : {Caso{"", " PT 123.456.789 ", "PT", "123456789"},
                          Caso{" ES ", "B-1234567", "ES", "1234567"}, Caso{"PT", "", "PT", ""}}) {
        const ViesPedido p = PedidoVies(QString::fromLatin1(c.pais), QString::fromLatin1(c.nif));
        EXPECT_EQ(p.countryCode, QLatin1String(c.country)) << c.nif;
        EXPECT_EQ(p.vatNumber, QLatin1String(c.vat)) << c.nif;
    }
    // The fault's code between its braces, less the blank and quote beside each.
    EXPECT_EQ(CodigoFalhaVies(QStringLiteral("{ 'MS_UNAVAILABLE' }")), QStringLiteral("MS_UNAVAILABLE"));
    EXPECT_EQ(CodigoFalhaVies(QStringLiteral("INVALID_INPUT")), QStringLiteral("INVALID_INPUT"));
}

TEST(Vies, EachAnswerShowsWhatItSaysAndAFailureNeverLooksLikeASuccess) {
    struct Caso {
        const char* nome;
        int status;
        QByteArray corpo;
        int atraso;
        ViesResposta::Estado estado;
        QString instrucao;
        QString conteudo; // the start of it
    };
    const Caso casos[] = {
        {"válido", 200, Resposta("true", "EMPRESA X, LDA", "RUA 1\nLISBOA"), 0, ViesResposta::Valido,
         QStringLiteral("NIF Validado com Sucesso"), QStringLiteral("EMPRESA X, LDA\nRUA 1\nLISBOA")},
        {"inválido", 200, Resposta("false", "---", "---"), 0, ViesResposta::Invalido,
         QStringLiteral("NIF Não Validado"), QString()},
        {"falha", 500, kFalha, 0, ViesResposta::Erro, QStringLiteral("NIF não verificado"),
         QStringLiteral("Erro: INVALID_INPUT")},
        {"sem resposta a tempo", 200, Resposta("true", "X", "Y"), kvtest::kNoAnswer, ViesResposta::Erro,
         QStringLiteral("NIF não verificado"), QStringLiteral("Erro: O serviço não respondeu a tempo.")},
        {"outra coisa", 502, "<html>Bad gateway</html>", 0, ViesResposta::Erro,
         QStringLiteral("NIF não verificado"), QStringLiteral("Erro: O serviço respondeu com o estado 502.")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ViesResposta r;
        {
            FakeService servico(c.status, c.corpo, c.atraso);
            // A short time-out only where no answer comes.
            r = VerificarNIF(servico.config(c.atraso == kvtest::kNoAnswer ? 1 : 30), QString(),
                             QStringLiteral(" PT 123.456.789 "));
        }
        EXPECT_EQ(r.estado, c.estado) << r.erro.toStdString();
        EXPECT_EQ(InstrucaoVies(r), c.instrucao);
        EXPECT_TRUE(ConteudoVies(r).startsWith(c.conteudo)) << ConteudoVies(r).toStdString();
        if (c.estado == ViesResposta::Erro) {
            EXPECT_TRUE(r.nome.isEmpty());
        }
    }
    // What went out: a SOAP checkVat with the country and the digits.
    FakeService servico(200, Resposta("true", "X", "Y"));
    VerificarNIF(servico.config(), QString(), QStringLiteral(" PT 123.456.789 "));
    const QByteArray enviado = servico.received();
    EXPECT_TRUE(enviado.contains("checkVat")) << enviado.toStdString();
    EXPECT_TRUE(enviado.contains(">PT</")) << enviado.toStdString();
    EXPECT_TRUE(enviado.contains(">123456789</")) << enviado.toStdString();
}

// A service that cannot be reached says why in Portuguese, as a sentence of its own
// (never libcurl's English text, never "Erro: " before it).
TEST(Vies, AServiceThatCannotBeReachedSaysWhyInPortuguese) {
    // A port nobody listens on: bound, then closed.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    const int porta = ntohs(a.sin_port);
    ::close(fd);
    const struct {
        QString endereco;
        QString conteudo;
    } casos[] = {
        // The reserved top-level name never resolves, as no name does without a network.
        {QStringLiteral("https://vies.servico.invalid/vies"),
         QString::fromUtf8("Não foi possível contactar o serviço de validação: sem ligação à Internet.")},
        {QStringLiteral("http://127.0.0.1:%1/vies").arg(porta),
         QString::fromUtf8(
             "Não foi possível contactar o serviço de validação: o serviço não aceitou a ligação.")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.endereco.toStdString());
        const ViesResposta r =
            VerificarNIF({c.endereco, 5}, QStringLiteral("PT"), QStringLiteral("505956985"));
        EXPECT_EQ(r.estado, ViesResposta::Erro);
        EXPECT_EQ(InstrucaoVies(r), QStringLiteral("NIF não verificado"));
        EXPECT_EQ(ConteudoVies(r), c.conteudo);
    }
    // Every code has a Portuguese reason, the unknown ones by number.
    EXPECT_EQ(net::ContactFailureReason(9999), QString::fromUtf8("erro de comunicação n.º 9999"));
}
