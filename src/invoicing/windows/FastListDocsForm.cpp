/*
 * Gives the quick document lists and their selection windows one shared implementation, driven by
 * a Familia record. The record says which side and category a window lists, its titles, its own
 * filter and its editor; optional entries can replace the query, columns, entity field or state
 * query. TFastListDocsForm turns it into the settings, SQL and grid columns of the base list, and
 * the small classes near the end only bind a record, a picker flag and a layout name. Lists are
 * then registered by class name, pickers by category and side.
 */
#include "invoicing/windows/FastListDocsForm.h"

#include "core/forms/windows/EnsureForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "documents/DocumentsSql.h"
#include "documents/engine/FastListDocs.h"
#include "invoicing/windows/DocFactForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"

namespace {

// These wrappers give the editors one common signature, returning TDocBaseForm*, so that a Familia
// can hold any of them. A record holds just the pointer: no editor is made until NewDoc calls it.
TDocBaseForm* EditorFactCli() {
    return EnsureDocFactCliForm();
}
TDocBaseForm* EditorFactFor() {
    return EnsureDocFactForForm();
}
TDocBaseForm* EditorOutrosCli() {
    return EnsureDocOutrosCliForm();
}
TDocBaseForm* EditorOutrosFor() {
    return EnsureDocOutrosForForm();
}
TDocBaseForm* EditorGuiasCli() {
    return EnsureDocGuiasCliForm();
}
TDocBaseForm* EditorGuiasFor() {
    return EnsureDocGuiasForForm();
}

// SQL conditions added to the list's query when the automatic filter is on. They name the alias V,
// so a query used with them must give that alias to the table holding ESTADO and FACTURADO.
const char* const kFechados = "(V.ESTADO=1)";
const char* const kGuiasPorFacturar = "(V.ESTADO=1) AND (V.FACTURADO=0)";

// In order: customers or not, category, list title, picker title, own filter, editor. The entries
// left out, such as select, colunas and campoEntidade, keep their defaults, and the methods below
// test for them before departing from the usual course.
const TFastListDocsForm::Familia kDocsCli{true,
                                          0,
                                          "LISTAGEM RÁPIDA DE DOCUMENTOS DE VENDAS",
                                          "Selecção de Documentos de Clientes",
                                          kFechados,
                                          EditorFactCli};
const TFastListDocsForm::Familia kDocsFor{false,
                                          0,
                                          "LISTAGEM RÁPIDA DE DOCUMENTOS DE COMPRAS",
                                          "Selecção de Documentos de Fornecedores",
                                          kFechados,
                                          EditorFactFor};
// Category 3 uses the same queries as category 0; only the CLASSE_DOC parameter tells them apart.
const TFastListDocsForm::Familia kListaOutrosCli{true,
                                            3,
                                            "LISTAGEM RÁPIDA DE DOCUMENTOS DIVERSOS A CLIENTES",
                                            "Selecção de Documentos Diversos de Clientes",
                                            kFechados,
                                            EditorOutrosCli};
const TFastListDocsForm::Familia kListaOutrosFor{false,
                                            3,
                                            "LISTAGEM RÁPIDA DE DOCUMENTOS DIVERSOS PARA FORNECEDORES",
                                            "Selecção de Documentos Diversos de Fornecedores",
                                            kFechados,
                                            EditorOutrosFor};
// Guides have the stricter filter: closed and also not yet invoiced, so an invoiced guide drops
// out while the automatic filter is on.
const TFastListDocsForm::Familia kListaGuiasCli{true,
                                           5,
                                           "LISTAGEM RÁPIDA DE DOCUMENTOS GUIAS A CLIENTES",
                                           "Selecção de Guias de Clientes",
                                           kGuiasPorFacturar,
                                           EditorGuiasCli};
const TFastListDocsForm::Familia kListaGuiasFor{false,
                                           5,
                                           "LISTAGEM RÁPIDA DE DOCUMENTOS GUIAS DE FORNECEDORES",
                                           "Selecção de Guias de Fornecedores",
                                           kGuiasPorFacturar,
                                           EditorGuiasFor};
// Settlements: their editors come later; until then a new one opens nothing.
const TFastListDocsForm::Familia kLiquidacoesCli{
    true,      2,      "LISTAGEM RÁPIDA DE LIQUIDAÇÕES DE CLIENTES", "Selecção de Liquidações de Clientes",
    kFechados, nullptr};
const TFastListDocsForm::Familia kLiquidacoesFor{false,
                                                 2,
                                                 "LISTAGEM RÁPIDA DE LIQUIDAÇÕES A FORNECEDORES",
                                                 "Selecção de Liquidações a Fornecedores",
                                                 kFechados,
                                                 nullptr};

} // namespace

