/*
 * Supplies the choices that the entity windows' editors offer. DefinirListasEntidades registers
 * the reference tables of the company, row by row from kListas, with the company's TTableLookups.
 * The currencies and the users come from the general database instead and are read on the spot,
 * each in a reading transaction: LerListaMoedas puts its result in the shared LookupRegistry,
 * while UtilizadoresComGrupo hands its result to the caller.
 */
#include "masterdata/entities/engine/ListasEntidades.h"

#include "core/common/engine/TableLookups.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/MasterdataSql.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace kv {

namespace {
// List name, table, statement, key column.
struct TListaEntidade {
    // Must be unique within kListas: a second entry with the same name would find it already
    // defined and be skipped.
    const char* lista;
    const char* tabela;
    const char* sql;
    // Mostly ID, but the two lists of units use UN_ID and ENT_MARCAS uses PK, so it has to match
    // what the stored field refers to.
    const char* chave;
};
// A table may serve two lists with different keys: TAB_MARCAS is keyed by PK in ENT_MARCAS and by
// ID in ENT_EQ_MARCAS. A new list needs just a row here, provided that its shown text is in TEXTO,
// the column name given for every list.
const TListaEntidade kListas[] = {
    {"ENT_BANCOS", "TAB_BANCOS", "FichaEntidade.ListaBancos", "ID"},
    {"ENT_FORMAS_PAG", "TAB_FORMAS_PAGAMENTO", "FichaEntidade.ListaFormasPagamento", "ID"},
    {"ENT_COND_PAG", "TAB_CONDICOES_PAGAMENTO", "FichaEntidade.ListaCondicoesPagamento", "ID"},
    {"ENT_DEPARTAMENTOS", "TAB_DEPARTAMENTOS", "FichaEntidade.ListaDepartamentos", "ID"},
    {"ENT_TIPOS_TELEFONE", "TAB_TIPOTELEFONES", "FichaEntidade.ListaTiposTelefone", "ID"},
    {"ENT_REGIOES", "TAB_REGIOES", "FichaEntidade.ListaRegioes", "ID"},
    {"ENT_IDIOMAS", "TAB_IDIOMAS", "FichaEntidade.ListaIdiomas", "ID"},
    {"ENT_LOCAIS", "TAB_LOCAIS", "FichaEntidade.ListaLocais", "ID"},
    {"ENT_PAISES", "TAB_PAISES", "FichaEntidade.ListaPaises", "ID"},
    {"ENT_TIPOS_ENTIDADE", "TAB_TIPO_ENTIDADES", "FichaEntidade.ListaTiposEntidade", "ID"},
    {"ENT_ACTIVIDADES", "TAB_ACTIVIDADES_EN", "FichaEntidade.ListaActividades", "ID"},
    {"ENT_CAE", "TAB_CAE", "FichaEntidade.ListaCAE", "ID"},
    {"ENT_PROFISSOES", "TAB_PROFISSOES", "FichaEntidade.ListaProfissoes", "ID"},
    {"ENT_ESTADOS_OBRA", "TAB_ESTADOSOBRA", "FichaEntidade.ListaEstadosObra", "ID"},
    {"ENT_TIPOS_OBRA", "TAB_TIPOSOBRA", "FichaEntidade.ListaTiposObra", "ID"},
    {"ENT_FONTES", "TAB_CRM_FONTES", "FichaEntidade.ListaFontes", "ID"},
    {"ENT_CAMPANHAS", "TAB_CRM_CAMPANHAS", "FichaEntidade.ListaCampanhas", "ID"},
    {"ENT_VENDEDORES", "VENDEDORES", "FichaEntidade.ListaVendedores", "ID"},
    {"ENT_MARCAS", "TAB_MARCAS", "FichaEntidade.ListaMarcas", "PK"},
    {"ENT_CARGOS", "TAB_CARGOS", "FichaEntidade.ListaCargos", "ID"},
    {"ENT_TITULOS", "TAB_TITULOS", "FichaEntidade.ListaTitulos", "ID"},
    {"ENT_CRM_CATEGORIAS", "TAB_CRM_CATEGORIAS", "FichaEntidade.ListaCrmCategorias", "ID"},
    {"ENT_CRM_SITUACOES", "TAB_CRM_SITUACOES", "FichaEntidade.ListaCrmSituacoes", "ID"},
    {"ENT_NACIONALIDADES", "TAB_NACIONALIDADES", "FichaEntidade.ListaNacionalidades", "ID"},
    {"ENT_CATEGORIAS_PESSOAS", "TAB_CATEGORIAS_PESSOAS", "FichaEntidade.ListaCategoriasPessoas", "ID"},
    {"ENT_QUALIFICACOES", "TAB_QUALIFICACOES", "FichaEntidade.ListaQualificacoes", "ID"},
    {"ENT_HABILITACOES", "TAB_HABILITACOES", "FichaEntidade.ListaHabilitacoes", "ID"},
    {"ENT_ESTADO_CIVIL", "TAB_ESTADO_CIVIL", "FichaEntidade.ListaEstadoCivil", "ID"},
    {"ENT_TIPOS_CONTRATO", "TAB_TIPO_CONTRATOS", "FichaEntidade.ListaTiposContrato", "ID"},
    {"ENT_MOTIVOS_CESSACAO", "TAB_MOTIVOS_CESSACAO", "FichaEntidade.ListaMotivosCessacao", "ID"},
    {"ENT_UNIDADES_TRABALHO", "TAB_UNIDADES_TRABALHO", "FichaPessoal.ListaUnidadesTrabalho", "UN_ID"},
    {"ENT_EQ_MARCAS", "TAB_MARCAS", "FichaEquipamentos.ListaMarcas", "ID"},
    {"ENT_EQ_ACTIVIDADES", "TAB_ACTIVIDADES_EQ", "FichaEquipamentos.ListaActividades", "ID"},
    {"ENT_EQ_TIPOS", "TAB_TIPOEQUIPAMENTOS", "FichaEquipamentos.ListaTipos", "ID"},
    {"ENT_EQ_SEGUROS", "SEGUROS", "FichaEquipamentos.ListaSeguros", "ID"},
    {"ENT_UNIDADES", "TAB_UNIDADES", "FichaEquipamentos.ListaUnidades", "UN_ID"},
};
} // namespace

