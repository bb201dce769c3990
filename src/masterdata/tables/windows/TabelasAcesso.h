#pragma once

#include "masterdata/tables/engine/TabelasEspeciaisRegistry.h"

#include <QString>
#include <span>

class TTabelasForm;
class TTabFormasPagamentoForm;
class TTabUniTrabalhoForm;
class TTabelaSeriesForm;
class TTabEstadosFraccoesForm;
class TTabPessoalForm;

namespace kv {
class DataSet;
}

// The window that edits a reference table.
enum class TTabelaJanela : unsigned char {
    Generica,        // the generic editor, on the table named
    FormasPagamento, // the windows with fixed SQL
    UniTrabalho,
    Series,
    EstadosFraccoes,
    Pessoal,
    Especial, // a window of another unit, run through the runner registered under `especial`
};

// One reference-table opener: its name (the key the main window's commands name too),
// the table, the caption the generic editor shows, and the window.
struct TTabelaOpener {
    const char* name;
    const char* table;   // for the generic editor as it is passed; otherwise the table edited
    const char* caption; // UTF-8
    TTabelaJanela janela;
    const char* especial = nullptr;
};

inline constexpr int kMenuTabelas = 10700;

std::span<const TTabelaOpener> TabelaOpeners();
// The row of an opener; null when there is none of that name.
const TTabelaOpener* FindTabelaOpener(const QString& name);

// Runs an opener: the access right on the reference tables (a refusal ends it there),
// the window made on first use and opened on its table, then the caller's lookup data
// set, when given, closed and opened again so that it shows what was edited.
void AbrirTabela(const TTabelaOpener& opener, kv::DataSet* lookup = nullptr);
// By the opener's name; false when there is none of that name.
bool AbrirTabela(const QString& name, kv::DataSet* lookup = nullptr);

// The windows of this unit: one each, made on first use over the run's data module and
// kept until its company closes. Null without a data module.
TTabelasForm* EnsureTabelasForm();
TTabFormasPagamentoForm* EnsureTabFormasPagamentoForm();
TTabUniTrabalhoForm* EnsureTabUniTrabalhoForm();
TTabelaSeriesForm* EnsureTabelaSeriesForm();
TTabEstadosFraccoesForm* EnsureTabEstadosFraccoesForm();
TTabPessoalForm* EnsureTabPessoalForm();

// Puts the openers whose windows exist behind the main window's commands; the rows of
// other units' windows follow as their runners are registered.
void RegisterTabelasAcesso();

