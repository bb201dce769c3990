/*
 * Describes the supplier side as a profile of table, statements, keys and texts and hands it to
 * the shared entity record, adding no behaviour here.
 */
#include "masterdata/entities/engine/FichaFornecedores.h"

namespace kv {

namespace {
// Fields not set keep their defaults; an empty biRepetido means no identity card check.
TPerfilEntidade PerfilFornecedores() {
    TPerfilEntidade p;
    p.menu = TFichaFornecedores::kMenu;
    p.tabela = QStringLiteral("FORNECEDORES");
    p.instrucoes = QStringLiteral("FichaFornecedores");
    p.consultaCC = QStringLiteral("CCORRENTES_FOR");
    p.chaveContactos = QStringLiteral("PARENT_PK");
    p.chaveDescontos = QStringLiteral("FORNECEDOR_PK");
    p.nifRepetido = TFichaFornecedores::kNIFRepetido;
    p.pessoal = true;
    return p;
}
} // namespace

TFichaFornecedores::TFichaFornecedores(TMyDM& dm, QObject* parent)
    : TFichaEntidade(dm, PerfilFornecedores(), parent) {}

} // namespace kv