TFastListDocsForm::TFastListDocsForm(TMyDM& dm, QWidget* parent, const Familia& familia, bool picker,
                                     const char* layout)
    : TFastListDocsBaseForm(dm, parent), m_familia(familia) {
    // The supplier lists and the pickers keep their layout with the customers' list.
    setObjectName(QString::fromLatin1(layout));
    // Called here and not from the base constructor, where the overrides of this class could not
    // be reached yet and m_familia would not be set. The object name comes first because the saved
    // layout goes by it.
    FormCreate();
    if (picker) FormCreatePicker(QString::fromUtf8(familia.tituloPicker));
}

// Hands the record's side and category to the base class, which keeps them in its own fields.
void TFastListDocsForm::InitListMode() {
    ModoClientes = m_familia.clientes;
    TipoDocumento = m_familia.categoria;
    setWindowTitle(QString::fromUtf8(m_familia.titulo));
}

// Picks the query, most specific first: the family's own, then the settlements', then the general
// one. Each of the first two returns early because CLASSE_DOC is set for the general query alone.
void TFastListDocsForm::SetListSQL() {
    // The data set is closed before its SQL is replaced, as the open rows belong to the old query.
    ibtDocList->close();
    if (m_familia.select) {
        ibtDocList->setSelectSql(m_familia.select());
        return;
    }
    if (m_familia.categoria == 2) {
        ibtDocList->setSelectSql(
            DocumentsSql(m_familia.clientes ? "FastListDocs.LiquidacoesCli" : "FastListDocs.LiquidacoesFor"));
        return;
    }
    ibtDocList->setSelectSql(
        DocumentsSql(m_familia.clientes ? "FastListDocs.DocumentosCli" : "FastListDocs.DocumentosFor"));
    // Set after the text, since the parameter belongs to the new query. Customer guides, for
    // example, read DocumentosCli with CLASSE_DOC = 5.
    ibtDocList->setParam(QStringLiteral("CLASSE_DOC"), m_familia.categoria);
}

