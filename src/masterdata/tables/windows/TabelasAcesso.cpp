/*
 * Opens the program's reference tables by name. One constant table, kOpeners, ties each opener
 * name to a database table, a caption and a kind of window; AbrirTabela checks the right, picks
 * the window by that kind and then reopens the caller's lookup. Rows of kind Especial go through a
 * runner that other code registers under a key, so this code needs no knowledge of those windows.
 * Commands are registered from the same rows, and a special row gets its command only while a
 * runner is known. The functions at the end only pass on their own names.
 */
#include "masterdata/tables/windows/TabelasAcesso.h"

#include "core/forms/windows/EnsureForm.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/Commands.h"
#include "masterdata/tables/windows/TabelasDlg.h"
#include "masterdata/tables/windows/Tabelas_EstadosFraccoes.h"
#include "masterdata/tables/windows/Tabelas_Formas_PagamentoDlg.h"
#include "masterdata/tables/windows/Tabelas_PessoalDlg.h"
#include "masterdata/tables/windows/Tabelas_SeriesDlg.h"
#include "masterdata/tables/windows/Tabelas_UniTrabalhoDlg.h"
#include "platform/data/DataSet.h"
#include "platform/data/Messages.h"

#include <QHash>
#include <QPointer>
#include <algorithm>