// The openers by name, for the units that call them.
void AbrirTabelaIdiomas(kv::DataSet* lookup = nullptr);
void AbrirTabelaMoedas(kv::DataSet* lookup = nullptr);
void AbrirTabelaFormasPagamento(kv::DataSet* lookup = nullptr);
void AbrirTabelaFormasContacto(kv::DataSet* lookup = nullptr);
void AbrirTabelaCondicoesPagamento(kv::DataSet* lookup = nullptr);
void AbrirTabelaLocais(kv::DataSet* lookup = nullptr);
void AbrirTabelaActividadesEntidades(kv::DataSet* lookup = nullptr);
void AbrirTabelaCAE(kv::DataSet* lookup = nullptr);
void AbrirTabelaRegioes(kv::DataSet* lookup = nullptr);
void AbrirTabelaVendedores(kv::DataSet* lookup = nullptr);
void AbrirTabelaTiposEntidades(kv::DataSet* lookup = nullptr);
void AbrirTabelaTiposTelefones(kv::DataSet* lookup = nullptr);
void AbrirTabelaDireitosAutor(kv::DataSet* lookup = nullptr);
void AbrirTabelaEcoREEE(kv::DataSet* lookup = nullptr);
void AbrirTabelaEcoValor(kv::DataSet* lookup = nullptr);
void AbrirTabelaFamilias(kv::DataSet* lookup = nullptr);
void AbrirTabelaFormulas(kv::DataSet* lookup = nullptr);
void AbrirTabelaIvas(kv::DataSet* lookup = nullptr);
void AbrirTabelaMarcas(kv::DataSet* lookup = nullptr);
void AbrirTabelaPaises(kv::DataSet* lookup = nullptr);
void AbrirTabelaGeneros(kv::DataSet* lookup = nullptr);
void AbrirTabelaSubFamilias(kv::DataSet* lookup = nullptr);
void AbrirTabelaTiposGrelhas(kv::DataSet* lookup = nullptr);
void AbrirTabelaUnidades(kv::DataSet* lookup = nullptr);
void AbrirTabelaComposicoes(kv::DataSet* lookup = nullptr);
void AbrirTabelaCategoriasArtigos(kv::DataSet* lookup = nullptr);
void AbrirTabelaArmazens(kv::DataSet* lookup = nullptr);
void AbrirTabelaCrmCategorias(kv::DataSet* lookup = nullptr);
void AbrirTabelaCrmCampanhas(kv::DataSet* lookup = nullptr);
void AbrirTabelaCrmFontes(kv::DataSet* lookup = nullptr);
void AbrirTabelaCrmSituacoes(kv::DataSet* lookup = nullptr);
void AbrirTabelaTipologias(kv::DataSet* lookup = nullptr);
void AbrirTabelaEstadosFraccoes(kv::DataSet* lookup = nullptr);
void AbrirTabelaEstadosObra(kv::DataSet* lookup = nullptr);
void AbrirTabelaTiposObra(kv::DataSet* lookup = nullptr);
void AbrirTabelaCategoriasArquivo(kv::DataSet* lookup = nullptr);
void AbrirTabelaQualificacoes(kv::DataSet* lookup = nullptr);
void AbrirTabelaTiposArquivo(kv::DataSet* lookup = nullptr);
void AbrirTabelaTiposAnexos(kv::DataSet* lookup = nullptr);
void AbrirTabelaTiposAnotacoes(kv::DataSet* lookup = nullptr);
void AbrirTabelaSeguranca(kv::DataSet* lookup = nullptr);
void AbrirTabelaLocaisMenu(kv::DataSet* lookup = nullptr);
void AbrirTabelaTitulos(kv::DataSet* lookup = nullptr);
void AbrirTabelaUnidadesTrabalho(kv::DataSet* lookup = nullptr);
void AbrirTabelaCargos(kv::DataSet* lookup = nullptr);
void AbrirTabelaTarefasProducao(kv::DataSet* lookup = nullptr);
void AbrirTabelaRamosSeguros(kv::DataSet* lookup = nullptr);
void AbrirTabelaSeries(kv::DataSet* lookup = nullptr);
void AbrirTabelaEstadosOrcamentos(kv::DataSet* lookup = nullptr);
void AbrirTabelaNacionalidades(kv::DataSet* lookup = nullptr);
void AbrirTabelaProfissoes(kv::DataSet* lookup = nullptr);
void AbrirTabelaCategoriasPessoas(kv::DataSet* lookup = nullptr);
void AbrirTabelaDepartamentos(kv::DataSet* lookup = nullptr);
void AbrirTabelaTiposEquipamentos(kv::DataSet* lookup = nullptr);
void AbrirTabelaActividadesEquipamentos(kv::DataSet* lookup = nullptr);
void AbrirTabelaEstadosStock(kv::DataSet* lookup = nullptr);
void AbrirTabelaTiposContas(kv::DataSet* lookup = nullptr);
void AbrirTabelaTitulares(kv::DataSet* lookup = nullptr);
void AbrirTabelaPessoal(kv::DataSet* lookup = nullptr);
void AbrirTabelaUser1(kv::DataSet* lookup = nullptr);
void AbrirTabelaUser2(kv::DataSet* lookup = nullptr);
void AbrirTabelaUser3(kv::DataSet* lookup = nullptr);
void AbrirTabelaPrioridades(kv::DataSet* lookup = nullptr);
void AbrirTabelaPedidosTipos(kv::DataSet* lookup = nullptr);
void AbrirTabelaPedidosEstados(kv::DataSet* lookup = nullptr);
void AbrirTabelaRubricas(kv::DataSet* lookup = nullptr);
void AbrirTabelaRubricasEquipamentos(kv::DataSet* lookup = nullptr);
void AbrirTabelaContadores(kv::DataSet* lookup = nullptr);
