// The SMS gateway client against a loopback stand-in: what each request carries, and what
// each answer (or none) gives.
#include "FakeHttpService.h"
#include "output/sms/engine/Marketing.h"
#include "output/sms/engine/SmsGateway.h"
#include "platform/data/Cp1252.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Sends messages through TbvSMSHttp to a loopback HTTP service and checks both directions: the
// exact form body that goes out, and the outcome, message id and text that a reply, or the lack of
// one, leaves behind. Config aims the client at the fake service's port and Mensagem supplies
// fixed fields, so expected bodies can be written out literally. An accepted send is followed by a
// second request for the delivery report; a refused one ends after the first. The text helpers
// behind the character counter and the proposed SMTP ports are checked here too.
TSmsGatewayConfig Config(const kvtest::FakeHttpService& s, int seconds = 30) {
    TSmsGatewayConfig c;
    c.host = QStringLiteral("127.0.0.1");
    c.port = s.port();
    c.clientId = QStringLiteral("C7");
    c.timeoutSeconds = seconds;
    return c;
}

// The password holds & and = on purpose: unescaped, they would split the form body into extra
// fields.
TbvSMSMessage Mensagem(const QString& texto = QStringLiteral("Ola")) {
    return TbvSMSMessage("Obras", "912345678", ToCp1252(texto), QStringLiteral("C7"), QStringLiteral("rui"),
                         QStringLiteral("s&gr=do"));
}

} // namespace

TEST(SmsGateway, EachAnswerGivesItsResult) {
    // One scripted exchange: envio answers the sendsms request, relatorio the dlvreport one. With
    // pedidos at 1 no report is asked for and relatorio goes unused. The statuses come last,
    // defaulting to 200, so only rows about a status name them.
    struct Caso {
        const char* nome;
        QByteArray envio, relatorio;
        int atrasoRelatorio;
        bool aceite;
        const char* msgId;
        int pedidos;
        const char* resultado;
        int estadoEnvio = 200, estadoRelatorio = 200;
    };
    // Lines around the Result line are dropped from the text. Without "msgid=" the id is what
    // follows "Result=" up to the semicolon, so "Result=1|X;resto" gives "1|X". A report that
    // fails or never comes only adds its text: the message stays accepted.
    const Caso casos[] = {
        {"aceite", "xx\r\nResult=1|msgid=ABC123;ok\r\nfim", "Result=ENTREGUE|\r\n", 0, true, "ABC123", 2,
         "Result=1|msgid=ABC123;ok\r\nResult=ENTREGUE|"},
        {"recusada", "Result=0|Saldo insuficiente\r\n", "", 0, false, "", 1, "Result=0|Saldo insuficiente"},
        {"sem msgid", "Result=1|X;resto", "Result=OK", 0, true, "1|X", 2, "Result=1|X;resto\r\nResult=OK"},
        {"sem Result", "<html>erro 500</html>", "", 0, false, "", 1,
         "A resposta do servidor de SMS não foi compreendida: <html>erro 500</html>"},
        {"relatório sem resposta", "Result=1|msgid=Z9;", "Result=X", kvtest::kNoAnswer, true, "Z9", 2,
         "Result=1|msgid=Z9;\r\nO serviço não respondeu a tempo."},
        // An answer that is no success says nothing of the message, whatever its body reads.
        {"erro 500", "Result=1|msgid=X1;", "", 0, false, "", 1,
         "O servidor de SMS respondeu com o erro 500. (Result=1|msgid=X1;)", 500},
        {"erro 404 sem Result", "<html>não existe</html>", "", 0, false, "", 1,
         "O servidor de SMS respondeu com o erro 404.", 404},
        {"aceite com 201", "Result=1|msgid=Q;", "Result=OK", 0, true, "Q", 2,
         "Result=1|msgid=Q;\r\nResult=OK", 201},
        {"relatório com erro 503", "Result=1|msgid=Z9;", "Result=1|", 0, true, "Z9", 2,
         "Result=1|msgid=Z9;\r\nO servidor de SMS respondeu com o erro 503. (Result=1|)", 200, 503},
    };
    for (const Caso& c : casos) {
        kvtest::FakeHttpService s([&](const kvtest::HttpAsked& a) {
            kvtest::HttpAnswer r;
            r.contentType = "text/plain";
            const bool relatorio = a.body.startsWith("command=dlvreport");
            r.body = relatorio ? c.relatorio : c.envio;
            r.delayMs = relatorio ? c.atrasoRelatorio : 0;
            r.status = relatorio ? c.estadoRelatorio : c.estadoEnvio;
            return r;
        });
        TbvSMSMessage m = Mensagem();
        QString resultado;
        // A short time-out only where no answer comes.
        TbvSMSHttp http(Config(s, c.atrasoRelatorio == kvtest::kNoAnswer ? 1 : 30));
        EXPECT_EQ(http.SendMessage(m, resultado), c.aceite) << c.nome;
        EXPECT_EQ(m.IsOk, c.aceite) << c.nome;
        EXPECT_EQ(m.MsgID, QByteArray(c.msgId)) << c.nome;
        EXPECT_EQ(resultado, QString::fromUtf8(c.resultado)) << c.nome;
        s.stop();
        const QList<kvtest::HttpAsked> pedidos = s.requests();
        // Stops this test here on a wrong count, since the indexing below would run past a shorter
        // list.
        ASSERT_EQ(pedidos.size(), c.pedidos) << c.nome;
        EXPECT_EQ(pedidos[0].method, "POST");
        EXPECT_EQ(pedidos[0].path, "/");
        EXPECT_EQ(pedidos[0].body, QByteArray("command=sendsms&clientid=C7&username=rui&password=s%26gr%3Ddo&msg=Ola"
                                              "&sender=Obras&receiver=912345678"))
            << c.nome;
        // The id is escaped as well: "1|X" must arrive as 1%7CX, while ABC123 goes unchanged.
        if (c.pedidos == 2) {
            EXPECT_EQ(pedidos[1].body,
                      "command=dlvreport&clientid=C7&username=rui&password=s%26gr%3Ddo&msgid=" +
                          QByteArray(c.msgId).toPercentEncoding())
                << c.nome;
        }
    }
}