namespace {

using enum TTabelaJanela;

// clang-format off
constexpr TTabelaOpener kOpeners[] = {
    {"AbrirTabelaIdiomas", "tab_idiomas", "Tabela de Idiomas", Generica},
    {"AbrirTabelaMoedas", "MOEDAS", "Tabela de Moedas", Especial, "TMoedasForm"},
    {"AbrirTabelaFormasPagamento", "TAB_FORMAS_PAGAMENTO", "Tabela de Formas de Pagamento", FormasPagamento},
    {"AbrirTabelaFormasContacto", "TAB_FORMAS_CONTACTO", "Tabela de Formas de Contacto", Generica},
    {"AbrirTabelaCondicoesPagamento", "TAB_CONDICOES_PAGAMENTO", "Tabela de Condições de Pagamento", Especial, "TCondPagForm"},
    {"AbrirTabelaLocais", "TAB_LOCAIS", "Tabela de Locais de Carga, Descarga e Expedição", Generica},
    {"AbrirTabelaActividadesEntidades", "TAB_ACTIVIDADES_EN", "Tabela de Categorias de Entidades", Generica},
    {"AbrirTabelaCAE", "TAB_CAE", "Tabela de Actividades (CAE)", Generica},
    {"AbrirTabelaRegioes", "tab_regioes", "Tabela de Regiões", Generica},
    {"AbrirTabelaVendedores", "VENDEDORES", "Ficha de Vendedores", Especial, "TFichaVendedoresForm"},
    {"AbrirTabelaTiposEntidades", "tab_tipo_entidades", "Tabela de Tipos de Entidades", Generica},
    {"AbrirTabelaTiposTelefones", "tab_tipotelefones", "Tabela de Tipos de Telefones", Generica},
    {"AbrirTabelaDireitosAutor", "tab_direitos_autor", "Tabela de Direitos de Autor", Generica},
    {"AbrirTabelaEcoREEE", "tab_ecoreee", "Tabela de EcoREEE", Generica},
    {"AbrirTabelaEcoValor", "tab_ecovalor", "Tabela de EcoValor", Generica},
    {"AbrirTabelaFamilias", "TAB_FAMILIAS", "Tabela de Famílias de Artigos", Especial, "TRubricasForm:3"},
    {"AbrirTabelaFormulas", "TAB_FORMULAS", "Tabela de Formúlas", Especial, "TFormulasForm"},
    {"AbrirTabelaIvas", "TAB_IVAS", "Tabela de Ivas", Especial, "TTabelaIvasForm"},
    {"AbrirTabelaMarcas", "TAB_MARCAS", "Tabela de Marcas", Especial, "TMarcasForm"},
    {"AbrirTabelaPaises", "tab_paises", "Tabela de Países", Generica},
    {"AbrirTabelaGeneros", "tab_generos", "Tabela de Géneros", Generica},
    {"AbrirTabelaSubFamilias", "TAB_SUB_FAMILIAS", "Tabela de Sub-Famílias de Artigos", Especial, "TRubricasForm:4"},
    {"AbrirTabelaTiposGrelhas", "TAB_GRELHAS", "Tipos de Grelhas (Cores e Tamanhos)", Especial, "TTipoGrelhasForm"},
    {"AbrirTabelaUnidades", "TAB_UNIDADES", "Tabela de Unidades", Generica},
    {"AbrirTabelaComposicoes", "tab_composicoes", "Tabela de Composições de Artigos", Generica},
    {"AbrirTabelaCategoriasArtigos", "tab_categorias_artigos", "Tabela de Categorias de Artigos", Generica},
    {"AbrirTabelaArmazens", "tab_armazens", "Tabela de Armazéns", Generica},
    {"AbrirTabelaCrmCategorias", "tab_crm_categorias", "Tabela de Categorias de Contactos", Generica},
    {"AbrirTabelaCrmCampanhas", "tab_crm_campanhas", "Tabela de Campanhas de Contactos", Generica},
    {"AbrirTabelaCrmFontes", "tab_crm_fontes", "Tabela de Fontes de Contactos", Generica},
    {"AbrirTabelaCrmSituacoes", "tab_crm_situacoes", "Tabela de Situações de Contactos", Generica},
    {"AbrirTabelaTipologias", "tab_tipologias", "Tabela de Tipologias", Generica},
    {"AbrirTabelaEstadosFraccoes", "TAB_ESTADOS_FRACCOES", "Tabela de Estados de Fracções", EstadosFraccoes},
    {"AbrirTabelaEstadosObra", "tab_EstadosObra", "Tabela de Estados de Obra", Generica},
    {"AbrirTabelaTiposObra", "tab_tiposobra", "Tabela de Tipos de Obra", Generica},
    {"AbrirTabelaCategoriasArquivo", "TAB_CATEGORIAS_ARQUIVO", "Tabela de Categorias de Arquivo", Especial, "TRubricasForm:5"},
    {"AbrirTabelaQualificacoes", "tab_qualificacoes", "Tabela de Qualificações de Pessoal", Generica},
    {"AbrirTabelaTiposArquivo", "tab_anexos", "Tabela de Tipos de Arquivo", Generica},
    {"AbrirTabelaTiposAnexos", "tab_anexos", "Tabela de Tipos de Anexos", Generica},
    {"AbrirTabelaTiposAnotacoes", "tab_anotacoes", "Tabela de Tipos de Anotacoes", Generica},
    {"AbrirTabelaSeguranca", "tab_seguranca", "Tabela de Níveis de Segurança", Generica},
    {"AbrirTabelaLocaisMenu", "tab_locais", "Tabela de Locais de Carga, Descarga e Expedição", Generica},
    {"AbrirTabelaTitulos", "tab_titulos", "Tabela de Títulos", Generica},
    {"AbrirTabelaUnidadesTrabalho", "TAB_UNIDADES_TRABALHO", "Tabela de Unidades de Trabalho", UniTrabalho},
    {"AbrirTabelaCargos", "tab_cargos", "Tabela de Cargos", Generica},
    {"AbrirTabelaTarefasProducao", "TAB_TAREFAS_PRODUCAO", "Tabela de Tarefas de Produção", Generica},
    {"AbrirTabelaRamosSeguros", "TAB_SEGUROS", "Tabela de Ramos de Seguros", Generica},
    {"AbrirTabelaSeries", "TAB_SERIES", "Tabela de Séries de Documentos", Series},
    {"AbrirTabelaEstadosOrcamentos", "tab_estadosorcamentos", "Tabela de Estados de Orçamentos", Generica},
    {"AbrirTabelaNacionalidades", "tab_nacionalidades", "Tabela de Nacionalidades", Generica},
    {"AbrirTabelaProfissoes", "tab_profissoes", "Tabela de Profissões", Generica},
    {"AbrirTabelaCategoriasPessoas", "tab_categorias_pessoas", "Tabela de Categorias de Pessoas", Generica},
    {"AbrirTabelaDepartamentos", "tab_departamentos", "Tabela de Departamentos", Generica},
    {"AbrirTabelaTiposEquipamentos", "TAB_TIPOEQUIPAMENTOS", "Tabela de Tipos de Equipamentos", Generica},
    {"AbrirTabelaActividadesEquipamentos", "TAB_ACTIVIDADES_EQ", "Tabela de Actividades de Equipamentos", Generica},
    {"AbrirTabelaEstadosStock", "TAB_ESTADO_STOCK", "Tabela de Estados de Stock", Generica},
    {"AbrirTabelaTiposContas", "tab_tipo_contas", "Tabela de Tipos de Contas Bancárias", Generica},
    {"AbrirTabelaTitulares", "tab_titulares", "Tabela de Titulares de Contas", Generica},
    {"AbrirTabelaPessoal", "PESSOAL", "Tabela de Pessoal", Pessoal},
    {"AbrirTabelaUser1", "tab_user1", "Tabela do Utilizador 1", Generica},
    {"AbrirTabelaUser2", "tab_user2", "Tabela do Utilizador 2", Generica},
    {"AbrirTabelaUser3", "tab_user3", "Tabela do Utilizador 3", Generica},
    {"AbrirTabelaPrioridades", "tab_prioridades", "Tabela de Prioridades", Generica},
    {"AbrirTabelaPedidosTipos", "tab_pedidos_tipos", "Tabela de Tipos de Pedidos", Generica},
    {"AbrirTabelaPedidosEstados", "TAB_PEDIDOS_ESTADOS", "Tabela de Estados de Pedidos", Especial, "TTabEstadosPedidosForm"},
    {"AbrirTabelaRubricas", "TAB_RUBRICAS", "Tabela de Rúbricas", Especial, "TRubricasForm:2"},
    {"AbrirTabelaRubricasEquipamentos", "TAB_RUBRICAS_EQ", "Tabela de Rúbricas de Custos de Equipamentos", Especial, "TRubricasForm:6"},
    // A table like its sisters, so that the command naming it opens it.
    {"AbrirTabelaContadores", "TAB_CONTADORES", "Tabela de Contadores de Trabalho de Equipamentos", Generica},
};
// clang-format on

QHash<QString, std::function<void(TMyDM&)>>& especiais() {
    // A static inside the function is built on first use, so a runner can be registered even while
    // other files' static objects are still being set up.
    static QHash<QString, std::function<void(TMyDM&)>> runners;
    return runners;
}

void registerCommand(const TTabelaOpener& o) {
    const QString name = QString::fromLatin1(o.name);
    // The lambda keeps a reference to the row, not a copy. That holds because the callers pass
    // elements of kOpeners, which live as long as the program; a temporary row must not be passed
    // here.
    kv::CommandRegistry::instance().registerOpener(
        name, kv::CommandRegistry::SimpleOpener([&o](const kv::TCommand&) { AbrirTabela(o); }));
}

void runEspecial(const TTabelaOpener& o) {
    // For an unknown key value() gives an empty function, which the test below catches. The runner
    // is held as a copy, so a change to the registry while its window is open does not disturb it.
    const auto run = especiais().value(QString::fromLatin1(o.especial));
    TMyDM* dm = CurrentDataModule();
    if (!run) {
        // The caption is used only for this message; a runner receives neither the row's table nor
        // its caption.
        kv::ReportWarning(
            QStringLiteral("A janela \"%1\" ainda não está disponível nesta versão do programa.")
                .arg(QString::fromUtf8(o.caption)));
        return;
    }
    // With no current data module nothing is run and no message appears.
    if (dm) run(*dm);
}

} // namespace

