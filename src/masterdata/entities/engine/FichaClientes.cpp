/*
 * Gives the shared entity record its customer profile: the CLIENTES table and link keys, the
 * messages for repeated numbers, and the switches for cards, article-only discounts and the
 * invoicing block, which the TFichaEntidade constructor reads while it builds the data sets.
 */
#include "masterdata/entities/engine/FichaClientes.h"

namespace kv {

namespace {
TPerfilEntidade PerfilClientes() {
    TPerfilEntidade p;
    p.menu = TFichaClientes::kMenu;
    p.tabela = QStringLiteral("CLIENTES");
    p.instrucoes = QStringLiteral("FichaClientes");
    p.consultaCC = QStringLiteral("CCORRENTES_CLI");
    p.chaveContactos = QStringLiteral("CLIENTE_PK");
    p.chaveDescontos = QStringLiteral("CLIENTE_PK");
    p.nifRepetido = TFichaClientes::kNIFRepetido;
    p.biRepetido = TFichaClientes::kBIRepetido;
    p.perguntaSemNIF = true;
    p.cartoes = true;
    p.descontoSoArtigo = true;
    p.bloqueio = true;
    return p;
}
} // namespace

TFichaClientes::TFichaClientes(TMyDM& dm, QObject* parent) : TFichaEntidade(dm, PerfilClientes(), parent) {}

} // namespace kv
