/*
 * Describes the quick lists and pickers of budgets and measurement reports, for customers and for
 * suppliers, and registers them. Each family constant joins a query, a fixed filter, a function
 * that arranges the columns and the name of the editor's command; the constructors made by the
 * macro hand one to TFastListDocsForm along with whether the form is a picker. A list and a picker
 * can share a family, while the awarded-budget pickers have families of their own.
 * RegisterListasOrcamentos must run before the lists can be found by name or the pickers by
 * document kind.
 */
#include "budgets/windows/ListasOrcamentos.h"

#include "budgets/BudgetsSql.h"
#include "core/forms/windows/EnsureForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "invoicing/engine/RePrintDocs.h"
#include "stock/windows/ListasStock.h"

namespace listas_orcamentos_int {

using kv::ui::TGridView;
using kv::ui::TGridViewColumn;

// The queries are wrapped in functions because the families below are built during static
// initialisation: they store only the function's address, and the SQL text is fetched when a list
// asks for it.
QString SelectOrcsCli() {
    return BudgetsSql("ListasOrcamentos.OrcamentosClientes");
}
QString SelectOrcsFor() {
    return BudgetsSql("ListasOrcamentos.OrcamentosFornecedores");
}
QString SelectAutosCli() {
    return BudgetsSql("ListasOrcamentos.MedicoesClientes");
}
QString SelectAutosFor() {
    return BudgetsSql("ListasOrcamentos.MedicoesFornecedores");
}
QString EstadoOrcamento() {
    return BudgetsSql("ListasOrcamentos.EstadoOrcamento");
}
QString EstadoMedicao() {
    return BudgetsSql("ListasOrcamentos.EstadoMedicao");
}

// Field names are plain ASCII, while captions and bands carry accents and so are read as UTF-8.
// Left to its defaults, a column is visible and has no check box.
TGridViewColumn coluna(const char* campo, const char* legenda, const char* banda, bool visivel = true,
                       bool caixa = false) {
    TGridViewColumn c;
    c.field = QString::fromLatin1(campo);
    c.caption = QString::fromUtf8(legenda);
    c.band = QString::fromUtf8(banda);
    c.visible = visivel;
    c.checkBox = caixa;
    return c;
}

// The column goes right after `depois` (at the end when that one is not listed).
void inserirDepois(TGridView& v, const char* depois, const TGridViewColumn& c) {
    // Only the first column with that field name counts, and the return straight after the insert
    // means the loop never goes on over a changed list.
    for (int i = 0; i < v.columns.size(); ++i)
        if (v.columns[i].field == QLatin1String(depois)) {
            v.columns.insert(i + 1, c);
            return;
        }
    v.columns.append(c);
}

void ColunasOrcamentos(TGridView& v) {
    // The version is part of what a row is.
    TGridViewColumn* versao = v.column(QStringLiteral("VERSAO"));
    // Set before the inserts below, since adding columns may move the one that versao points at.
    versao->visible = true;
    versao->customizable = true;
    inserirDepois(v, "ESTADO", coluna("ADJUDICADO", "ADJUDICADO?", "DOCUMENTO", true, true));
    inserirDepois(v, "OBS1", coluna("TITULO", "TÍTULO", "DIVERSOS", false));
    // This has to follow the line above: TITULO must already be listed, or DESCRICAO would land at
    // the end of the grid.
    inserirDepois(v, "TITULO", coluna("DESCRICAO", "DESCRIÇÃO", "DIVERSOS", false));
    // What the measurement reports took of the budget, as the order lists show deliveries.
    ColunasSituacaoEncomendas(v);
    const char* depois = "PER_PENDENTE";
    for (const auto& [campo, legenda] :
         {std::pair{"VALOR_TOTAL", "VALOR TOTAL"}, std::pair{"VALOR_SATISFEITO", "VALOR SATISFEITO"},
          std::pair{"VALOR_PENDENTE", "VALOR PENDENTE"}}) {
        // Each value column goes after the one just added, giving PER_PENDENTE, VALOR_TOTAL,
        // VALOR_SATISFEITO, VALOR_PENDENTE. Inserting all three after PER_PENDENTE would show them
        // in reverse.
        inserirDepois(v, depois, coluna(campo, legenda, "ESTADO"));
        depois = campo;
    }
}

void ColunasAutos(TGridView& v) {
    // A report measures quantities: no discounts, no values but its total.
    for (const char* f : {"T_ILIQUIDO", "T_DESCONTO", "T_DESCONTO_FINAL", "T_LIQUIDO", "T_IVA"})
        if (TGridViewColumn* c = v.column(QString::fromLatin1(f))) {
            // Hidden and also withdrawn from customisation, so that the user is not offered a
            // column that means nothing for a report.
            c->visible = false;
            c->customizable = false;
        }
    inserirDepois(v, "NUMERO", coluna("NUMERO_AUTO", "NUMERO do AUTO", "DOCUMENTO"));
    // A report a document not void invoices: the invoicing editor's link shows it.
    inserirDepois(v, "TOTAL", coluna("FACTURADO", "FACTURADO?", "DOCUMENTO", true, true));
    inserirDepois(v, "NOME_OBRA", coluna("NUM_OBRA", "NUM. OBRA", "DIVERSOS"));
    for (const TGridViewColumn& c :
         {coluna("REF_ORC_NUMERO", "ORC. NUMERO", "ORÇAMENTO"),
          coluna("REF_ORC_TIPO_DOC", "ORC. TIPO DOC.", "ORÇAMENTO"),
          coluna("REF_ORC_ANO", "ORC. ANO", "ORÇAMENTO"), coluna("REF_ORC_SERIE", "ORC. SÉRIE", "ORÇAMENTO"),
          coluna("REF_ORC_VERSAO", "ORC. VERSÃO", "ORÇAMENTO"),
          coluna("REF_ORC_DATA", "ORC. DATA", "ORÇAMENTO"),
          coluna("NOME_ORCAMENTO", "NOME DO ORÇAMENTO", "ORÇAMENTO")})
        v.add(c);
}

// Closed documents; for the second budget pickers also awarded.
const char* const kFechados = "(V.ESTADO=1)";
// Both filters use the alias V, so a query used with these families has to give that name to the
// source of ESTADO and ADJUDICADO.
const char* const kAdjudicados = "(V.ESTADO=1) and (V.ADJUDICADO=1)";

using F = TFastListDocsForm::Familia;
// Builds a budget family. The 1 is the document kind and matches the one the budget pickers are
// registered under at the end; reports use 8 in both places. The two titles serve the list and the
// picker, so one family can feed both forms.
F orcamentos(bool clientes, const char* titulo, const char* tituloPicker, const char* filtro,
             QString (*select)(), const char* editor, const char* fixas) {
    F f{clientes, 1, titulo, tituloPicker, filtro, nullptr, select, ColunasOrcamentos, editor, true};
    // Names the columns that the filter already pins to one value, separated by semicolons:
    // "ESTADO" goes with kFechados and "ESTADO;ADJUDICADO" with kAdjudicados. Change the filter
    // and this text together.
    f.colunasFixas = fixas;
    f.estado = EstadoOrcamento;
    return f;
}
// Reports have a single filter, closed documents, so it is set here instead of being passed in,
// and no fixed columns are named.
F autos(bool clientes, const char* titulo, const char* tituloPicker, QString (*select)(),
        const char* editor) {
    F f{clientes, 8, titulo, tituloPicker, kFechados, nullptr, select, ColunasAutos, editor};
    f.estado = EstadoMedicao;
    return f;
}

const F kOrcsCli =
    orcamentos(true, "LISTAGEM RÁPIDA DE ORÇAMENTOS A CLIENTES", "Selecção de Orçamentos de Clientes",
               kFechados, SelectOrcsCli, "CreateOrcamentosCliForm", "ESTADO");
const F kOrcsFor = orcamentos(false, "LISTAGEM RÁPIDA DE ORÇAMENTOS DE FORNECEDORES",
                              "Selecção de Orçamentos de Fornecedores", kFechados, SelectOrcsFor,
                              "CreateOrcamentosForForm", "ESTADO");
// Same query, titles and editor as kOrcsCli; only the filter and the fixed columns differ. A
// version with ESTADO 1 and ADJUDICADO 0 appears under kOrcsCli but not here.
const F kOrcs2Cli =
    orcamentos(true, "LISTAGEM RÁPIDA DE ORÇAMENTOS A CLIENTES", "Selecção de Orçamentos de Clientes",
               kAdjudicados, SelectOrcsCli, "CreateOrcamentosCliForm", "ESTADO;ADJUDICADO");
const F kOrcs2For = orcamentos(false, "LISTAGEM RÁPIDA DE ORÇAMENTOS DE FORNECEDORES",
                               "Selecção de Orçamentos de Fornecedores", kAdjudicados, SelectOrcsFor,
                               "CreateOrcamentosForForm", "ESTADO;ADJUDICADO");
// Shared by the list and the picker of customer reports, as kAutosFor is on the supplier side.
const F kAutosCli =
    autos(true, "LISTAGEM RÁPIDA DE AUTOS DE MEDIÇÃO DE CLIENTES", "Selecção de Autos de Medição de Clientes",
          SelectAutosCli, "CreateAutosMedicaoCliForm");
const F kAutosFor =
    autos(false, "LISTAGEM RÁPIDA DE AUTOS DE MEDIÇÃO DE FORNECEDORES",
          "Selecção de Autos de Medição de Fornecedores", SelectAutosFor, "CreateAutosMedicaoForForm");

} // namespace listas_orcamentos_int

