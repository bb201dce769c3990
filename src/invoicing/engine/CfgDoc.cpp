/*
 * Loads, checks and stores the document types as a master record with two dependent sets, the
 * counters and the authorised users, joined to it by CODIGO. The constructor hangs the rules on
 * the data sets' events, so a post or a delete passes through them without the caller asking, and
 * a counter rule refuses by throwing Abort. Opening defines the look-up lists first and then lets
 * the base class open the data. Questions about a category are answered by static functions that
 * need no open record, while applying the sign updates the documents' own tables in a separate
 * transaction.
 */
#include "invoicing/engine/CfgDoc.h"

#include "core/common/engine/SchemaNames.h"
#include "core/common/engine/TableLookups.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "invoicing/InvoicingSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDate>

namespace kv {

namespace {

const QString kCodigoTipo = QStringLiteral("CODIGO");

// An empty string counts as null, so a cleared field and one never filled take the same branch. A
// zero is not null, since its text is "0"; this matters because 0 is a real category and a real
// side.
bool Nulo(const QVariant& v) {
    return v.isNull() || !v.isValid() || v.toString().isEmpty();
}

// Exactly 1 is on. Null converts to 0 and reads as off, and so would any other number.
bool Ligado(const DataSet& ds, const char* campo) {
    return ds.value(QLatin1String(campo)).toInt() == 1;
}

// Read from the system clock at each call, so the counter rules move to the new year even in a
// window left open over it.
int AnoActual() {
    return QDate::currentDate().year();
}

// The documents a category's type signs, and the statement that does it.
struct TSinal {
    // Looked for in the database before the statement runs, so it must name the table that
    // statement updates.
    const char* tabela;
    // The statement's name among the invoicing statements, not its text.
    const char* sql;
};

// The side matters for settlements alone: category 2 with side 0 goes to LIQUIDACOES_CLI and with
// any other side to LIQUIDACOES_FOR, while category 4 gives ENCOMENDAS whatever the side. A new
// category with a table of its own needs a case here, or it falls to DOCUMENTOS.
TSinal SinalDaCategoria(int categoria, int destino) {
    switch (categoria) {
    case 1:
        return {"ORCAMENTOS", "CfgDoc.SinalOrcamentos"};
    case 2:
        return destino == 0 ? TSinal{"LIQUIDACOES_CLI", "CfgDoc.SinalLiquidacoesCli"}
                            : TSinal{"LIQUIDACOES_FOR", "CfgDoc.SinalLiquidacoesFor"};
    case 4:
        return {"ENCOMENDAS", "CfgDoc.SinalEncomendas"};
    case 6:
    case 7:
        return {"DOC_STOCKS", "CfgDoc.SinalDocStocks"};
    case 8:
        return {"MEDICOES", "CfgDoc.SinalMedicoes"};
    case 9:
        return {"PRODUCOES", "CfgDoc.SinalProducoes"};
    case 10:
        return {"POS_VALES_CHEQUES", "CfgDoc.SinalValesCheques"};
    case 11:
        return {"DOC_INVENTARIO", "CfgDoc.SinalInventario"};
    // Categories 0, 3 and 5 share this table; a category not listed above lands here too.
    default:
        return {"DOCUMENTOS", "CfgDoc.SinalDocumentos"};
    }
}

} // namespace

TCfgDoc::TCfgDoc(TMyDM& dm, QObject* parent) : TRegistoDados(dm, dm.WorkDatabase(), kMenu, parent) {
    m_ds = newDataSet(QStringLiteral("ibtPrincipal"));
    m_ds->setSelectSql(InvoicingSql("CfgDoc.Principal"));
    m_ds->setUpdateTableName(QStringLiteral("TAB_TIPODOC"));
    m_ds->setKeyFields(kCodigoTipo);
    m_ds->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_TAB_TIPODOC_ID"));
    m_ds->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    // A new type starts without effect on the current accounts, as -1 is "Sem Movimento" in
    // CFGDOC_TIPO_CC, and in category 0, "Vendas e Compras".
    m_ds->onNewRecord.add([](DataSet& ds) {
        ds.setValue(QStringLiteral("TIPOMOV"), 0);
        ds.setValue(QStringLiteral("TIPOVALOR"), 0);
        ds.setValue(QStringLiteral("TIPO_CC"), -1);
        ds.setValue(QStringLiteral("AUTO_CC"), 0);
        ds.setValue(QStringLiteral("TIPO_DOC"), 0);
    });
    // An edited code is silently put back rather than refused, because the counters and users are
    // joined to the type by it. On an insert, " ft1 " is stored as "FT1".
    m_ds->beforePost.add([](DataSet& ds) {
        // The code names the type's documents: it is given once, in capitals.
        if (ds.state() == DataSetState::Edit)
            ds.setValue(kCodigoTipo, ds.oldValue(kCodigoTipo));
        else
            ds.setValue(kCodigoTipo, ds.value(kCodigoTipo).toString().trimmed().toUpper());
        // The test keeps a null designation null; converting it to text would store an empty
        // string instead.
        if (!ds.value(QStringLiteral("DESIGNACAO")).isNull())
            ds.setValue(QStringLiteral("DESIGNACAO"),
                        ds.value(QStringLiteral("DESIGNACAO")).toString().toUpper());
        // Works on the record still being posted, so its corrections go out in the same write as
        // the user's values.
        RegrasAntesDeGravar(ds);
    });
    // An empty list means the rule is met. The code is trimmed before the test, so one made of
    // blanks is refused like a missing one.
    AddRegra(*m_ds, [](const DataSet& ds) {
        return ds.value(kCodigoTipo).toString().trimmed().isEmpty()
                   ? QStringList{QStringLiteral("Tem de indicar um código!")}
                   : QStringList{};
    });

    // Counters: their own rules (below); users: the window's rights and the question.
    FibDataSet* series = addSatellite(QStringLiteral("Series"), QStringLiteral("ibtTipoDoc_Series"),
                                      {{kCodigoTipo, kCodigoTipo}}, true);
    // Writing is opened here because the events attached by regrasDosNumeradores decide what may
    // be changed.
    series->setReadOnly(false);
    series->setSelectSql(InvoicingSql("CfgDoc.Series"));
    series->setUpdateTableName(QStringLiteral("TAB_TIPODOC_SERIES"));
    series->setKeyFields(QStringLiteral("ID"));
    series->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_TAB_TIPODOC_SERIES_ID"));
    regrasDosNumeradores(*series);

    FibDataSet* utilizadores = addSatellite(QStringLiteral("Utilizadores"),
                                            QStringLiteral("ibtTipoDoc_Users"), {{kCodigoTipo, kCodigoTipo}});
    utilizadores->setSelectSql(InvoicingSql("CfgDoc.Utilizadores"));
    utilizadores->setUpdateTableName(QStringLiteral("TAB_TIPODOC_USERS"));
    // The pair identifies a row, so the same user can be authorised for several types and no
    // generated key is needed.
    utilizadores->setKeyFields(QStringLiteral("CODIGO;USER_ID"));

    addLista(QStringLiteral("Todos"), QStringLiteral("ibtTabTipoDocList"), InvoicingSql("CfgDoc.Todos"));
    // A type stored changes the lists of discount and voucher types.
    notifyChanges(*m_ds);
}

void TCfgDoc::Open() {
    // Comes before the base class opens the data, so the lists exist by the time the fields that
    // use them are shown.
    DefinirListasCfgDoc(m_dm);
    TRegistoDados::Open();
}

void TCfgDoc::Close() {
    TRegistoDados::Close();
}

// Each guard asks first whether the counters can be edited at all and then for the right that
// matches the operation. The year rules are the ones that tell the user why; the other refusals
// throw without a message here.
void TCfgDoc::regrasDosNumeradores(FibDataSet& series) {
    series.beforeInsert.add([this](DataSet&) {
        if (!NumeradoresEditaveis() || !m_rights.Cria(MenuId())) throw Abort();
    });
    series.beforeEdit.add([this](DataSet& ds) {
        if (!NumeradoresEditaveis() || !m_rights.Altera(MenuId())) throw Abort();
        // With 2025 as the current year, a counter of 2024 is refused while 2025 and 2026 pass. A
        // null year reads as 0 and is refused as well.
        if (ds.value(QStringLiteral("ANO")).toInt() < AnoActual()) {
            ReportWarning(kAnoAnterior);
            throw Abort();
        }
    });
    series.beforeDelete.add([this](DataSet& ds) {
        if (!NumeradoresEditaveis() || !m_rights.Elimina(MenuId())) throw Abort();
        // Deleting looks at the current year alone: its counter is in use, while one of an earlier
        // or later year goes on to the question.
        if (ds.value(QStringLiteral("ANO")).toInt() == AnoActual()) {
            ReportWarning(kAnoActual);
            throw Abort();
        }
        // Asked last, so the user never confirms a deletion that the checks above would have
        // refused.
        if (!AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) throw Abort();
    });
    series.onNewRecord.add([this](DataSet& ds) {
        // The type is already posted at this point, since beforeInsert refuses while it is being
        // edited; the code copied here is therefore the stored one.
        ds.setValue(kCodigoTipo, m_ds->value(kCodigoTipo));
        ds.setValue(QStringLiteral("NUMERADOR"), 1);
        ds.setValue(QStringLiteral("ANO"), AnoActual());
        // Both are needed: the type must work with series and the session must have one. Otherwise
        // the counter gets "-", so the field is not left empty.
        const bool usaSeries = Ligado(*m_ds, "DOC_SERIES") && !m_dm.Serie().isEmpty();
        ds.setValue(QStringLiteral("SERIE"), usaSeries ? m_dm.Serie() : QStringLiteral("-"));
    });
    // Brings typed series to one form, so "a" and " A " do not become two different counters.
    series.beforePost.add([](DataSet& ds) {
        ds.setValue(QStringLiteral("SERIE"),
                    ds.value(QStringLiteral("SERIE")).toString().trimmed().toUpper());
    });
    // A counter the database refuses (lowered below a number issued) goes back to what
    // it was; the refusal is told by whoever posted.
    series.onPostError.add([](DataSet& ds, const std::exception&) {
        // Limited to edits: a refused insert is not cancelled here, as it has no earlier values to
        // go back to.
        if (ds.state() == DataSetState::Edit) ds.cancel();
    });
}

// Also false when the types are closed or empty, as there is then no code to join a counter to. A
// type being inserted is excluded because its code can still change until it is posted.
bool TCfgDoc::NumeradoresEditaveis() const {
    return m_ds->active() && !m_ds->isEmpty() && !m_ds->isEditing() && !Ligado(*m_ds, "NUMERADOR_MANUAL");
}

// The side must be given as 0. A null side is tested first, because toInt would turn it into 0 and
// make it a customer's: (5, 0) answers true, (5, 1) and (5, null) false.
bool TCfgDoc::Certificado(const QVariant& categoria, const QVariant& destino) {
    if (Nulo(categoria) || Nulo(destino) || destino.toInt() != 0) return false;
    const int c = categoria.toInt();
    return c == 0 || c == 3 || c == 5;
}

// Corrects the record in place and refuses nothing, so the post goes on with the corrected values.
void TCfgDoc::RegrasAntesDeGravar(DataSet& tipo) {
    // The works movement group follows its kind.
    const QVariant valor = tipo.value(QStringLiteral("TIPOVALOR"));
    if (Nulo(valor)) {
        tipo.setValue(QStringLiteral("TIPOMOV"), QVariant());
    } else {
        const int v = valor.toInt();
        if (v >= 0 && v <= 7) {
            // The kinds come in pairs, and whole division gives the pair: 0 and 1 make group 0, 2
            // and 3 group 1, 4 and 5 group 2, 6 and 7 group 3.
            tipo.setValue(QStringLiteral("TIPOMOV"), v / 2);
        } else {
            // A kind out of range, such as 9, resets both fields, so that group and kind still
            // agree.
            tipo.setValue(QStringLiteral("TIPOMOV"), 0);
            tipo.setValue(QStringLiteral("TIPOVALOR"), 0);
        }
    }
    const QVariant categoria = tipo.value(QStringLiteral("TIPO_DOC"));
    // Overrides whatever stock movement was chosen, since an inventory can only add.
    if (!Nulo(categoria) && categoria.toInt() == 11) tipo.setValue(QStringLiteral("TIPO_STK"), 1);

    const QVariant destino = tipo.value(QStringLiteral("DESTINO"));
    const bool semSinal = Nulo(tipo.value(QStringLiteral("SINAL")));
    const QVariant cc = tipo.value(QStringLiteral("TIPO_CC"));
    const bool credito = !Nulo(cc) && cc.toInt() == 1;
    const bool clientes = !Nulo(destino) && destino.toInt() == 0;
    // Fills the sign only where none was given. A customers' type in credit gets -1, and so does
    // any other side's type that is not in credit: side 1 with TIPO_CC 0 becomes -1, side 1 with
    // TIPO_CC 1 stays null. A null side counts as not customers, and a null TIPO_CC as not credit.
    if (semSinal && (clientes ? credito : !credito)) tipo.setValue(QStringLiteral("SINAL"), -1);
    if (Certificado(categoria, destino)) {
        if (Ligado(tipo, "NUMERADOR_MANUAL")) {
            tipo.setValue(QStringLiteral("NUMERADOR_MANUAL"), 0);
            ReportWarning(kSemNumeracaoManual);
        }
        if (Ligado(tipo, "PRINT_NAO_FECHA")) {
            tipo.setValue(QStringLiteral("PRINT_NAO_FECHA"), 0);
            ReportWarning(kSemImprimirSemFechar);
        }
    }
}

int TCfgDoc::TipoRelatorio(const QVariant& categoria) {
    // Null is caught before the conversion, which would otherwise pass it off as category 0.
    return Nulo(categoria) ? 0 : TDocKind::TipoRelatorioDaCategoria(categoria.toInt());
}

// Starts with everything off and switches on what applies. A null category becomes -1, which
// matches no test, so it enables nothing.
TCfgDoc::TControlos TCfgDoc::Controlos(const QVariant& categoria, const QVariant& tipoStk) {
    TControlos c;
    const int cat = Nulo(categoria) ? -1 : categoria.toInt();
    c.classeSaft = cat == 0;
    const bool movimentaStock =
        cat == 0 || cat == 3 || cat == 5 || cat == 6 || cat == 7 || cat == 9 || cat == 11;
    if (!movimentaStock) {
        // Orders reserve stock in a warehouse without moving it.
        c.armazem = c.psa = c.psma = cat == 4;
        return c;
    }
    c.tipoStk = true;
    const int stk = Nulo(tipoStk) ? 0 : tipoStk.toInt();
    // Without a movement only the choice of movement itself stays enabled, so that the user can
    // still pick one.
    if (stk == 0) return c;
    c.actPCusto = c.actPVenda = c.actPCompra = c.movNeg = true;
    c.armazem = c.psa = c.psma = true;
    // Stock coming in has no use for movNeg, and stock going out none for the price updates.
    // Category 0 with 1 thus enables all but movNeg; with -1 it keeps movNeg, armazem, psa and
    // psma and loses the three price updates.
    if (stk == 1) c.movNeg = false;
    if (stk == -1) c.actPVenda = c.actPCusto = c.actPCompra = false;
    return c;
}

int TCfgDoc::AplicarSinal() {
    if (!m_ds->active() || m_ds->isEmpty()) return -1;
    if (!m_rights.Altera(MenuId())) return -1;
    const TSinal s = SinalDaCategoria(m_ds->value(QStringLiteral("TIPO_DOC")).toInt(),
                                      m_ds->value(QStringLiteral("DESTINO")).toInt());
    // The table check is inside the try as well, so a database error there is reported like one in
    // the update.
    try {
        // A kind of document this company has no table for yet has no documents.
        if (!TemRelacao(QLatin1String(s.tabela), {QStringLiteral("VALOR_DELTA"), QStringLiteral("TIPO_DOC")}))
            return 0;
        db::Transaction tr(m_db);
        db::Query q(tr, InvoicingSql(s.sql));
        q.setParam(QStringLiteral("S"), m_ds->value(QStringLiteral("SINAL")));
        q.setParam(QStringLiteral("T"), m_ds->value(kCodigoTipo));
        q.execute();
        // Read while the transaction is still open; an exception before the commit skips it and
        // goes to the handler.
        const int n = q.rowsAffected();
        tr.commit();
        return n;
    } catch (const std::exception& e) {
        ReportError(kErroSinal + QLatin1Char('\n') + QString::fromUtf8(e.what()));
        return -1;
    }
}

// --- look-up lists -------------------------------------------------------------------------

void DefinirListasCfgDoc(TMyDM& dm) {
    LookupRegistry& r = LookupRegistry::instance();
    // The number is what the records store and the text is only shown, so a text can be reworded
    // but a changed number alters what stored types mean.
    auto lista = [&r](const char* nome, std::initializer_list<std::pair<QVariant, const char*>> itens) {
        LookupList l;
        for (const auto& [valor, texto] : itens) l.add(valor, QString::fromUtf8(texto));
        r.set(QLatin1String(nome), l);
    };
    // These numbers are the ones tested in SinalDaCategoria, Certificado and Controlos; a new
    // category has to be considered in each.
    lista("CFGDOC_CATEGORIAS", {{0, "Vendas e Compras"},
                                {1, "Orçamentos"},
                                {2, "Liquidações"},
                                {3, "Documentos Diversos"},
                                {4, "Encomendas"},
                                {5, "Guias de Remessa"},
                                {6, "Entradas e Saídas (Armazéns)"},
                                {7, "Entradas e Saídas (Obras)"},
                                {8, "Autos de Medição"},
                                {9, "Ordens de Produção"},
                                {10, "POS - Vales e Cheques Oferta"},
                                {11, "Inventários"}});
    lista("CFGDOC_TIPO_STK", {{0, "Sem movimento"}, {1, "Somar"}, {-1, "Subtraír"}});
    lista("CFGDOC_TIPO_CC", {{0, "Débito"}, {1, "Crédito"}, {2, "Débito e Crédito"}, {-1, "Sem Movimento"}});
    // The order matters: RegrasAntesDeGravar halves the number to get the group, so each pair must
    // stay together.
    lista("CFGDOC_TIPOVALOR", {{0, "Custos -> Débitos"},
                               {1, "Custos -> Créditos"},
                               {2, "Receitas -> Facturação"},
                               {3, "Receitas -> Recebimentos"},
                               {4, "Orçamentos -> Compra"},
                               {5, "Orçamentos -> Venda"},
                               {6, "Medições -> Fornecedores"},
                               {7, "Medições -> Clientes"}});
    lista("CFGDOC_SINAL", {{1, "Positivo"}, {-1, "Negativo"}});
    lista("CFGDOC_ACT_PCUSTO", {{0, "Não actualizar preço de custo"},
                                {1, "Actualizar Preço de Custo a PMC"},
                                {2, "Actualizar Preço de Custo a UPC"}});
    lista("CFGDOC_ACT_PVENDA", {{0, "Não actualizar"},
                                {1, "Actualizar se preço de custo baixar"},
                                {2, "Actualizar se preço de custo subir"},
                                {3, "Actualizar sempre"}});
    lista("CFGDOC_PRECO", {{-2, "Preço de Compra"},
                           {-1, "Preço de Custo"},
                           {1, "Preço de Venda 1"},
                           {2, "Preço de Venda 2"},
                           {3, "Preço de Venda 3"},
                           {4, "Preço de Venda 4"},
                           {5, "Preço de Venda 5"}});
    lista("CFGDOC_CAIXA", {{0, "Sem Movimento"}, {-1, "Débito"}, {1, "Crédito"}});
    lista("CFGDOC_PONTOS", {{0, "Sem Movimento"}, {1, "Somar"}, {-1, "Subtrair"}});
    lista("CFGDOC_LOTES", {{0, "Manual"}, {1, "FiFo"}, {2, "LiFo"}});
    // The sides and the audit file's classes are the documents' own lists.
    r.set(QLatin1String(kDestinosDocumento), DestinosDocumento());
    r.set(QLatin1String(kClassesSaftDocumento), ClassesSaftDocumento());

    TTableLookups& listas = TTableLookups::Of(dm);
    struct TLista {
        const char* nome;
        const char* tabela;
        const char* sql;
        const char* chave;
    };
    static const TLista kListas[] = {
        {"CFGDOC_ARMAZENS", "TAB_ARMAZENS", "CfgDoc.ListaArmazens", "ID"},
        {"CFGDOC_SERIES", "TAB_SERIES", "CfgDoc.ListaSeries", "SERIE_ID"},
        {"CFGDOC_TIPOS_DESCONTOS", "TAB_TIPODOC", "CfgDoc.ListaTiposDescontos", "CODIGO"},
        {"CFGDOC_TIPOS_VALES", "TAB_TIPODOC", "CfgDoc.ListaTiposVales", "CODIGO"},
    };
    // Unlike the fixed lists above, these are defined only if still absent, so opening the window
    // again does not repeat it. Two of them read TAB_TIPODOC itself, which is why the constructor
    // asks for changes to the types to be notified.
    for (const TLista& x : kListas)
        if (!listas.IsDefined(QLatin1String(x.nome)))
            listas.Define(QLatin1String(x.nome), QLatin1String(x.tabela), InvoicingSql(x.sql),
                          QLatin1String(x.chave), QStringLiteral("TEXTO"));
    // The bank accounts come with the treasury's tables.
    if (!listas.IsDefined(QStringLiteral("CFGDOC_CONTAS"))) {
        // A short reading transaction just for the check, ended before the list is defined.
        db::Transaction tr(dm.WorkDatabase(), db::TransactionOptions::reading());
        const bool contas =
            RelationHasFields(tr, QStringLiteral("TAB_CONTAS"),
                              {QStringLiteral("ID"), QStringLiteral("NUMERO"), QStringLiteral("DESIGNACAO")});
        tr.commit();
        // Without the table or one of its three fields, an empty list takes the name, so the field
        // that uses it still finds a list.
        if (contas)
            listas.Define(QStringLiteral("CFGDOC_CONTAS"), QStringLiteral("TAB_CONTAS"),
                          InvoicingSql("CfgDoc.ListaContas"), QStringLiteral("ID"), QStringLiteral("TEXTO"));
        else
            r.set(QStringLiteral("CFGDOC_CONTAS"), LookupList());
    }
}

} // namespace kv
