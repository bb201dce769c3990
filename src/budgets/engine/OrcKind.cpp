#include "budgets/engine/OrcKind.h"

#include "budgets/engine/OrcTabelas.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/ReabrirDocs.h"

namespace {

int AcessoOrcamentos(TTipoDocumento, TTipoEntidade lado) {
    return lado == teFornecedor ? kAcessoOrcamentosFor : kAcessoOrcamentosCli;
}

} // namespace

void RegistarOrcamentos() {
    TDocKind d;
    d.Categorias = {tdOrcamentos};
    d.Master = QStringLiteral("ORCAMENTOS");
    d.Gerador = QStringLiteral("GEN_ORCAMENTOS_ID");
    d.Chave = {QStringLiteral("TIPO_DOC"), QStringLiteral("SERIE"), QStringLiteral("ANO"), QStringLiteral("NUMERO"),
               QStringLiteral("VERSAO")};
    d.Linhas = QStringLiteral("ORCAMENTOS_LINHAS");
    d.Ivas = QStringLiteral("ORCAMENTOS_IVAS");
    d.Custos = QStringLiteral("ORCAMENTOS_CUSTOS");
    // A large budget's save writes tens of thousands of rows.
    d.IdDosDetalhesPeloGatilho = true;
    // Notes and attachments belong to the budget number, whatever the version.
    d.Notas = QStringLiteral("ORCAMENTOS_NOTAS");
    d.Anexos = QStringLiteral("ORCAMENTOS_ANEXOS");
    d.NotasPorId = false;
    d.ProcLocalizar = QStringLiteral("LOCATE_DOC_ORCAMENTO");
    d.TipoRelatorio = 13;
    d.ListaRapidaCli = QStringLiteral("V_FASTLISTORCS_CLI");
    d.ListaRapidaFor = QStringLiteral("V_FASTLISTORCS_FOR");
    d.DefinirLinhas = DefineMemOrcLinhas;
    d.DefinirIvas = DefineMemDocIvas;
    d.DefinirCustos = DefineMemOrcCustos;
    d.AcessoEditor = AcessoOrcamentos;
    TDocKind::Registar(d);
    // Reopening or voiding a version withdraws its award first (the procedure's own).
    TCategoriaReabertura reabrir;
    reabrir.procedimento = [](int) { return QStringLiteral("ANULAR_ORCAMENTO"); };
    reabrir.comVersao = true;
    RegistarReabertura(tdOrcamentos, reabrir);
}