// Each list and picker keeps its layout under its own class name.
#define KV_LISTA_ORCAMENTOS_CTOR(Nome, familia, picker)                                                      \
    Nome::Nome(TMyDM& dm, QWidget* parent)                                                                   \
        : TFastListDocsForm(dm, parent, listas_orcamentos_int::familia, picker, #Nome) {}

// Expands to the constructor of TFastListOrcsCliForm, passing kOrcsCli, false for a list, and the
// text "TFastListOrcsCliForm". As the layout is kept under that text, renaming a class parts it
// from the layouts users have saved.
KV_LISTA_ORCAMENTOS_CTOR(TFastListOrcsCliForm, kOrcsCli, false)
KV_LISTA_ORCAMENTOS_CTOR(TFastListOrcsForForm, kOrcsFor, false)
KV_LISTA_ORCAMENTOS_CTOR(TFastListAutosCliForm, kAutosCli, false)
KV_LISTA_ORCAMENTOS_CTOR(TFastListAutosForForm, kAutosFor, false)
KV_LISTA_ORCAMENTOS_CTOR(TSelectOrcsCliForm, kOrcsCli, true)
KV_LISTA_ORCAMENTOS_CTOR(TSelectOrcsForForm, kOrcsFor, true)
KV_LISTA_ORCAMENTOS_CTOR(TSelectOrcs2CliForm, kOrcs2Cli, true)
KV_LISTA_ORCAMENTOS_CTOR(TSelectOrcs2ForForm, kOrcs2For, true)
KV_LISTA_ORCAMENTOS_CTOR(TSelectAutosCliForm, kAutosCli, true)
KV_LISTA_ORCAMENTOS_CTOR(TSelectAutosForForm, kAutosFor, true)
#undef KV_LISTA_ORCAMENTOS_CTOR

TFastListDocsBaseForm* GetSelectOrcsCliForm() {
    // These getters are handed to the registry as plain functions, so a picker is asked for only
    // when one is needed, not at registration.
    return EnsureCompanyForm<TSelectOrcsCliForm>();
}
TFastListDocsBaseForm* GetSelectOrcsForForm() {
    return EnsureCompanyForm<TSelectOrcsForForm>();
}
TFastListDocsBaseForm* GetSelectOrcs2CliForm() {
    return EnsureCompanyForm<TSelectOrcs2CliForm>();
}
TFastListDocsBaseForm* GetSelectOrcs2ForForm() {
    return EnsureCompanyForm<TSelectOrcs2ForForm>();
}
TFastListDocsBaseForm* GetSelectAutosCliForm() {
    return EnsureCompanyForm<TSelectAutosCliForm>();
}
TFastListDocsBaseForm* GetSelectAutosForForm() {
    return EnsureCompanyForm<TSelectAutosForForm>();
}

void RegisterListasOrcamentos() {
    const auto vida = TWindowLifetime::PerCompany;
    // Only the four lists are registered as windows, under their class names; the pickers are
    // reached through the getters registered below.
    RegisterWindow<TFastListOrcsCliForm>(QStringLiteral("TFastListOrcsCliForm"), vida, true);
    RegisterWindow<TFastListOrcsForForm>(QStringLiteral("TFastListOrcsForForm"), vida, true);
    RegisterWindow<TFastListAutosCliForm>(QStringLiteral("TFastListAutosCliForm"), vida, true);
    RegisterWindow<TFastListAutosForForm>(QStringLiteral("TFastListAutosForForm"), vida, true);
    // The second argument is true for suppliers, the reverse of the `clientes` flag in the
    // families above.
    RegisterSelectDocsForm(1, false, GetSelectOrcsCliForm);
    RegisterSelectDocsForm(1, true, GetSelectOrcsForForm);
    // The final true sets the awarded-budget pickers apart from the two above, which have the same
    // kind and side.
    RegisterSelectDocsForm(1, false, GetSelectOrcs2CliForm, true);
    RegisterSelectDocsForm(1, true, GetSelectOrcs2ForForm, true);
    RegisterSelectDocsForm(8, false, GetSelectAutosCliForm);
    RegisterSelectDocsForm(8, true, GetSelectAutosForForm);
    // The batch reprint's list of closed budget versions.
    kv::RegistarListaReimpressao(1, [](int destino) {
        // Destination 0 gives the customers' query; any other value gives the suppliers'.
        return BudgetsSql(destino == 0 ? "Reimpressao.OrcamentosCli" : "Reimpressao.OrcamentosFor");
    });
}