// The span points straight at the constant array, so it stays valid for the whole run and its
// order is that of the rows.
std::span<const TTabelaOpener> TabelaOpeners() {
    return kOpeners;
}

// Names are compared exactly, including case: "AbrirTabelaIvas" is found, "abrirtabelaivas" gives
// null. The search goes by name because table names repeat; "tab_anexos" stands in two rows.
const TTabelaOpener* FindTabelaOpener(const QString& name) {
    const auto it = std::find_if(std::begin(kOpeners), std::end(kOpeners),
                                 [&](const TTabelaOpener& o) { return name == QLatin1String(o.name); });
    return it == std::end(kOpeners) ? nullptr : &*it;
}

// These helpers differ only in the form type they ask for. AbrirTabela tests each result for null
// before using it, and other callers should do the same.
TTabelasForm* EnsureTabelasForm() {
    return EnsureCompanyForm<TTabelasForm>();
}
TTabFormasPagamentoForm* EnsureTabFormasPagamentoForm() {
    return EnsureCompanyForm<TTabFormasPagamentoForm>();
}
TTabUniTrabalhoForm* EnsureTabUniTrabalhoForm() {
    return EnsureCompanyForm<TTabUniTrabalhoForm>();
}
TTabelaSeriesForm* EnsureTabelaSeriesForm() {
    return EnsureCompanyForm<TTabelaSeriesForm>();
}
TTabEstadosFraccoesForm* EnsureTabEstadosFraccoesForm() {
    return EnsureCompanyForm<TTabEstadosFraccoesForm>();
}
TTabPessoalForm* EnsureTabPessoalForm() {
    return EnsureCompanyForm<TTabPessoalForm>();
}

