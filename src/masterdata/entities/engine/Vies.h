#pragma once

// The check of a VAT number against the European VAT-number service (a SOAP 1.1
// "checkVat" call): what is sent, how the answer is read, and the call itself. Nothing
// of the answer is stored; the check only informs.

#include <QByteArray>
#include <QString>

namespace kv {
class TMyIniFile;

struct ViesPedido {
    QString countryCode;
    QString vatNumber;
};

struct ViesResposta {
    enum Estado { Valido, Invalido, Erro };
    Estado estado = Erro;
    QString nome;
    QString morada;
    QString erro; // the fault's code or the failure, for "Erro: "
    bool semContacto = false; // the service could not be reached: `erro` is the whole sentence
};

struct ViesConfig {
    QString endereco;
    int segundos = 15;
};

// The country is the entity's, trimmed, "PT" when empty; the number keeps only its digits.
ViesPedido PedidoVies(const QString& pais, const QString& nif);
QByteArray PedidoViesSoap(const ViesPedido& pedido);
// The answer's body: validity with name and address, or the fault. A body that is not
// the service's answer (or too large, or nested too deep) is an error.
ViesResposta LerRespostaVies(const QByteArray& body);
// The fault's message as the dialog shows it: what lies between its first braces, less
// the blank and quote next to each brace; the whole message when it has none.
QString CodigoFalhaVies(const QString& mensagem);
// [VIES] Endereco and Segundos of the settings; the service's public address is written
// there on first use, so that it can be changed without a new program.
ViesConfig LerConfigVies(TMyIniFile* settings);
ViesResposta VerificarNIF(const ViesConfig& config, const QString& pais, const QString& nif);
// What the "Informação" dialog says: its instruction, then the content (name and
// address; "Erro: " and the fault or failure under an instruction of its own).
QString InstrucaoVies(const ViesResposta& r);
QString ConteudoVies(const ViesResposta& r);

} // namespace kv