void DefinirListasEntidades(TMyDM& dm) {
    TTableLookups& listas = TTableLookups::Of(dm);
    // Names already defined are passed over, so each window can call this on opening without
    // defining the lists twice.
    for (const TListaEntidade& x : kListas)
        if (!listas.IsDefined(QString::fromLatin1(x.lista)))
            listas.Define(QString::fromLatin1(x.lista), QString::fromLatin1(x.tabela), MasterdataSql(x.sql),
                          QString::fromLatin1(x.chave), QStringLiteral("TEXTO"));
}

void LerListaMoedas(TMyDM& dm) {
    // Declared outside the try so that the list is still registered after a database error,
    // replacing the one from an earlier call.
    LookupList moedas;
    try {
        db::Transaction tr(dm.MainDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, MasterdataSql("FichaEntidade.ListaMoedas"));
        // The columns are read by position: the code comes first and the shown text second, an
        // order the statement has to keep.
        q.execute();
        while (q.next()) moedas.add(q.value(0).toString(), q.value(1).toString());
        tr.commit();
    } catch (const db::DbError& e) {
        ReportError(e.message());
    }
    // This list is not among those of kListas, so a change to the currencies shows after another
    // call to this function.
    LookupRegistry::instance().set(QStringLiteral("ENT_MOEDAS"), moedas);
}

// Unlike the currencies, whose codes are turned into strings, the ids keep the type the database
// gives them, so a caller comparing ids must use that type.
LookupList UtilizadoresComGrupo(TMyDM& dm) {
    LookupList utilizadores;
    try {
        db::Transaction tr(dm.MainDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, MasterdataSql("FichaContactos.ListaUtilizadores"));
        q.execute();
        while (q.next()) utilizadores.add(q.value(0), q.value(1).toString());
        tr.commit();
    } catch (const db::DbError& e) {
        // Other exceptions than DbError are not caught here and reach the caller.
        ReportError(e.message());
    }
    return utilizadores;
}

} // namespace kv
