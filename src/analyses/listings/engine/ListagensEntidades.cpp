#include "analyses/listings/engine/ListagensEntidades.h"

#include "analyses/AnalysesSql.h"

QVector<TAnaliseMembro> ListagensEntidades() {
    TAnaliseMembro clientes;
    clientes.chave = QStringLiteral("EnsureHostedListagemClientesForm");
    clientes.categoria = 70101;
    clientes.titulo = QStringLiteral("Listagem de Clientes");
    clientes.query = QStringLiteral("LISTAGEM_CLIENTES");
    clientes.sql = &AnalysesStatements();
    clientes.tabela = QStringLiteral("CLIENTES");
    clientes.colunaChave = QStringLiteral("ID");
    clientes.accoes = AccaoEntidade;
    const QString identificacao = QString::fromUtf8("Identificação");
    const QString contactos = QStringLiteral("Contactos");
    clientes.colunas = {
        {QStringLiteral("ID"), {}, {}, TRodape::Nenhum, 0, false},
        {QStringLiteral("ENTIDADE_PK"), QString::fromUtf8("Código"), identificacao, TRodape::Contagem, 90},
        {QStringLiteral("NOME"), QStringLiteral("Nome"), identificacao, TRodape::Nenhum, 240},
        {QStringLiteral("NIF"), QStringLiteral("NIF"), identificacao, TRodape::Nenhum, 90},
        {QStringLiteral("LOCALIDADE"), QStringLiteral("Localidade"), contactos, TRodape::Nenhum, 130},
        {QStringLiteral("TELEFONE1"), QStringLiteral("Telefone"), contactos, TRodape::Nenhum, 100},
        {QStringLiteral("EMAIL"), QStringLiteral("E-mail"), contactos, TRodape::Nenhum, 170},
        {QStringLiteral("VENDEDOR_ID"), QStringLiteral("Vendedor"), contactos, TRodape::Nenhum, 70},
        {QStringLiteral("CC_PLAFOND"), QStringLiteral("Plafond"), contactos, TRodape::Soma, 100},
    };
    return {clientes};
}