// One right, on the reference tables' menu, covers all rows; no row has a right of its own here.
// If it is missing the function returns at once, so the lookup is not reopened either. Otherwise
// the window is chosen by o.janela and its result is ignored.
void AbrirTabela(const TTabelaOpener& o, kv::DataSet* lookup) {
    if (!UserAcessos().Acede(kMenuTabelas)) return;
    // Generic, because the forms have different types and share only the call to Execute without
    // arguments.
    const auto execute = [](auto* form) {
        if (form) form->Execute();
    };
    // There is no default case, so a new TTabelaJanela value needs its own case; without one
    // nothing would open and only the lookup would be refreshed.
    switch (o.janela) {
    case Generica:
        // This window serves many tables, so it must be told which one. "AbrirTabelaPaises", for
        // example, passes "tab_paises" and "Tabela de Países". The caption is read as UTF-8
        // because of its accents.
        if (TTabelasForm* form = EnsureTabelasForm())
            form->Execute(QString::fromLatin1(o.table), QString::fromUtf8(o.caption));
        break;
    case FormasPagamento:
        execute(EnsureTabFormasPagamentoForm());
        break;
    case UniTrabalho:
        execute(EnsureTabUniTrabalhoForm());
        break;
    case Series:
        execute(EnsureTabelaSeriesForm());
        break;
    case EstadosFraccoes:
        execute(EnsureTabEstadosFraccoesForm());
        break;
    case Pessoal:
        execute(EnsureTabPessoalForm());
        break;
    case Especial:
        runEspecial(o);
        break;
    }
    // Closing and opening runs the lookup's query again, so that rows changed in the window can
    // appear. It happens whatever the window's outcome, even when a special row had no runner.
    // Callers should expect the lookup's position to be reset, and may pass null when they have no
    // list to refresh.
    if (lookup) {
        lookup->close();
        lookup->open();
    }
}

// True means only that the name is known. It is also returned when the right was refused or the
// window was not available.
bool AbrirTabela(const QString& name, kv::DataSet* lookup) {
    const TTabelaOpener* o = FindTabelaOpener(name);
    if (!o) return false;
    AbrirTabela(*o, lookup);
    return true;
}

// Adds, replaces or withdraws the runner for a key, and keeps the commands in step with it. The
// key must equal the row's text in full: "TRubricasForm:3" serves the families and no other row. A
// key that matches no row is stored but gets no command.
void RegisterTabelaEspecial(const QString& key, std::function<void(TMyDM&)> run) {
    // An empty function means withdrawal: the runner goes, and so does the command of the row with
    // that key.
    if (!run) {
        especiais().remove(key);
        for (const TTabelaOpener& o : kOpeners)
            if (o.janela == Especial && key == QLatin1String(o.especial))
                kv::CommandRegistry::instance().unregisterOpener(QString::fromLatin1(o.name));
        return;
    }
    // The runner is stored before the command is registered, so the command finds it from the
    // start. Inserting under a key already present replaces the old runner.
    especiais().insert(key, std::move(run));
    for (const TTabelaOpener& o : kOpeners)
        if (o.janela == Especial && key == QLatin1String(o.especial)) registerCommand(o);
}

// Works in either order with RegisterTabelaEspecial: special rows whose runner is already known
// are registered here, and later ones when their runner arrives.
void RegisterTabelasAcesso() {
    // Without this test a special row with no runner would get a command that could only show the
    // warning.
    for (const TTabelaOpener& o : kOpeners)
        if (o.janela != Especial || especiais().contains(QString::fromLatin1(o.especial))) registerCommand(o);
}

// ---- the openers by name

void AbrirTabelaIdiomas(kv::DataSet* lookup) {
    // Here and in the functions below, the name must match a row of kOpeners letter for letter.
    // The result is dropped, so a misspelt name would do nothing and give no sign.
    AbrirTabela(QStringLiteral("AbrirTabelaIdiomas"), lookup);
}

void AbrirTabelaMoedas(kv::DataSet* lookup) {
    // A special row with the key "TMoedasForm"; what opens is the runner stored under it.
    AbrirTabela(QStringLiteral("AbrirTabelaMoedas"), lookup);
}