// Adjusts the columns already in VistaLista to the family. Number formats come first and apply
// whether or not the family brings its own columns; a family with colunas then takes over
// completely and the changes below are skipped.
void TFastListDocsForm::SetupListColumns() {
    kv::ui::TGridView& v = VistaLista;
    if (m_familia.quantidades) {
        // "#,##0." and a zero per decimal the company gives quantities; none: as they are.
        const int casas = DataModule().cfgA_DECIMAIS_QTD;
        // With 3 decimals the format is "#,##0.000", so 1234.5 shows three decimal places. A field
        // the query does not return is skipped.
        if (casas > 0)
            for (const char* f : {"QTD_TOTAL", "QTD_SATISFEITA", "QTD_PENDENTE"})
                if (kv::Field* c = ibtDocList->findField(QString::fromLatin1(f)))
                    c->setDisplayFormat(QStringLiteral("#,##0.") + QString(casas, QLatin1Char('0')));
        for (const char* f : {"PER_SATISFEITA", "PER_PENDENTE"})
            if (kv::Field* c = ibtDocList->findField(QString::fromLatin1(f)))
                c->setDisplayFormat(QStringLiteral("#,##0.00 %"));
    }
    if (m_familia.colunas) {
        m_familia.colunas(v);
        return;
    }
    // Inserts a column right after the named one, or at the end if that one is missing. Inserting
    // can move the whole list in memory, so a pointer obtained from v.column() must not be kept
    // across a call.
    auto inserirDepois = [&v](const char* depois, kv::ui::TGridViewColumn c) {
        for (int i = 0; i < v.columns.size(); ++i)
            if (v.columns[i].field == QLatin1String(depois)) {
                v.columns.insert(i + 1, c);
                return;
            }
        v.columns.append(c);
    };
    // Builds a check box column in the band "DIVERSOS". Captions are read as Latin-1 here while
    // the source text is UTF-8, so only plain ASCII titles come out right; accented ones need
    // fromUtf8, as with "NÚMERO" below.
    const auto verificado = [](const char* campo, const char* titulo) {
        kv::ui::TGridViewColumn c;
        c.field = QString::fromLatin1(campo);
        c.caption = QString::fromLatin1(titulo);
        c.band = QStringLiteral("DIVERSOS");
        c.checkBox = true;
        return c;
    };
    if (m_familia.categoria == 2) {
        inserirDepois("OBS1", verificado("CC_OK", "CC OK?"));
        // Depends on the line before: CC_OK must already be there to serve as the anchor. The
        // result is OBS1, CC_OK, CB_OK; in the opposite order CB_OK would land at the end of the
        // grid.
        inserirDepois("CC_OK", verificado("CB_OK", "CB OK?"));
        // The result of column() is used directly, so the columns named from here on must exist in
        // VistaLista.
        v.column(QStringLiteral("T_DESCONTO"))->caption = QStringLiteral("DESCONTO");
        for (const char* f : {"T_DESCONTO_FINAL", "T_LIQUIDO"}) {
            kv::ui::TGridViewColumn* c = v.column(QString::fromLatin1(f));
            // Hidden and also withdrawn from the user's column choice, so that they cannot be
            // brought back. The two OBRA columns below only lose the choice; their visibility is
            // left as it was.
            c->visible = false;
            c->customizable = false;
        }
        for (const char* f : {"OBRA_ID", "NOME_OBRA"}) v.column(QString::fromLatin1(f))->customizable = false;
        return;
    }
    if (m_familia.categoria == 5) {
        // Last of the band "DOCUMENTO".
        kv::ui::TGridViewColumn f;
        f.field = QStringLiteral("FACTURADO");
        f.caption = QStringLiteral("FACTURADO?");
        f.band = QStringLiteral("DOCUMENTO");
        f.checkBox = true;
        inserirDepois("TOTAL", f);
    } else {
        // Sales, purchases and other documents, categories 0 and 3, get the account check; guides
        // get the invoiced mark instead.
        v.column(QStringLiteral("NUMERO"))->caption = QString::fromUtf8("NÚMERO");
        inserirDepois("OBS1", verificado("CC_OK", "CC OK?"));
    }
    // A supplier's document carries his own number and date, so these two columns are shown and
    // may be customised. Settlements have returned before this point and are not affected.
    if (!m_familia.clientes)
        for (const char* f : {"DATA_ORIGEM", "NUMERO_ORIGEM"}) {
            kv::ui::TGridViewColumn* c = v.column(QString::fromLatin1(f));
            c->visible = true;
            c->customizable = true;
        }
}

void TFastListDocsForm::NewDoc() {
    // The editor opens on the user's last type; a kind whose editor is not registered yet
    // opens nothing.
    TDocBaseForm* editor = nullptr;
    // An editor given as a function wins. Otherwise a registered window is looked up by its key,
    // and the cast yields null if that window is not a document editor, in which case nothing
    // opens.
    if (m_familia.editor)
        editor = m_familia.editor();
    else if (m_familia.editorChave && HasRegisteredWindow(QString::fromLatin1(m_familia.editorChave)))
        editor =
            qobject_cast<TDocBaseForm*>(EnsureRegisteredWindow(QString::fromLatin1(m_familia.editorChave)));
    if (editor) editor->Execute(QString());
}

kv::SqlCondition TFastListDocsForm::BuildDocListFilter(const QVariant& AEntidade, bool AAutoFilter,
                                                       const QString& ASerie, const QVariant& AObra) {
    // Without an entity field of its own the family uses the base filter. Otherwise the filter is
    // built on that field. Mind the order: FiltroListaDocs takes the work before the series, the
    // reverse of this method's parameters.
    if (!m_familia.campoEntidade)
        return TFastListDocsBaseForm::BuildDocListFilter(AEntidade, AAutoFilter, ASerie, AObra);
    return FiltroListaDocs(AEntidade, AObra, ASerie, AAutoFilter ? GetAutoFilter() : QString(),
                           QString::fromLatin1(m_familia.campoEntidade));
}

// The record's own condition, which BuildDocListFilter adds only when the automatic filter is
// asked for.
QString TFastListDocsForm::GetAutoFilter() {
    return QString::fromLatin1(m_familia.filtroProprio);
}

