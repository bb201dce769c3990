#pragma once

// The one way an editor, a batch, a test or a bench gets a working document: what a
// category of documents is made of (TDocKind), the data sets and memory tables of one
// side of it (MakeDocTables) and the binding of a document object to them
// (TDocumento::Bind).

#include "documents/engine/DocClass.h"
#include "platform/data/LookupLists.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class TMyDM;

namespace kv {
class FibDataSet;
class MemTable;
class TMasterDetailLink;
} // namespace kv

// One category of documents: its tables, keys, procedures and memory tables. Table
// and procedure names come only from here, never from text a user typed.
struct TDocKind {
    QList<TTipoDocumento> Categorias; // the categories that share the kind
    QString Master;                   // header table
    QString Gerador;                  // key generator of the header
    QStringList Chave;                // the document key, in the header and its details
    QString Linhas, Ivas, Grelhas, NumSeries, Lotes, Notas, Anexos, Pagamentos;
    // The order of the stored lines; notes and attachments hang from the master's ID
    // (PARENT_ID) or, when false, from its key (DOC_TIPO_DOC, DOC_SERIE, DOC_ANO, DOC_NUMERO).
    QString OrdemLinhas = QStringLiteral("D.LINHA");
    bool NotasPorId = true;
    QString ProcLocalizar;                    // the key's ID, null when there is none
    QString ProcLancarCCCli, ProcLancarCCFor; // current account, by side
    QString ProcLancarObra;                   // works
    QString ProcStocks;                       // the stock movement rows of a closed document
    QString ProcAnular;                       // reopening and voiding
    int TipoRelatorio = 0;                    // report kind of its print-outs
    QString ListaRapidaCli, ListaRapidaFor;   // fast-list views, by side
    // Access key of the editor of a category and side (the stock reversal checks its
    // change right).
    int (*AcessoEditor)(TTipoDocumento, TTipoEntidade) = nullptr;
    // The select of the stored lines when the kind reads more with them (the orders'
    // control values), with the kit's four key parameters; empty: the kit's.
    QString SelectLinhas;
    // The movement rows a closing writes and the stock posting applies ("Lançar em
    // Stocks" counts them).
    QString Movimentos = QStringLiteral("STOCK_MOVIMENTOS");
    // Tables of the document beyond its details that "Marcar para Sincronização" stamps too.
    QStringList SincronizarTambem;
    // Detail tables of the kind beyond the kit's (a production's labour rows), in LINHA
    // order: they follow the master as the others do, and are stamped with them.
    QStringList DetalhesExtra;
    // Fields of the memory line table and of the memory VAT summary.
    void (*DefinirLinhas)(kv::MemTable&) = nullptr;
    void (*DefinirIvas)(kv::MemTable&) = nullptr;
    // Stored cost rows of the lines and of the document (budgets), and their memory record.
    QString Custos;
    void (*DefinirCustos)(kv::MemTable&) = nullptr;
    // The stored detail rows take their ID from the table's trigger: a save that writes
    // thousands of rows does not ask the generator once per row first.
    bool IdDosDetalhesPeloGatilho = false;
    // The header columns a copy leaves as they are (what makes the stored document a new
    // one: its key, state, postings, signature, stamps and the period of its date, and the
    // entity's keys, which follow the entity the document has), and those it also leaves
    // on the customers' side (their own origin number and date; suppliers' take the
    // source's). Every kind starts from the commercial documents' list; a kind adds its own
    // columns to it or declares another.
    QStringList NaoCopiadas = NaoCopiadasComerciais();
    QStringList NaoCopiadasCliente = {QStringLiteral("NUMERO_ORIGEM"), QStringLiteral("DATA_ORIGEM")};
    // A version (VERSAO) in the key after the number: the master, its details and every
    // delete stand on the version as well.
    bool TemVersao() const { return Chave.contains(QStringLiteral("VERSAO")); }
    // The columns a copy on a side leaves as they are: NaoCopiadas, and NaoCopiadasCliente
    // but on the suppliers' side.
    QStringList ColunasNaoCopiadas(TTipoEntidade lado) const;
    // The commercial documents' list of NaoCopiadas.
    static QStringList NaoCopiadasComerciais();

    // The kind of a category (of its side, for the settlements, whose tables are the
    // side's); null for a category no kind covers yet.
    static const TDocKind* Of(TTipoDocumento categoria, TTipoEntidade lado = teCliente);
    // Kinds of the later subsystems (orders, stock documents, budgets …), which the
    // document kit cannot name: registered once at start-up, for each of the kind's
    // categories and every side, or for one side (which then wins over the every-side
    // one). A later registration of the same category and side replaces the earlier one;
    // the kit's own kinds cannot be replaced.
    static void Registar(const TDocKind& kind);
    static void Registar(const TDocKind& kind, TTipoEntidade lado);
    // The report kind of a category's print-outs (TAB_TIPODOC.TIPO_DOC); 0 for none.
    static int TipoRelatorioDaCategoria(int categoria);
    // The entity table of a side: customers or suppliers.
    static QString Entidades(TTipoEntidade lado);
    QString ListaRapida(TTipoEntidade lado) const {
        return lado == teFornecedor ? ListaRapidaFor : ListaRapidaCli;
    }
};