TEST(SmsGateway, NoAnswerIsAFailureWithTheTransportsText) {
    kvtest::FakeHttpService fechado(200, "Result=1|msgid=A;");
    // The port is taken while the service is up, so stopping it leaves an address that refuses the
    // connection instead of timing out.
    const TSmsGatewayConfig c = Config(fechado);
    fechado.stop();
    TbvSMSMessage m = Mensagem();
    QString resultado;
    EXPECT_FALSE(TbvSMSHttp(c).SendMessage(m, resultado));
    EXPECT_EQ(resultado, QString::fromUtf8("Não foi possível contactar o serviço: o serviço não aceitou a ligação."));

    kvtest::FakeHttpService lento(200, "Result=1|msgid=A;", kvtest::kNoAnswer);
    EXPECT_FALSE(TbvSMSHttp(Config(lento, 1)).SendMessage(m, resultado));
    EXPECT_EQ(resultado, QStringLiteral("O serviço não respondeu a tempo."));
    lento.stop();
    // The request did arrive, and just once: a time-out brings neither a retry nor a report
    // request.
    EXPECT_EQ(lento.requests().size(), 1);

    TSmsGatewayConfig semServidor;
    EXPECT_FALSE(TbvSMSHttp(semServidor).SendMessage(m, resultado));
    EXPECT_TRUE(resultado.contains(QStringLiteral("[SMS]")));
}

TEST(SmsGateway, TextsTravelInWindows1252AndTheBoxCountsLineEnds) {
    kvtest::FakeHttpService s(200, "Result=0|", 0, "text/plain");
    const QString longa(160, QLatin1Char('a'));
    // In Windows-1252 ç is the byte E7 and € is 80; a character outside it goes out as "?", %3F.
    // The closing & in each expected value makes sure nothing follows the text.
    for (const auto& [texto, esperado] :
         {std::pair{QString::fromUtf8("ç€"), QByteArray("msg=%E7%80&")},
          std::pair{QString::fromUtf8("日"), QByteArray("msg=%3F&")},
          std::pair{longa, "msg=" + QByteArray(160, 'a') + "&"}}) {
        TbvSMSMessage m = Mensagem(texto);
        QString resultado;
        TbvSMSHttp(Config(s)).SendMessage(m, resultado);
        EXPECT_TRUE(s.received().contains(esperado)) << s.received().toStdString();
    }
    // Line ends count between lines only: a whole line of 160 characters fits.
    EXPECT_EQ(FaltamCaracteres(QStringLiteral("abc")), 157);
    // A line end is sent as CR LF and costs two: "a\nb" counts 4, and 160 - 4 leaves 156.
    EXPECT_EQ(FaltamCaracteres(QStringLiteral("a\nb")), 156);
    EXPECT_EQ(FaltamCaracteres(QString()), 160);
    EXPECT_EQ(FaltamCaracteres(QString(160, u'x')), 0);
    // 160 characters and a trailing line end make 162, so the count goes below zero instead of
    // stopping there.
    EXPECT_EQ(FaltamCaracteres(QString(160, u'x') + u'\n'), -2);
    EXPECT_EQ(TextoSms(QStringLiteral("a\nb")), QStringLiteral("a\r\nb"));
    EXPECT_EQ(TextoSms(QString(160, u'x')), QString(160, u'x'));
    EXPECT_EQ(PortaSmtpProposta(0), 25);
    EXPECT_EQ(PortaSmtpProposta(1), 465);
    EXPECT_EQ(PortaSmtpProposta(2), 587);
}