// Lets a document be printed only if its state in the database is above zero. The state is read
// afresh and not taken from the grid, whose row may be out of date.
bool TFastListDocsForm::CanPrintDoc(int ANumero, int AAno, const QString& ATipoDoc, const QString& ASerie,
                                    const QString& AVersao) {
    // An open settlement may be printed, sent and written to PDF.
    if (m_familia.categoria == 2)
        return TFastListDocsBaseForm::CanPrintDoc(ANumero, AAno, ATipoDoc, ASerie, AVersao);
    // Stays at -1 if no document matches or the read fails, so the answer is then no. A state of 0
    // also gives no, and 1 gives yes.
    int estado = -1;
    DataModule().Guard([&] {
        kv::db::Transaction tr(DataModule().WorkDatabase(), kv::db::TransactionOptions::reading());
        kv::db::Query q(tr, m_familia.estado ? m_familia.estado()
                                             : DocumentsSql("FastListDocs.EstadoDoDocumento"));
        // Built only for the series it works out; the other key parts go into the query as they
        // were received.
        const kv::SqlCondition chave = DocKeyFilter(ANumero, ATipoDoc, AAno, ASerie);
        q.setParam(QStringLiteral("NUMERO"), ANumero);
        q.setParam(QStringLiteral("TIPO_DOC"), ATipoDoc);
        q.setParam(QStringLiteral("ANO"), AAno);
        // An invalid series is looked for as "-", as every document key is.
        q.setParam(QStringLiteral("SERIE"), chave.params.value(QStringLiteral("DK_SERIE")));
        // Not every state query has a version parameter, so it is set only where the query names
        // it.
        if (q.hasParam(QStringLiteral("VERSAO"))) q.setParam(QStringLiteral("VERSAO"), AVersao);
        q.execute();
        if (q.next()) estado = q.value(0).toInt();
        tr.commit();
    });
    return estado > 0;
}

// Hides the family's fixed columns and remembers it. The flag is not lowered again, so each later
// layout restore hides them too. A family without such columns is left alone.
void TFastListDocsForm::ApplyExtraAutoFilter() {
    if (!m_familia.colunasFixas) return;
    m_colunasFixasEscondidas = true;
    EsconderColunasFixas();
}

void TFastListDocsForm::RestoreGridLayout(int AUserId) {
    // The saved layout goes first because it can make columns visible again; hiding them before it
    // would have no lasting effect.
    TFastListDocsBaseForm::RestoreGridLayout(AUserId);
    // A layout saved before, or by another user, does not bring them back.
    if (m_colunasFixasEscondidas) EsconderColunasFixas();
}

void TFastListDocsForm::EsconderColunasFixas() {
    // The names are separated by semicolons and empty parts are dropped, so "A;B;" hides A and B.
    for (const QString& f :
         QString::fromLatin1(m_familia.colunasFixas).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        DocListGrid->setColumnVisible(f, false);
        DocListGrid->setColumnCustomizable(f, false);
    }
}

// The classes differ only in their constructor arguments, so one macro writes all the
// constructors. It is undefined after the last use.
#define KV_FAST_LIST_CTOR(Nome, familia, picker, layout)                                                     \
    Nome::Nome(TMyDM& dm, QWidget* parent) : TFastListDocsForm(dm, parent, familia, picker, layout) {}

// Arguments: class, record, picker or not, layout name. TSelectDocsForForm, for instance, lists
// purchases from kDocsFor, opens as a picker and shares its layout with TFastListDocsCliForm.
// Renaming a layout text would part its windows from the layouts already saved.
KV_FAST_LIST_CTOR(TFastListDocsCliForm, kDocsCli, false, "TFastListDocsCliForm")
KV_FAST_LIST_CTOR(TFastListDocsForForm, kDocsFor, false, "TFastListDocsCliForm")
KV_FAST_LIST_CTOR(TFastListOutrosCliForm, kListaOutrosCli, false, "TFastListOutrosCliForm")
KV_FAST_LIST_CTOR(TFastListOutrosForForm, kListaOutrosFor, false, "TFastListOutrosCliForm")
KV_FAST_LIST_CTOR(TFastListGuiasCliForm, kListaGuiasCli, false, "TFastListGuiasCliForm")
KV_FAST_LIST_CTOR(TFastListGuiasForForm, kListaGuiasFor, false, "TFastListGuiasCliForm")
KV_FAST_LIST_CTOR(TSelectDocsCliForm, kDocsCli, true, "TFastListDocsCliForm")
KV_FAST_LIST_CTOR(TSelectDocsForForm, kDocsFor, true, "TFastListDocsCliForm")
KV_FAST_LIST_CTOR(TSelectOutrosCliForm, kListaOutrosCli, true, "TFastListOutrosCliForm")
KV_FAST_LIST_CTOR(TSelectOutrosForForm, kListaOutrosFor, true, "TFastListOutrosCliForm")
KV_FAST_LIST_CTOR(TSelectGuiasCliForm, kListaGuiasCli, true, "TFastListGuiasCliForm")
KV_FAST_LIST_CTOR(TSelectGuiasForForm, kListaGuiasFor, true, "TFastListGuiasCliForm")
KV_FAST_LIST_CTOR(TFastListLiquidacoesCliForm, kLiquidacoesCli, false, "TFastListLiquidacoesCliForm")
KV_FAST_LIST_CTOR(TFastListLiquidacoesForForm, kLiquidacoesFor, false, "TFastListLiquidacoesCliForm")
KV_FAST_LIST_CTOR(TSelectRecibosForm, kLiquidacoesCli, true, "TFastListLiquidacoesCliForm")
KV_FAST_LIST_CTOR(TSelectPagamentosForm, kLiquidacoesFor, true, "TFastListLiquidacoesCliForm")
#undef KV_FAST_LIST_CTOR