void AbrirTabelaFormasPagamento(kv::DataSet* lookup) {
    // Has a window of its own, which is not told the row's table or caption.
    AbrirTabela(QStringLiteral("AbrirTabelaFormasPagamento"), lookup);
}

void AbrirTabelaFormasContacto(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaFormasContacto"), lookup);
}

void AbrirTabelaCondicoesPagamento(kv::DataSet* lookup) {
    // Needs a runner under "TCondPagForm"; until there is one, the user sees the warning.
    AbrirTabela(QStringLiteral("AbrirTabelaCondicoesPagamento"), lookup);
}

void AbrirTabelaLocais(kv::DataSet* lookup) {
    // Uses the generic window on the locations table; AbrirTabelaLocaisMenu leads to the same name
    // in lower case.
    AbrirTabela(QStringLiteral("AbrirTabelaLocais"), lookup);
}

void AbrirTabelaActividadesEntidades(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaActividadesEntidades"), lookup);
}

void AbrirTabelaCAE(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaCAE"), lookup);
}

void AbrirTabelaRegioes(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaRegioes"), lookup);
}

void AbrirTabelaVendedores(kv::DataSet* lookup) {
    // The only special row captioned "Ficha" and not "Tabela"; its runner key is
    // "TFichaVendedoresForm".
    AbrirTabela(QStringLiteral("AbrirTabelaVendedores"), lookup);
}

void AbrirTabelaTiposEntidades(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaTiposEntidades"), lookup);
}

void AbrirTabelaTiposTelefones(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaTiposTelefones"), lookup);
}

void AbrirTabelaDireitosAutor(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaDireitosAutor"), lookup);
}

void AbrirTabelaEcoREEE(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaEcoREEE"), lookup);
}

void AbrirTabelaEcoValor(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaEcoValor"), lookup);
}

void AbrirTabelaFamilias(kv::DataSet* lookup) {
    // The key is "TRubricasForm:3". The number is part of the key, so a runner for
    // "TRubricasForm:4" does not serve it.
    AbrirTabela(QStringLiteral("AbrirTabelaFamilias"), lookup);
}

void AbrirTabelaFormulas(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaFormulas"), lookup);
}

void AbrirTabelaIvas(kv::DataSet* lookup) {
    // Reaches its window through the runner key "TTabelaIvasForm".
    AbrirTabela(QStringLiteral("AbrirTabelaIvas"), lookup);
}

void AbrirTabelaMarcas(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaMarcas"), lookup);
}

void AbrirTabelaPaises(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaPaises"), lookup);
}

void AbrirTabelaGeneros(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaGeneros"), lookup);
}

void AbrirTabelaSubFamilias(kv::DataSet* lookup) {
    // The sister of the families, with the key "TRubricasForm:4" and so a registration of its own.
    AbrirTabela(QStringLiteral("AbrirTabelaSubFamilias"), lookup);
}

void AbrirTabelaTiposGrelhas(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaTiposGrelhas"), lookup);
}

void AbrirTabelaUnidades(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaUnidades"), lookup);
}

void AbrirTabelaComposicoes(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaComposicoes"), lookup);
}

void AbrirTabelaCategoriasArtigos(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaCategoriasArtigos"), lookup);
}

void AbrirTabelaArmazens(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaArmazens"), lookup);
}

void AbrirTabelaCrmCategorias(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaCrmCategorias"), lookup);
}

void AbrirTabelaCrmCampanhas(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaCrmCampanhas"), lookup);
}

void AbrirTabelaCrmFontes(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaCrmFontes"), lookup);
}

void AbrirTabelaCrmSituacoes(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaCrmSituacoes"), lookup);
}

void AbrirTabelaTipologias(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaTipologias"), lookup);
}

void AbrirTabelaEstadosFraccoes(kv::DataSet* lookup) {
    // Opens its own window through EnsureTabEstadosFraccoesForm, not through a registered runner.
    AbrirTabela(QStringLiteral("AbrirTabelaEstadosFraccoes"), lookup);
}

void AbrirTabelaEstadosObra(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaEstadosObra"), lookup);
}

void AbrirTabelaTiposObra(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaTiposObra"), lookup);
}

void AbrirTabelaCategoriasArquivo(kv::DataSet* lookup) {
    // Shares the key prefix of the families but needs its own runner, "TRubricasForm:5".
    AbrirTabela(QStringLiteral("AbrirTabelaCategoriasArquivo"), lookup);
}