// The document classes of the tax audit file a type of category 0 may have (code →
// name), registered as the lookup list kClassesSaftDocumento.
kv::LookupList ClassesSaftDocumento();
inline constexpr const char* kClassesSaftDocumento = "CLASSES_SAFT_DOC";

// The categories of document types (TIPO_DOC) and their sides (DESTINO), by name, as
// the lookup lists kCategoriasDocumento and kDestinosDocumento.
kv::LookupList CategoriasDocumento();
kv::LookupList DestinosDocumento();
inline constexpr const char* kCategoriasDocumento = "CATEGORIAS_DOC";
inline constexpr const char* kDestinosDocumento = "DESTINOS_DOC";

// The condition of a type list (alias T) on a set of categories, with bound values;
// no category gives a condition that lists nothing.
SqlCondition CondicaoCategorias(const QList<TTipoDocumento>& categorias);

// The memory line of the commercial documents: every field the editors and the engine
// share, with the sizes the stored line takes.
void DefineMemDocLinhas(kv::MemTable& t);
// The same with a description of another length (a budget line's is 1024).
void DefineMemDocLinhas(kv::MemTable& t, int ATamanhoDescricao);
// The memory VAT summary of a document.
void DefineMemDocIvas(kv::MemTable& t);
// The memory lines of a settlement: one per open or settled current-account item.
void DefineMemLiquidacaoLinhas(kv::MemTable& t);

// The data sets and memory tables of one category and side, owned by this object. The
// master stands on at most one document: the one of its key parameters (TIPO_DOC, SERIE,
// NUMERO, ANO, and VERSAO for a kind with versions). Nothing is open until Open().
class TDocTables : public QObject {
    Q_OBJECT
public:
    TDocTables(TMyDM& dm, const TDocKind& kind, TTipoDocumento categoria, TTipoEntidade lado,
               QObject* parent = nullptr);

    const TDocKind& Kind;
    const TTipoDocumento Categoria;
    const TTipoEntidade Lado;

    // The document and its stored details, keyed by the master's key parameters.
    kv::FibDataSet *Master, *Linhas, *Ivas, *Grelhas, *NumSeries, *Lotes;
    // Notes, attachments (without their contents) and point-of-sale payments of the
    // stored master (by its ID or key); opened by the windows that show them. Notes and
    // attachments follow the master through their links once turned on.
    kv::FibDataSet *Notas, *Anexos, *Pagamentos;
    kv::TMasterDetailLink *LigacaoNotas, *LigacaoAnexos;
    // What the engine reads: the category's types of the side, the series counter, the
    // company settings, the current user's options, VAT rates, the side's entities,
    // works, staff, currencies, warehouses, articles (inactive ones too) with their prices, their
    // components, size/colour references and serial numbers.
    kv::FibDataSet *TiposDoc, *TipoDocSeries, *CfgGeral, *Users, *TabIvas, *Entidades, *Obras, *Pessoal,
        *Moedas, *Armazens, *Artigos, *ArtigosCompostos, *ArtigosGrelhas, *ArtigosNumSeries;
    // The memory lines, a second cursor on them by parent line, and the VAT summary.
    kv::MemTable *MemLinhas, *MemTmpLinhas, *MemIvas;
    // A kind with cost rows: the stored ones (following the master), the memory rows of
    // the lines and of the document, each with a second cursor; null otherwise.
    kv::FibDataSet* Custos = nullptr;
    // The kind's extra details (DetalhesExtra), by table; null for a table it lacks.
    QHash<QString, kv::FibDataSet*> Extras;
    kv::FibDataSet* Extra(const QString& tabela) const { return Extras.value(tabela); }
    kv::MemTable *MemCustosLinhas = nullptr, *MemTmpCustosLinhas = nullptr, *MemCustosDoc = nullptr,
                 *MemTmpCustosDoc = nullptr;

    // Opens what the engine reads and the memory tables, in the editors' order; throws
    // the data layer's error when a table cannot be opened (nothing stays open then).
    void Open();
    // Closes everything for good.
    void Close();

private:
    // The stored details take the key of the document the master stands on (none while
    // a new one is typed).
    void SeguirMaster();
    QList<kv::FibDataSet*> detalhes() const;
    kv::FibDataSet* novo(kv::db::Database& db, const QString& sql, const QString& tabela = {});
    kv::FibDataSet* detalhe(const QString& tabela, const QString& ordem);
    TMyDM& m_dm;
};

// The tables of a category and side, owned by parent; throws std::invalid_argument for
// a category without a kind.
TDocTables* MakeDocTables(TMyDM& dm, TTipoDocumento categoria, TTipoEntidade lado, QObject* parent = nullptr);