TFastListDocsBaseForm* GetSelectDocsCliForm() {
    // The picker functions return the base type, so that RegisterSelectDocsForm can take any of
    // them. EnsureCompanyForm supplies the form when the function is called, not at registration.
    return EnsureCompanyForm<TSelectDocsCliForm>();
}
TFastListDocsBaseForm* GetSelectDocsForForm() {
    return EnsureCompanyForm<TSelectDocsForForm>();
}
TFastListDocsBaseForm* GetSelectOutrosCliForm() {
    return EnsureCompanyForm<TSelectOutrosCliForm>();
}
TFastListDocsBaseForm* GetSelectOutrosForForm() {
    return EnsureCompanyForm<TSelectOutrosForForm>();
}
TFastListDocsBaseForm* GetSelectGuiasCliForm() {
    return EnsureCompanyForm<TSelectGuiasCliForm>();
}
TFastListDocsBaseForm* GetSelectGuiasForForm() {
    return EnsureCompanyForm<TSelectGuiasForForm>();
}

// Settlement pickers: receipts are the customers' side and payments the suppliers' side of
// category 2.
TFastListDocsBaseForm* GetSelectRecibosForm() {
    return EnsureCompanyForm<TSelectRecibosForm>();
}
TFastListDocsBaseForm* GetSelectPagamentosForm() {
    return EnsureCompanyForm<TSelectPagamentosForm>();
}

// Makes the windows known to the rest of the program. It stores classes and functions only, so it
// can run before any list is opened.
void RegisterFastListDocs() {
    const auto lifetime = TWindowLifetime::PerCompany;
    // Each list is registered under its own class name, even where it shares the layout name of
    // the customers' list.
    RegisterWindow<TFastListDocsCliForm>(QStringLiteral("TFastListDocsCliForm"), lifetime, true);
    RegisterWindow<TFastListDocsForForm>(QStringLiteral("TFastListDocsForForm"), lifetime, true);
    RegisterWindow<TFastListOutrosCliForm>(QStringLiteral("TFastListOutrosCliForm"), lifetime, true);
    RegisterWindow<TFastListOutrosForForm>(QStringLiteral("TFastListOutrosForForm"), lifetime, true);
    RegisterWindow<TFastListGuiasCliForm>(QStringLiteral("TFastListGuiasCliForm"), lifetime, true);
    RegisterWindow<TFastListGuiasForForm>(QStringLiteral("TFastListGuiasForForm"), lifetime, true);
    // The flag here is true for suppliers, the opposite of the first entry of a Familia, where
    // true means customers. Category 0 with true therefore gives the purchases picker. The
    // categories must be those of the records: 0, 2, 3 and 5.
    RegisterSelectDocsForm(0, false, GetSelectDocsCliForm);
    RegisterSelectDocsForm(0, true, GetSelectDocsForForm);
    RegisterSelectDocsForm(3, false, GetSelectOutrosCliForm);
    RegisterSelectDocsForm(3, true, GetSelectOutrosForForm);
    RegisterSelectDocsForm(5, false, GetSelectGuiasCliForm);
    RegisterSelectDocsForm(5, true, GetSelectGuiasForForm);
    RegisterWindow<TFastListLiquidacoesCliForm>(QStringLiteral("TFastListLiquidacoesCliForm"), lifetime,
                                                true);
    RegisterWindow<TFastListLiquidacoesForForm>(QStringLiteral("TFastListLiquidacoesForForm"), lifetime,
                                                true);
    // Receipts answer for category 2 with false, payments for category 2 with true.
    RegisterSelectDocsForm(2, false, GetSelectRecibosForm);
    RegisterSelectDocsForm(2, true, GetSelectPagamentosForm);
}