void AbrirTabelaQualificacoes(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaQualificacoes"), lookup);
}

void AbrirTabelaTiposArquivo(kv::DataSet* lookup) {
    // Opens the same table, "tab_anexos", as AbrirTabelaTiposAnexos; only the caption differs.
    AbrirTabela(QStringLiteral("AbrirTabelaTiposArquivo"), lookup);
}

void AbrirTabelaTiposAnexos(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaTiposAnexos"), lookup);
}

void AbrirTabelaTiposAnotacoes(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaTiposAnotacoes"), lookup);
}

void AbrirTabelaSeguranca(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaSeguranca"), lookup);
}

void AbrirTabelaLocaisMenu(kv::DataSet* lookup) {
    // Same caption as AbrirTabelaLocais; the separate name gives it a command of its own.
    AbrirTabela(QStringLiteral("AbrirTabelaLocaisMenu"), lookup);
}

void AbrirTabelaTitulos(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaTitulos"), lookup);
}

void AbrirTabelaUnidadesTrabalho(kv::DataSet* lookup) {
    // The row's kind is UniTrabalho, so the window comes from EnsureTabUniTrabalhoForm.
    AbrirTabela(QStringLiteral("AbrirTabelaUnidadesTrabalho"), lookup);
}

void AbrirTabelaCargos(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaCargos"), lookup);
}

void AbrirTabelaTarefasProducao(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaTarefasProducao"), lookup);
}

void AbrirTabelaRamosSeguros(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaRamosSeguros"), lookup);
}

void AbrirTabelaSeries(kv::DataSet* lookup) {
    // Goes to the window for document series, which is run without arguments.
    AbrirTabela(QStringLiteral("AbrirTabelaSeries"), lookup);
}

void AbrirTabelaEstadosOrcamentos(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaEstadosOrcamentos"), lookup);
}

void AbrirTabelaNacionalidades(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaNacionalidades"), lookup);
}

void AbrirTabelaProfissoes(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaProfissoes"), lookup);
}

void AbrirTabelaCategoriasPessoas(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaCategoriasPessoas"), lookup);
}

void AbrirTabelaDepartamentos(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaDepartamentos"), lookup);
}

void AbrirTabelaTiposEquipamentos(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaTiposEquipamentos"), lookup);
}

void AbrirTabelaActividadesEquipamentos(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaActividadesEquipamentos"), lookup);
}

void AbrirTabelaEstadosStock(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaEstadosStock"), lookup);
}

void AbrirTabelaTiposContas(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaTiposContas"), lookup);
}

void AbrirTabelaTitulares(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaTitulares"), lookup);
}

void AbrirTabelaPessoal(kv::DataSet* lookup) {
    // The table here is "PESSOAL", but its window is chosen by kind and is not given that name.
    AbrirTabela(QStringLiteral("AbrirTabelaPessoal"), lookup);
}

void AbrirTabelaUser1(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaUser1"), lookup);
}

void AbrirTabelaUser2(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaUser2"), lookup);
}

void AbrirTabelaUser3(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaUser3"), lookup);
}

void AbrirTabelaPrioridades(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaPrioridades"), lookup);
}

void AbrirTabelaPedidosTipos(kv::DataSet* lookup) {
    AbrirTabela(QStringLiteral("AbrirTabelaPedidosTipos"), lookup);
}

void AbrirTabelaPedidosEstados(kv::DataSet* lookup) {
    // Special, unlike the request types just above, which use the generic window; the key is
    // "TTabEstadosPedidosForm".
    AbrirTabela(QStringLiteral("AbrirTabelaPedidosEstados"), lookup);
}

void AbrirTabelaRubricas(kv::DataSet* lookup) {
    // The key is "TRubricasForm:2".
    AbrirTabela(QStringLiteral("AbrirTabelaRubricas"), lookup);
}

void AbrirTabelaRubricasEquipamentos(kv::DataSet* lookup) {
    // The key is "TRubricasForm:6", apart from the plain rubrics, so one can be available without
    // the other.
    AbrirTabela(QStringLiteral("AbrirTabelaRubricasEquipamentos"), lookup);
}

void AbrirTabelaContadores(kv::DataSet* lookup) {
    // A generic row, so it needs no runner and its command is registered by RegisterTabelasAcesso
    // in every case.
    AbrirTabela(QStringLiteral("AbrirTabelaContadores"), lookup);
}
