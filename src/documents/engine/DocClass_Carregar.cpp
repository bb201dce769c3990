// Loading a stored document into the memory tables, and copying the lines of other
// documents (with their grid rows, serial numbers and lots) into the current one.
#include "core/common/engine/FibDataSets.h"
#include "core/session/engine/MainModule.h"
#include "documents/DocumentsSql.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocFields.h"
#include "documents/engine/LinhaMedida.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/Rounding.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <chrono>
#include <cmath>
#include <optional>

using namespace kv;
using namespace kv::docfields;

namespace {

// Names are Latin-1 literals turned into QString by L. The type also serves the short levy list in
// SetLoadLinhasFields, where the stored name is looked up in the article table instead of the
// stored line.
struct ColunaLida {
    const char* stored;
    const char* memory;
};

// Stored line column and memory line field; each is copied when both tables have it.
const ColunaLida kColunasLidas[] = {
    {"CODIGO", "Codigo"},
    {"TIPO_CODIGO", "TIPO_CODIGO"},
    {"DESCRICAO", "Descricao"},
    {"QTD", "Qtd"},
    {"UNIDADE", "Un"},
    {"PRECO", "Preco"},
    {"PRECO_BASE", "Preco_Base"},
    {"DESCONTO_1", "Desconto_1"},
    {"DESCONTO_2", "Desconto_2"},
    {"DESCONTO_3", "Desconto_3"},
    {"TOTAL", "Total"},
    {"TOTAL_BASE", "Total_Base"},
    {"IVA_TAXA", "Taxa_Iva"},
    {"IVA_ID", "Iva"},
    {"LINHA", "Linha"},
    {"CUSTO_UN", "Custo_Un"},
    {"CUSTO_TOTAL", "Custo_Total"},
    {"PARENT_LINHA", "Parent_Linha"},
    {"TEM_LINHAS", "Tem_Linhas"},
    {"READ_ONLY", "ReadOnly"},
    {"QTD_ABC", "Qtd_ABC"},
    {"QTD_A", "Qtd_A"},
    {"QTD_B", "Qtd_B"},
    {"QTD_C", "Qtd_C"},
    {"QTD_TOTAL", "QtdTotal"},
    {"QTD_FACTOR", "QtdFactor"},
    {"ILIQUIDO", "Iliquido"},
    {"VALOR_DESCO", "VDesco"},
    {"VALOR_DESCO_FINAL", "VDescoFinal"},
    {"VALOR_IVA", "VIva"},
    {"INCIDENCIA", "VIncidencia"},
    {"LUCRO_VALOR", "Lucro_Valor"},
    {"LUCRO_PERCENT", "Lucro_Per"},
    {"IVA_OBS", "IVA_OBS"},
    {"OBS", "OBS"},
    {"LOTE", "LOTE"},
    // A line that is one grid reference keeps its column and row.
    {"HOR", "HOR"},
    {"VER", "VER"},
    {"REF_DOCUMENTO", "REF_DOCUMENTO"},
    {"REF_DOC_ANO", "REF_ANO"},
    {"REF_DOC_NUMERO", "REF_NUMERO"},
    {"REF_DOC_TIPO_DOC", "REF_TIPO_DOC"},
    {"REF_DOC_SERIE", "REF_SERIE"},
    {"REF_DOC_LINHA", "REF_DOC_LINHA"},
    {"ECO_VALOR", "EcoValor"},
    {"T_ECO_VALOR", "T_EcoValor"},
    {"ECO_REEE", "EcoREEE"},
    {"T_ECO_REEE", "T_EcoREEE"},
    {"DIREITOS_AUTOR", "DireitosAutor"},
    {"T_DIREITOS_AUTOR", "T_DireitosAutor"},
    {"USER1C", "USER1C"},
    {"USER2C", "USER2C"},
    {"USER3C", "USER3C"},
    {"USER4C", "USER4C"},
    {"USER5C", "USER5C"},
    {"USER6C", "USER6C"},
    {"USER1N", "USER1N"},
    {"USER2N", "USER2N"},
    {"USER3N", "USER3N"},
    {"USER1D", "USER1D"},
    {"USER2D", "USER2D"},
    {"USER3D", "USER3D"},
    {"MOVIMENTA_PONTOS", "MOVIMENTA_PONTOS"},
    {"PONTOS_EXTRA", "PONTOS_EXTRA"},
    {"TIPO_PONTOS", "TIPO_PONTOS"},
    {"TOTAL_PONTOS", "TOTAL_PONTOS"},
    {"VENDEDOR_ID", "Vendedor"},
    {"PESO_UN", "PESO_UN"},
    {"PESO_TOTAL", "PESO_TOTAL"},
    {"VOLUME_UN", "VOLUME_UN"},
    {"VOLUME_TOTAL", "VOLUME_TOTAL"},
    {"IS_REFERENCIA", "IS_REFERENCIA"},
    {"TEM_GRELHAS", "Tem_Grelhas"},
    {"TEM_SERIES", "Tem_Series"},
    {"TEM_LOTES", "Tem_Lotes"},
    {"IRS_DEDUZIR", "IRS_DEDUZIR"},
};

// Stored line columns the load reads besides those it copies.
constexpr std::array<const char*, 4> kGuardadosDaLinha = {"REF_ARTIGO", "CODIGO_ARTIGO", "DATA_ENTREGA",
                                                           "ARMAZEM_ID"};

// The memory fields of a line's link to its origin.
const char* const kLigacoesOrigem[] = {"REF_DOCUMENTO", "REF_ANO",   "REF_NUMERO",
                                       "REF_TIPO_DOC",  "REF_SERIE", "REF_DOC_LINHA"};

// Suits ASCII column and field names only in meaning byte for byte. Texts with accents in this
// code use QStringLiteral instead, which keeps them as Unicode.
QString L(const char* s) {
    return QString::fromLatin1(s);
}

// Both sides share one name here, unlike kColunasLidas. A column missing from either table is
// skipped in silence, so one list serves stored tables and origin queries with different columns.
// The target row must already be in insert or edit state.
void CopiarColunas(DataSet* from, DataSet* to, std::initializer_list<const char*> columns) {
    for (const char* c : columns) {
        Field* src = FieldOf(from, L(c));
        Field* dst = FieldOf(to, L(c));
        if (src && dst) dst->setValue(src->value());
    }
}

// Null counts as not editing, so callers can ask it of a master table that may not be bound.
bool Editando(DataSet* ds) {
    return ds && ds->isEditing();
}

// The lines of a measurement report an invoice takes: those that measured something and
// the chapters they stand under (by chapter code: 001 over 001.02 and 001.02.03).
QSet<int> LinhasMedidas(DataSet* q) {
    // One row of the report reduced to what the selection needs, so that lines and chapters can be
    // compared without moving the query back and forth.
    struct Linha {
        int linha;
        QString capitulo;
        bool eCapitulo, medida;
    };
    // The whole query is walked first, because a chapter can only be judged once the lines under
    // it are known. The query is left at its end, so the caller has to go back to the first row.
    QVector<Linha> todas;
    for (q->first(); !q->eof(); q->next())
        todas.append({q->value(QStringLiteral("LINHA")).toInt(),
                      q->value(QStringLiteral("CAPITULO")).toString().trimmed(),
                      q->value(QStringLiteral("CAPITULO_ORC")).toInt() != 0,
                      q->value(QStringLiteral("MEDICAO_QTD")).toDouble() != 0 ||
                          q->value(QStringLiteral("MEDICAO_VALOR")).toDouble() != 0});
    // Measured lines go in directly. A quantity or a value other than zero is enough, so a line
    // measured by value alone is taken too.
    QSet<int> r;
    for (const Linha& a : todas)
        if (!a.eCapitulo && a.medida) r.insert(a.linha);
    for (const Linha& c : todas) {
        // A chapter without a code could not be matched to its lines by prefix, so it stays out.
        if (!c.eCapitulo || c.capitulo.isEmpty()) continue;
        // The dot closes the code: 001 becomes "001.", which matches 001.02 and 001.02.03 but not
        // 0010.01.
        const QString prefixo = c.capitulo + QLatin1Char('.');
        for (const Linha& a : todas)
            if (!a.eCapitulo && a.medida && a.capitulo.startsWith(prefixo)) {
                r.insert(c.linha);
                // One measured line is enough to bring the chapter in, so the search ends at the
                // first match.
                break;
            }
    }
    return r;
}

// A stretch in which the engine writes one memory table by itself: the document is
// working and loading, the table's controls are off, its indexes suspended (sorted
// once at the end) and, for the line table, the editor's events detached. Everything
// goes back as it was, the loading flag to its previous value, on every way out.
class CargaScope {
public:
    // The previous loading flag is read in the initialiser list, before the body sets it, which
    // lets scopes nest: an inner one ends with the flag still true if the outer one had set it.
    CargaScope(TDocumento& doc, MemTable* table, bool detachEvents)
        : m_doc(doc), m_table(table), m_wasLoading(doc.IsDocLoading()) {
        m_doc.BeginWorking();
        m_doc.SetIsDocLoading(true);
        // Without a table only the working counter and the loading flag are handled; LoadIvas uses
        // the scope this way and switches the controls off separately.
        if (!m_table) return;
        m_table->disableControls();
        // Remembers whether this scope did the suspending. If the indexes were already suspended,
        // the outer holder resumes them, not this destructor.
        m_suspended = !m_table->indexesSuspended();
        if (m_suspended) m_table->suspendIndexes();
        if (detachEvents) {
            m_events = true;
            // The members start empty, so each swap leaves the table with no handler and keeps the
            // editor's one here. The same swaps in the destructor reverse it.
            std::swap(m_afterPost, m_table->afterPost);
            std::swap(m_afterScroll, m_table->afterScroll);
            std::swap(m_beforeInsert, m_table->beforeInsert);
            std::swap(m_beforePost, m_table->beforePost);
            std::swap(m_onNewRecord, m_table->onNewRecord);
        }
    }
    // The order matters: an unfinished row is cancelled while the handlers are still detached,
    // then the handlers return, the indexes are resumed and the controls come back last, when the
    // table is consistent again. The working count ends after the flag is restored.
    ~CargaScope() {
        if (m_table) {
            if (m_table->isEditing()) m_table->cancel();
            if (m_events) {
                std::swap(m_afterPost, m_table->afterPost);
                std::swap(m_afterScroll, m_table->afterScroll);
                std::swap(m_beforeInsert, m_table->beforeInsert);
                std::swap(m_beforePost, m_table->beforePost);
                std::swap(m_onNewRecord, m_table->onNewRecord);
            }
            if (m_suspended) m_table->resumeIndexes();
            m_table->enableControls();
        }
        m_doc.SetIsDocLoading(m_wasLoading);
        m_doc.EndWorking();
    }
    CargaScope(const CargaScope&) = delete;
    CargaScope& operator=(const CargaScope&) = delete;

private:
    TDocumento& m_doc;
    // A guarded pointer: should the table be destroyed during the stretch, it becomes null and the
    // destructor skips the table part.
    QPointer<MemTable> m_table;
    bool m_wasLoading;
    bool m_suspended = false;
    bool m_events = false;
    DataSet::Handler m_afterPost, m_afterScroll, m_beforeInsert, m_beforePost, m_onNewRecord;
};

// A bound table replaced for a while, put back on every way out.
template <typename T> class TrocaTabela {
public:
    // The old pointer is saved in the initialiser list before the body overwrites the slot.
    // Passing the slot's own table changes nothing now but still undoes a later rebinding, as the
    // copy from an origin document relies on.
    TrocaTabela(QPointer<T>& slot, T* with) : m_slot(slot), m_old(slot) { m_slot = with; }
    ~TrocaTabela() { m_slot = m_old; }
    TrocaTabela(const TrocaTabela&) = delete;
    TrocaTabela& operator=(const TrocaTabela&) = delete;

private:
    QPointer<T>& m_slot;
    QPointer<T> m_old;
};

// The working counter for a stretch, on every way out.
struct Working {
    // Declared before a TrocaTabela, it is destroyed after it, so the document still counts as
    // working while the original table is put back.
    TDocumento& doc;
    explicit Working(TDocumento& d) : doc(d) { doc.BeginWorking(); }
    ~Working() { doc.EndWorking(); }
    Working(const Working&) = delete;
    Working& operator=(const Working&) = delete;
};

// Closes a stored table at the end of a load.
struct Fechar {
    // Not an owner: it closes the data set and never deletes it. Declared after a CargaScope, it
    // closes the stored table before that scope turns the memory table's controls back on.
    DataSet* ds;
    ~Fechar() {
        if (ds) ds->close();
    }
};

// Today's date, asked at every line of a load: the clock read again at most once a
// second (reading it looks up the time zone each time).
QVariant Hoje() {
    // Kept per thread, so no locking is needed. The steady clock measures the age, so changes to
    // the system time do not disturb it; just after midnight the date can lag by about a second.
    thread_local std::chrono::steady_clock::time_point lido{};
    thread_local QDate dia;
    const auto agora = std::chrono::steady_clock::now();
    if (!dia.isValid() || agora - lido > std::chrono::seconds(1)) {
        dia = QDate::currentDate();
        lido = agora;
    }
    return dia;
}

// The stored rows of a load, read once in order: a closed select table is walked
// forward (only the row it stands on kept), any other from its first row.
bool PrimeiraLida(DataSet* st) {
    // The result tells whether there is a row to read. A data set that is already open is not
    // reopened but rewound with first(), so its rows are loaded from the start wherever it stood.
    auto* fib = qobject_cast<FibDataSet*>(st);
    if (fib && !fib->active()) return fib->openForward();
    if (!st->active()) st->open();
    st->first();
    return !st->eof();
}

bool SeguinteLida(DataSet* st) {
    // The test has to agree with how PrimeiraLida opened the table: a forward-only data set is
    // advanced by nextForward, the others by next() and an end test.
    if (auto* fib = qobject_cast<FibDataSet*>(st); fib && fib->forwardOnly()) return fib->nextForward();
    st->next();
    return !st->eof();
}

// The stored line columns and memory line fields both tables have, as field indexes,
// found once per pair of field lists rather than by name at every line.
const std::vector<std::pair<int, int>>& ColunasLidasDe(DataSet* st, DataSet* l) {
    // One pair of tables is remembered per thread. When either field list stamp differs, the pairs
    // are rebuilt, so going back and forth between two stored tables rebuilds them at each change.
    // The returned reference holds until the next call on the same thread.
    thread_local quint64 stampSt = 0, stampL = 0;
    thread_local std::vector<std::pair<int, int>> pares;
    if (stampSt != st->fieldListStamp() || stampL != l->fieldListStamp()) {
        pares.clear();
        for (const ColunaLida& c : kColunasLidas) {
            const int src = st->fieldIndex(L(c.stored));
            const int dst = l->fieldIndex(L(c.memory));
            // A negative index means the table lacks the field; such a pair is dropped, so the
            // copy needs no further test at each line.
            if (src >= 0 && dst >= 0) pares.emplace_back(src, dst);
        }
        stampSt = st->fieldListStamp();
        stampL = l->fieldListStamp();
    }
    return pares;
}

// One message for the whole load, with the count put in place of %1; with no failures nothing is
// shown.
void AvisarFalhas(int falhas, const QString& texto) {
    if (falhas > 0) kv::ReportWarning(texto.arg(falhas));
}

const QString kLoadIncompleto = QStringLiteral("Não foi possível carregar %1 linha(s) do documento.\n"
                                               "O documento fica só para consulta e não pode ser gravado.");

} // namespace

// ---------------------------------------------------------------- origin SQL

QString TDocumento::SqlGrelhasOrigem(TTipoDocumento AOrigem) {
    // Orders have their own grid query, since their rows also give a pending quantity. An origin
    // kind not listed gets an empty text, which LoadDetalheFrom takes as nothing to copy.
    switch (AOrigem) {
    case tdVendasCompras:
    case tdDiversos:
    case tdGuiasRemessa:
        return DocumentsSql("DocClass_Carregar.SelectDocumentosGrelhas");
    case tdEncomendas:
        return DocumentsSql("DocClass_Carregar.SelectEncomendasGrelhas");
    default:
        return {};
    }
}

// Orders fall to the default here, unlike in SqlGrelhasOrigem: copying from one brings no serial
// numbers.
QString TDocumento::GetSqlLoadNumSeriesFrom(TTipoDocumento AOrigem) {
    switch (AOrigem) {
    case tdVendasCompras:
    case tdDiversos:
    case tdGuiasRemessa:
        return DocumentsSql("DocClass_Carregar.SelectDocumentosNumseries");
    default:
        return {};
    }
}

// The same kinds as for serial numbers, so an order or a measurement report brings no lot rows
// through this path.
QString TDocumento::GetSqlLoadLotesFrom(TTipoDocumento AOrigem) {
    switch (AOrigem) {
    case tdVendasCompras:
    case tdDiversos:
    case tdGuiasRemessa:
        return DocumentsSql("DocClass_Carregar.SelectDocumentosLotes");
    default:
        return {};
    }
}

// ---------------------------------------------------------------- row maps

void TDocumento::SetLoadLinhasFields() {
    // Maps the stored row the table stands on into the memory row being appended, for both
    // LoadLinhas and the copy from an origin document. The stored columns go in first, then the
    // fields taken from the document, and last the refresh from the article, which depends on
    // both.
    DataSet* st = fTblDocLinhas;
    MemTable* l = fTblMemDocLinhas;
    DataSet* m = fTblDocMaster;
    if (!st || !l) return;

    // The columns themselves, in one step: a failure here reaches the caller, which does
    // not keep a half-copied line.
    l->setValues(*st, ColunasLidasDe(st, l));
    // The fields by name once per field list, not at every line.
    enum { RefArtigo, DataEntrega, TipoStk, Armazem, Linha, Codigo, NaLinha };
    // Each enumerator is the position of a name in the matching list, here kGuardadosDaLinha; a
    // name added or moved in one must be added or moved in the other, or values land in the wrong
    // field.
    enum { GRefArtigo, GCodigoArtigo, GDataEntrega, GArmazem, Guardados };
    enum { MTipoStk, MArmazem, NoMaster };
    thread_local CamposFixos<NaLinha> naLinha(
        {"REF_ARTIGO", "DataEntrega", "tipo_stk", "Armazem", "Linha", "Codigo"});
    thread_local CamposFixos<Guardados> guardados(kGuardadosDaLinha);
    thread_local CamposFixos<NoMaster> noMaster({"TIPO_STK", "ARMAZEM_ID"});
    const std::array<Field*, NaLinha>& cl = naLinha.de(l);
    const std::array<Field*, Guardados>& cg = guardados.de(st);
    const std::array<Field*, NoMaster>& cm = noMaster.de(m);
    const auto setSe = EscritorDe(cl);
    // REF_ARTIGO wins when the stored table has that column, even if its value is null;
    // CODIGO_ARTIGO is used only when the column does not exist.
    if (Field* ref = cl[RefArtigo]) {
        if (cg[GRefArtigo])
            ref->setValue(cg[GRefArtigo]->value());
        else if (cg[GCodigoArtigo])
            ref->setValue(cg[GCodigoArtigo]->value());
    }
    // Tests for the column, not for a value: a null stored date stays null here, while a table
    // without the column gives today.
    const bool temDataEntrega = cg[GDataEntrega] != nullptr;
    setSe(DataEntrega, temDataEntrega ? cg[GDataEntrega]->value() : Hoje());
    // The stock movement type follows the current document, not the stored line;
    // SetLoadLinhasFromFields may still turn it to 0 afterwards on a copy.
    if (cm[MTipoStk]) setSe(TipoStk, cm[MTipoStk]->value());
    // The document's warehouse fills in only when the stored table has no warehouse column, so a
    // line keeps its own even if it differs from the master's.
    if (cg[GArmazem])
        setSe(Armazem, cg[GArmazem]->value());
    else if (cm[MArmazem])
        setSe(Armazem, cm[MArmazem]->value());
    MaxNumOrdem = std::max(MaxNumOrdem, cl[Linha] ? cl[Linha]->value().toInt() : 0);

    // What follows refreshes the line from the article and the document; the stored
    // values are already in, so a failure only leaves them as they were.
    try {
        // The refresh is for a document being edited. One opened just for viewing keeps its stored
        // figures and only has the line's profit calculated.
        const bool editando = Editando(m);
        const QString codigo = cl[Codigo] ? cl[Codigo]->value().toString() : QString();
        bool artigo = false;
        if (editando && !codigo.isEmpty()) {
            // Besides answering, this is meant to leave the article table on the line's article;
            // the levies and the VAT check below read from that row.
            artigo = LocateArtigo(codigo, false);
            if (artigo) SetExtraInfo();
        }
        if (!editando) {
            CalcularDocLinhaLucro();
            return;
        }
        // Prices and taxes are brought up to date only when the caller asked for it and the
        // document's state is not locked.
        if (fLoadLinhasCheckFields && !IsDocEstadoLocked()) {
            if (temDataEntrega) SetIf(l, QStringLiteral("DataEntrega"), Hoje());
            DataSet* a = fTblArtigos;
            for (const ColunaLida& c :
                 {ColunaLida{"ECO_VALOR", "EcoValor"}, ColunaLida{"ECO_REEE", "EcoREEE"},
                  ColunaLida{"DIREITOS_AUTOR", "DireitosAutor"}}) {
                // Without an article the three amounts become 0. With one, a nonzero article
                // amount replaces the stored amount, while a zero leaves it: stored 0.50 with
                // article 0.60 gives 0.60, with article 0 it stays 0.50.
                if (!artigo) {
                    SetIf(l, L(c.memory), 0.0);
                    continue;
                }
                const double v = ValueOf(a, L(c.stored)).toDouble();
                if (v != 0) SetIf(l, L(c.memory), v);
            }
            // Must run before the exemption below, which has the last word on the rate; in the
            // other order the article's rate could replace the exempt one.
            CheckIvaLinhaCarregada();
            const QVariant isento = CfgGeralValue(QStringLiteral("IVA_ISENTO_ID"));
            // With no exempt rate configured, the line keeps its own rate even for an exempt
            // entity.
            if (IsEntidadeIsentaIva() && !isento.isNull()) {
                SetIf(l, QStringLiteral("Iva"), isento);
                SetIf(l, QStringLiteral("Taxa_Iva"), 0.0);
            }
        }
        // Recalculated after the rate and the levies are settled, since the steps above may have
        // changed them; the points are worked out after the line's amounts.
        CalcularDocLinhaChanges(nullptr);
        CalcularDocLinhaPontos();
    } catch (const std::exception& e) {
        // The error is recorded and not thrown on, so the caller still posts the line with what
        // was copied.
        SQLError = true;
        SQLErrorText = QString::fromUtf8(e.what());
    }
}

// Gives the stored names from both lists, whether or not a given table has them. A stored line
// column read by the load but missing from both lists would not show up here.
QStringList TDocumento::ColunasDaCargaDasLinhas() const {
    QStringList out;
    for (const ColunaLida& c : kColunasLidas) out << L(c.stored);
    // CheckIvaLinhaCarregada reads the article's code among them.
    for (const char* c : kGuardadosDaLinha) out << L(c);
    return out;
}

// Settles the line's VAT in two steps: first a rate the document's table knows, then the article's
// own rate if it really differs. It reads the stored row and the article row as they stand, so it
// belongs inside the line load, after LocateArtigo. With the VAT table closed the line is left
// alone.
void TDocumento::CheckIvaLinhaCarregada() {
    MemTable* ivas = fTblMemDocIvas;
    MemTable* l = fTblMemDocLinhas;
    if (!IsOpen(ivas)) return;
    // An empty result means the id is null or not among the document's rates, which differs from a
    // known rate of 0 percent.
    auto taxa = [ivas](const QVariant& id) -> std::optional<double> {
        if (id.isNull()) return std::nullopt;
        const QVariant t = ivas->lookup(QStringLiteral("ID"), id, QStringLiteral("Taxa"));
        if (!t.isValid()) return std::nullopt;
        return t.toDouble();
    };
    // The default depends on the side of the trade: the sales rate for a customer, the purchase
    // rate for a supplier. For other entities it stays null, and the lookup then finds nothing.
    QVariant padrao;
    if (fTipoEntidade == teCliente)
        padrao = CfgGeralValue(QStringLiteral("IVA_VENDA_ID"));
    else if (fTipoEntidade == teFornecedor)
        padrao = CfgGeralValue(QStringLiteral("IVA_COMPRA_ID"));

    // From here on, this pair is the line's rate id and percentage as they now stand, to be
    // compared with the article's.
    QVariant a = ValueOf(l, QStringLiteral("Iva"));
    double c = 0;
    if (auto t = taxa(a)) {
        c = *t;
    } else if (auto tp = taxa(padrao)) {
        a = padrao;
        c = *tp;
        SetIf(l, QStringLiteral("Iva"), a);
        SetIf(l, QStringLiteral("Taxa_Iva"), c);
    } else {
        // The -1 marks a line with no usable rate and is not written to the line; it makes the
        // last test accept the article's rate whatever its percentage.
        a = -1;
    }

    // The article's own rate, when the article table stands on the line's article.
    DataSet* art = fTblArtigos;
    DataSet* st = fTblDocLinhas;
    // The same preference as in the line map: REF_ARTIGO if the column exists, otherwise
    // CODIGO_ARTIGO. The code comes from the stored row.
    const QString refArtigo = Has(st, QStringLiteral("REF_ARTIGO"))
                                  ? ValueOf(st, QStringLiteral("REF_ARTIGO")).toString()
                                  : ValueOf(st, QStringLiteral("CODIGO_ARTIGO")).toString();
    // The article table may stand on some other article when the line's was not found; comparing
    // the codes keeps that one's rate off this line.
    if (!IsOpen(art) || art->isEmpty() || ValueOf(art, QStringLiteral("CODIGO")).toString() != refArtigo)
        return;
    QVariant f;
    if (fTipoEntidade == teCliente)
        f = ValueOf(art, QStringLiteral("IVA_VENDA_ID"));
    else if (fTipoEntidade == teFornecedor)
        f = ValueOf(art, QStringLiteral("IVA_COMPRA_ID"));
    else
        return;
    // An article without a rate of its own counts as having the default; an article rate the
    // document does not know is also replaced by the default below.
    if (f.isNull()) f = padrao;
    double g = 0;
    if (auto t = taxa(f)) {
        g = *t;
    } else if (auto tp = taxa(padrao)) {
        f = padrao;
        g = *tp;
    } else {
        return;
    }
    // A different id is not enough, the percentage must differ too. A line on id 2 at 23 keeps it
    // when the article has id 5 at 23, but moves to id 3 if the article has that one at 6.
    if (a.toInt() == -1 || (a.toInt() != f.toInt() && std::abs(c - g) > 1e-9)) {
        SetIf(l, QStringLiteral("Iva"), f);
        SetIf(l, QStringLiteral("Taxa_Iva"), g);
        // The note belongs to the rate, so it changes along with it.
        if (Has(l, QStringLiteral("IVA_OBS")) && Has(ivas, QStringLiteral("Obs")))
            l->setValue(QStringLiteral("IVA_OBS"),
                        ivas->lookup(QStringLiteral("ID"), f, QStringLiteral("Obs")));
    }
}

// Runs right after SetLoadLinhasFields on the same row and overwrites some of what that copied:
// the origin links the line had itself give way to a link to the line being copied.
void TDocumento::SetLoadLinhasFromFields(TTipoDocumento AOrigem) {
    DataSet* st = fTblDocLinhas;
    MemTable* l = fTblMemDocLinhas;
    if (!st || !l) return;
    // Only what is still to be delivered is taken from an order: a line of 10 with 4 pending comes
    // in as 4.
    if (AOrigem == tdEncomendas)
        SetIf(l, QStringLiteral("Qtd"), ValueOf(st, QStringLiteral("QTD_PENDENTE")).toDouble());
    SetIf(l, QStringLiteral("REF_DOCUMENTO"), static_cast<int>(AOrigem));
    SetIf(l, QStringLiteral("REF_ANO"), ValueOf(st, QStringLiteral("ANO")));
    SetIf(l, QStringLiteral("REF_NUMERO"), ValueOf(st, QStringLiteral("NUMERO")));
    SetIf(l, QStringLiteral("REF_TIPO_DOC"), ValueOf(st, QStringLiteral("TIPO_DOC")));
    SetIf(l, QStringLiteral("REF_SERIE"), ValueOf(st, QStringLiteral("SERIE")));
    SetIf(l, QStringLiteral("REF_DOC_LINHA"), ValueOf(st, QStringLiteral("LINHA")));
    // Replaces the origin's number copied by the map. The counter was already raised to at least
    // that number.
    SetIf(l, QStringLiteral("Linha"), MaxNumOrdem);
    // Stock the origin already moved the same way is not moved again.
    const QString refTipo = ValueOf(st, QStringLiteral("TIPO_DOC")).toString();
    // If this document moves stock by -1 and the origin's type also does, the line gets 0; an
    // origin that moves it by 1 or not at all leaves the type as it was. A document with a delta
    // of 0 skips the test.
    if (Has(l, QStringLiteral("tipo_stk")) && !refTipo.isEmpty() && fDoc_StkDelta != 0 &&
        GetDocTipoStk(refTipo) == fDoc_StkDelta)
        l->setValue(QStringLiteral("tipo_stk"), 0);
}

void TDocumento::SetLoadGrelhasFields() {
    DataSet* st = fTblDocGrelhas;
    MemTable* g = fTblMemDocGrelhas;
    // LINHA comes over as stored. That is right for the document's own rows; a copy from another
    // document replaces it afterwards in LoadDetalheFrom.
    CopiarColunas(
        st, g, {"CODIGO", "REFERENCIA", "HOR", "VER", "QTD", "LINHA", "ORDEM", "ARMAZEM_ID", "VENDEDOR_ID"});
    if (Has(g, QStringLiteral("TIPO_STK")) && Has(fTblDocMaster, QStringLiteral("TIPO_STK")))
        g->setValue(QStringLiteral("TIPO_STK"), fTblDocMaster->value(QStringLiteral("TIPO_STK")));
}

void TDocumento::SetLoadNumSeriesFields() {
    DataSet* st = fTblDocNumSeries;
    MemTable* n = fTblMemDocNumSeries;
    CopiarColunas(st, n, {"CODIGO", "NUMSERIE", "NUMSERIE_ORIGEM", "VALOR", "LINHA", "ARMAZEM_ID"});
    // Stricter than the grid rows: the stored table must have TIPO_STK as well, or the memory
    // field is left alone. The value still comes from the master.
    if (Has(n, QStringLiteral("TIPO_STK")) && Has(st, QStringLiteral("TIPO_STK")) &&
        Has(fTblDocMaster, QStringLiteral("TIPO_STK")))
        n->setValue(QStringLiteral("TIPO_STK"), fTblDocMaster->value(QStringLiteral("TIPO_STK")));
}

void TDocumento::SetLoadLotesFields() {
    DataSet* st = fTblDocLotes;
    MemTable* t = fTblMemDocLotes;
    CopiarColunas(
        st, t,
        {"CODIGO", "LOTE", "LOTE_ORIGEM", "DATA_FABRICO", "DATA_VALIDADE", "VALOR", "LINHA", "ARMAZEM_ID"});
    // The same three-way condition as for serial numbers.
    if (Has(t, QStringLiteral("TIPO_STK")) && Has(st, QStringLiteral("TIPO_STK")) &&
        Has(fTblDocMaster, QStringLiteral("TIPO_STK")))
        t->setValue(QStringLiteral("TIPO_STK"), fTblDocMaster->value(QStringLiteral("TIPO_STK")));
}

// ---------------------------------------------------------------- loads of the stored document

void TDocumento::LoadIvas() {
    LoadIvas(DocNumero(), DocTipo(), DocAno(), DocSerie());
}

// The key arguments are not used: the rows are whatever the bound table yields, so it must already
// be set to the right document. The same holds for the keyed loads of lines, grids, serial numbers
// and lots.
void TDocumento::LoadIvas(int, const QString&, int, const QString&) {
    MemTable* t = fTblMemDocIvas;
    DataSet* st = fTblDocIvas;
    if (!t || !st) return;
    CargaScope carga(*this, nullptr, false);
    // A closed document shows the rates it was saved with, active or not.
    if (IsDocEstadoLocked())
        LimparTblMemDocIvas();
    else
        FillTblMemDocIvas();
    if (!t->active()) t->open();
    if (!st->active()) st->open();
    ControlsDisabled off(*t);
    const bool designacaoGuardada = Has(st, QStringLiteral("DESIGNACAO"));
    for (st->first(); !st->eof(); st->next()) {
        const QVariant id = st->value(QStringLiteral("IVA_ID"));
        QString designacao;
        // A rate already listed is edited in place, so a rate id gets one row even when the table
        // was filled beforehand. The name is taken before editing and wins over the stored one
        // unless it is empty.
        if (t->locate(QStringLiteral("ID"), id)) {
            designacao = ValueOf(t, QStringLiteral("Designacao")).toString();
            t->edit();
        } else {
            t->append();
            t->setValue(QStringLiteral("ID"), id);
        }
        // A rate the table no longer has keeps the name it was saved with.
        if (designacao.isEmpty() && designacaoGuardada)
            designacao = st->value(QStringLiteral("DESIGNACAO")).toString();
        SetIf(t, QStringLiteral("Designacao"), designacao);
        SetIf(t, QStringLiteral("Taxa"), ValueOf(st, QStringLiteral("TAXA")));
        SetIf(t, QStringLiteral("Obs"), ValueOf(st, QStringLiteral("IVA_OBS")));
        SetIf(t, QStringLiteral("Valor"), ValueOf(st, QStringLiteral("VALOR")));
        SetIf(t, QStringLiteral("Incidencia"), ValueOf(st, QStringLiteral("INCIDENCIA")));
        SetIf(t, QStringLiteral("Incluido"), ValueOf(st, QStringLiteral("INCLUIDO")).toBool());
        t->post();
    }
    // The stored table stays open here, unlike in the other loads, and is left without a filter.
    st->clearFilter();
}

void TDocumento::LoadLinhas() {
    LoadLinhas(DocNumero(), DocTipo(), DocAno(), DocSerie());
}

void TDocumento::LoadLinhas(int, const QString&, int, const QString&) {
    MemTable* l = fTblMemDocLinhas;
    DataSet* st = fTblDocLinhas;
    if (!l || !st) return;
    // Counted outside the block, so that the warning appears only after the scope has restored
    // controls, events and indexes.
    int falhas = 0;
    {
        CargaScope carga(*this, l, true);
        Fechar fechar{st};
        LimparTblMemDocLinhas();
        if (!l->active()) l->open();
        const bool ha = PrimeiraLida(st);
        // Starts below any normal line number; an empty document leaves it at -1.
        MaxNumOrdem = -1;
        // Only this load clears the mark, while LoadDetalhe merely sets it. The lines must
        // therefore be loaded before the grids, serial numbers and lots, or a failure among those
        // would be forgotten.
        fLoadIncompleto = false;
        const bool temLigacoes = Has(st, QStringLiteral("REF_DOCUMENTO"));
        for (bool linha = ha; linha; linha = SeguinteLida(st)) {
            try {
                l->append();
                SetLoadLinhasFields();
                // The map has just copied the links, so they are emptied after it and before the
                // post.
                if (fLoadLinhasIgnoreLinks && temLigacoes)
                    for (const char* f : kLigacoesOrigem) SetIf(l, L(f), QVariant());
                l->post();
            } catch (const std::exception& e) {
                // Drops the row half filled and goes on with the next stored line; the failure is
                // counted and noted, not thrown.
                l->cancel();
                NoteError(e);
                ++falhas;
            }
        }
    }
    if (falhas > 0) fLoadIncompleto = true;
    AvisarFalhas(falhas, kLoadIncompleto);
}

// The keyed loads of the detail rows: the memory table emptied, every stored row
// appended through its map. A row that fails is left out and the document is marked
// as not completely loaded.
void TDocumento::LoadDetalhe(MemTable* mem, DataSet* st, void (TDocumento::*limpar)(),
                             void (TDocumento::*mapa)(), bool saltarOrdemNegativa) {
    // The two member pointers are what sets the kinds of detail apart: one empties the memory
    // table, the other maps the row the bound table stands on. The map reads the document's own
    // table members, so the tables passed in must be those same ones.
    if (!mem || !st) return;
    int falhas = 0;
    {
        CargaScope carga(*this, mem, false);
        Fechar fechar{st};
        if (!mem->active()) mem->open();
        (this->*limpar)();
        const bool ha = PrimeiraLida(st);
        // Worked out once after the opening instead of at each row, and only when the caller wants
        // such rows skipped.
        const bool temOrdem = saltarOrdemNegativa && Has(st, QStringLiteral("ORDEM"));
        for (bool linha = ha; linha; linha = SeguinteLida(st)) {
            // A skipped row is not a failure: an ORDEM of -1 is passed over, 0 and above are
            // loaded, and so is a null, which reads as 0.
            if (temOrdem && st->value(QStringLiteral("ORDEM")).toInt() < 0) continue;
            try {
                mem->append();
                (this->*mapa)();
                mem->post();
            } catch (const std::exception& e) {
                mem->cancel();
                NoteError(e);
                ++falhas;
            }
        }
    }
    if (falhas > 0) fLoadIncompleto = true;
    AvisarFalhas(falhas, kLoadIncompleto);
}

void TDocumento::LoadGrelhas() {
    LoadGrelhas(DocNumero(), DocTipo(), DocAno(), DocSerie());
}

// The only one of the three detail loads that skips rows with a negative ORDEM.
void TDocumento::LoadGrelhas(int, const QString&, int, const QString&) {
    LoadDetalhe(fTblMemDocGrelhas, fTblDocGrelhas, &TDocumento::LimparTblMemDocGrelhas,
                &TDocumento::SetLoadGrelhasFields, true);
}

void TDocumento::LoadNumSeries() {
    LoadNumSeries(DocNumero(), DocTipo(), DocAno(), DocSerie());
}

void TDocumento::LoadNumSeries(int, const QString&, int, const QString&) {
    LoadDetalhe(fTblMemDocNumSeries, fTblDocNumSeries, &TDocumento::LimparTblMemDocNumSeries,
                &TDocumento::SetLoadNumSeriesFields, false);
}

void TDocumento::LoadLotes() {
    LoadLotes(DocNumero(), DocTipo(), DocAno(), DocSerie());
}

void TDocumento::LoadLotes(int, const QString&, int, const QString&) {
    LoadDetalhe(fTblMemDocLotes, fTblDocLotes, &TDocumento::LimparTblMemDocLotes,
                &TDocumento::SetLoadLotesFields, false);
}

void TDocumento::LoadCustos() {}
void TDocumento::LoadCustosFrom(DataSet*) {}

// ---------------------------------------------------------------- loads from a given table

void TDocumento::LoadLinhasFrom(DataSet* ALinhasTable) {
    // The load inside has its own working stretch, which ends before the table is swapped back;
    // this one spans the swap as well. LoadLinhas closes the table it was given when it ends, so
    // the caller gets it back closed.
    Working working(*this);
    TrocaTabela<DataSet> troca(fTblDocLinhas, ALinhasTable);
    LoadLinhas();
}

void TDocumento::LoadGrelhasFrom(DataSet* AGrelhasTable) {
    Working working(*this);
    // The grid map reads through this member, so rebinding it is enough to make the usual load
    // take its rows from the given table.
    TrocaTabela<DataSet> troca(fTblDocGrelhas, AGrelhasTable);
    LoadGrelhas();
}

void TDocumento::LoadNumSeriesFrom(DataSet* ANumSeriesTable) {
    Working working(*this);
    TrocaTabela<DataSet> troca(fTblDocNumSeries, ANumSeriesTable);
    LoadNumSeries();
}

void TDocumento::LoadLotesFrom(DataSet* ALotesTable) {
    Working working(*this);
    TrocaTabela<DataSet> troca(fTblDocLotes, ALotesTable);
    LoadLotes();
}

// ---------------------------------------------------------------- copies from an origin document

void TDocumento::InitLoadLinhasFrom(TTipoDocumento AOrigem, int ANumero, int AAno, const QString& ATipo,
                                    const QString& ASerie, const QString& AVersao) {
    // The query is the shared one, so it is closed before its text changes. It is also bound as
    // the stored line table, which the line maps read; putting the old table back is left to the
    // caller.
    FibDataSet* q = SelectQuery();
    q->close();
    q->setSelectSql(SqlLinhasOrigem(AOrigem));
    fTblDocLinhas = q;
    if (q->selectSql().isEmpty()) return; // opening it fails: nothing to copy from
    q->setParam(QStringLiteral("TIPO_DOC"), ATipo);
    q->setParam(QStringLiteral("SERIE"), ASerie);
    q->setParam(QStringLiteral("NUMERO"), ANumero);
    q->setParam(QStringLiteral("ANO"), AAno);
    // The version is given only when there is one and the query has such a parameter, since not
    // every origin's query needs to have it.
    if (!AVersao.isEmpty() && q->hasParam(QStringLiteral("VERSAO")))
        q->setParam(QStringLiteral("VERSAO"), AVersao);
    q->prepareFields();
}

// Optional parts are added only when they say something: name "Encomenda", number 12 and series
// "-" give "Encomenda, Nº12, de " and the date, with no series, version or reference.
QString TDocumento::TextoCabecalhoOrigem(const QString& ANomeDoc, DataSet* AOrigem) {
    QString s = ANomeDoc + QStringLiteral(", Nº") + ValueOf(AOrigem, QStringLiteral("NUMERO")).toString();
    const QString serie = ValueOf(AOrigem, QStringLiteral("SERIE")).toString();
    if (serie != QStringLiteral("-")) s += QStringLiteral(", Série: ") + serie;
    const QString versao = ValueOf(AOrigem, QStringLiteral("VERSAO")).toString().trimmed();
    if (!versao.isEmpty()) s += QStringLiteral(", Versão: ") + versao;
    s += QStringLiteral(", de ") +
         ValueOf(AOrigem, QStringLiteral("DATA")).toDate().toString(QStringLiteral("dd-MM-yyyy"));
    const QString referencia = ValueOf(AOrigem, QStringLiteral("REFERENCIA")).toString().trimmed();
    if (!referencia.isEmpty()) s += QStringLiteral(". Referência: ") + referencia;
    return s;
}

void TDocumento::HeaderLoadLinhasFrom(TTipoDocumento, const QString& ANomeDoc, DataSet* AFromQuery) {
    // An origin with no rows adds no heading and leaves the discounts alone.
    if (!IsOpen(AFromQuery) || AFromQuery->isEmpty()) return;
    AFromQuery->first();
    MemTable* l = fTblMemDocLinhas;
    // An empty name means no heading was asked for; the discounts below are still taken.
    if (!ANomeDoc.isEmpty() && l) {
        l->append();
        // The table's onNewRecord is detached during the copy, so the new row is initialised by
        // this direct call.
        InitTblMemDocLinhas();
        SetIf(l, QStringLiteral("Descricao"), TextoCabecalhoOrigem(ANomeDoc, AFromQuery));
        l->post();
        // The heading uses up a number, so the first copied line is counted from the next one.
        ++MaxNumOrdem;
    }
    FibDataSet* m = fTblDocMaster;
    // The discounts are read from the origin's first row and replace those of the current
    // document, so after several copies the last origin's discounts remain.
    if (Editando(m))
        for (const char* f : {"DESCONTO_FINAL", "DESCONTO_FINANCEIRO"})
            if (Has(m, L(f)) && Has(AFromQuery, L(f))) m->setValue(L(f), AFromQuery->value(L(f)));
}

void TDocumento::LoadLinhasFrom(TTipoDocumento AOrigem, int ANumero, int AAno, const QString& ATipo,
                                const QString& ASerie, const QString& AVersao, bool ANomeDoc) {
    MemTable* l = fTblMemDocLinhas;
    if (!l) return;
    int falhas = 0;
    // Cleared before anything can fail, so a count from an earlier copy is not mistaken for this
    // one's.
    fLinhasNaoCopiadas = 0;
    {
        CargaScope carga(*this, l, true);
        // Swapped for itself: nothing changes yet, but InitLoadLinhasFrom binds the origin query
        // in this slot, and this puts the real line table back on every way out.
        TrocaTabela<DataSet> troca(fTblDocLinhas, fTblDocLinhas);
        FibDataSet* q = nullptr;
        // Holds a reference to the pointer, not its value, so it closes nothing until the query is
        // assigned below. Being declared last, it closes the query before the line table is bound
        // again.
        struct FecharOrigem {
            FibDataSet*& q;
            ~FecharOrigem() {
                if (q) q->close();
            }
        } fecharOrigem{q};
        if (!l->active()) l->open();
        l->checkBrowseMode();
        // Past the lines in use; each copied line then takes the larger of its
        // automatic number and its origin's.
        MaxNumOrdem = 0;
        for (int r = 0; r < l->recordCount(); ++r)
            MaxNumOrdem = std::max(MaxNumOrdem,
                                   l->rowValue(r, l->fieldByName(QStringLiteral("Linha")).index()).toInt());
        ++MaxNumOrdem;
        const QString nome = ANomeDoc ? GetDocNome(ATipo) : QString();
        InitLoadLinhasFrom(AOrigem, ANumero, AAno, ATipo, ASerie, AVersao);
        q = SelectQuery();
        q->open();
        HeaderLoadLinhasFrom(AOrigem, nome, q);
        // A measurement report gives what it measured, each line totalling the value
        // measured, and the chapters over those lines as text; the rest stays out.
        const bool medicao = AOrigem == tdMedicoes;
        // This walks the whole query, which the copy loop below then restarts from its first row.
        const QSet<int> medidas = medicao ? LinhasMedidas(q) : QSet<int>();
        // Replaces the figures the maps have just put in the current row, so it must run after
        // both of them and before the post.
        const auto valorMedido = [&] {
            if (ValueOf(q, QStringLiteral("CAPITULO_ORC")).toInt() != 0) {
                const QString capitulo = ValueOf(q, QStringLiteral("CAPITULO")).toString().trimmed();
                const QString texto = ValueOf(q, QStringLiteral("DESCRICAO")).toString().trimmed();
                // A chapter becomes plain text: no article code, no quantity, no price, and its
                // code in front of its description.
                SetIf(l, QStringLiteral("Codigo"), QString());
                SetIf(l, QStringLiteral("Descricao"),
                      capitulo.isEmpty() ? texto : capitulo + QLatin1Char(' ') + texto);
                SetIf(l, QStringLiteral("Qtd"), 0.0);
                SetIf(l, QStringLiteral("Preco"), 0.0);
            } else {
                // The value is turned from the origin's currency into this document's: 100 at an
                // origin rate of 2 and a rate of 1.5 here gives 100 / 2 * 1.5 = 75. A missing or
                // zero origin rate counts as 1.
                const double cambio = ValueOf(q, QStringLiteral("CAMBIO_ORIGEM")).toDouble();
                const double valor = RoundToDecimals(
                    Doc_TDecimais(),
                    ValueOf(q, QStringLiteral("MEDICAO_VALOR")).toDouble() / (cambio > 0 ? cambio : 1) * Cambio());
                // The line is rebuilt from the converted value, since a quantity and a price
                // rounded to their decimals may not multiply back to it; the third discount is set
                // along with them.
                const TLinhaMedida m =
                    LinhaDoValorMedido(ValueOf(q, QStringLiteral("MEDICAO_QTD")).toDouble(), valor,
                                       Doc_QDecimais(), Doc_PDecimais(), Doc_TDecimais());
                SetIf(l, QStringLiteral("Qtd"), m.Qtd);
                SetIf(l, QStringLiteral("Preco"), m.Preco);
                SetIf(l, QStringLiteral("Desconto_3"), m.Desconto3);
            }
            // The calculation made in the line map used the figures copied at first, so it is done
            // again on the new ones.
            if (Editando(fTblDocMaster)) CalcularDocLinhaChanges(nullptr);
        };

        // Origin line number to the number its copy takes, for the composite lines'
        // links to their parents.
        QHash<int, int> novaLinha;
        // Links are kept aside and resolved after the loop, because a parent may come later in the
        // query than its child.
        QVector<std::pair<int, int>> filhas; // copy's number, origin parent's number
        for (q->first(); !q->eof(); q->next()) {
            const int linhaOrigem = q->value(QStringLiteral("LINHA")).toInt();
            // Left out before a row is appended, so the line uses no number and does not count as
            // a failure.
            if (medicao && !medidas.contains(linhaOrigem)) continue;
            try {
                l->append();
                MaxNumOrdem = std::max(MaxNumOrdem, ValueOf(l, QStringLiteral("Linha")).toInt());
                SetLoadLinhasFields();
                SetLoadLinhasFromFields(AOrigem);
                if (medicao) valorMedido();
                // Set once more just before the post, so the stored number is the one recorded for
                // the children and given to the detail rows.
                SetIf(l, QStringLiteral("Linha"), MaxNumOrdem);
                l->post();
                // Recorded only once the post has succeeded, so a line that failed is not offered
                // as a parent.
                novaLinha.insert(linhaOrigem, MaxNumOrdem);
                const QVariant pai = ValueOf(q, QStringLiteral("PARENT_LINHA"));
                // Null and negative both mean no parent; 0 is taken as a possible line number.
                if (!pai.isNull() && pai.toInt() >= 0) filhas.append({MaxNumOrdem, pai.toInt()});
                // The details come after the line is posted and carry its new number. They are
                // looked up by the origin's number, hence the two numbers passed.
                LoadGrelhasFrom(AOrigem, ANumero, ATipo, AAno, ASerie, linhaOrigem, MaxNumOrdem);
                LoadNumSeriesFrom(AOrigem, ANumero, ATipo, AAno, ASerie, linhaOrigem, MaxNumOrdem);
                LoadLotesFrom(AOrigem, ANumero, ATipo, AAno, ASerie, linhaOrigem, MaxNumOrdem);
            } catch (const std::exception& e) {
                l->cancel();
                NoteError(e);
                ++falhas;
            }
            // Moves on after a failure too, so numbers may have gaps but are not used twice.
            ++MaxNumOrdem;
        }
        // A child whose parent was not copied is no longer a child.
        for (const auto& [linha, pai] : filhas)
            if (l->locate(QStringLiteral("Linha"), linha)) {
                l->edit();
                SetIf(l, QStringLiteral("Parent_Linha"), novaLinha.value(pai, -1));
                l->post();
            }
    }
    // Set after the scope has closed, along with the warning; a copy with failures does not mark
    // the document as incompletely loaded, as a load would.
    fLinhasNaoCopiadas = falhas;
    AvisarFalhas(falhas, QStringLiteral("Não foi possível copiar %1 linha(s) do documento de origem."));
}

// Copies the rows of one origin line onto a memory line through a data set of its own.
void TDocumento::LoadDetalheFrom(MemTable* mem, QPointer<DataSet>& bound, const QString& sql, int ANumero,
                                 const QString& ATipo, int AAno, const QString& ASerie, int ADeLinha,
                                 int AParaLinha, void (TDocumento::*mapa)(), bool pendentes, bool guardar) {
    // An empty query text means the origin kind has no such rows, which is not an error.
    if (!mem || sql.isEmpty()) return;
    // The bound line table is at this point the origin query, still being walked line by line. A
    // clone is used so that reading the details does not move it; the shared query serves as the
    // model when the bound table is of another kind.
    auto* base = qobject_cast<FibDataSet*>(fTblDocLinhas.data());
    if (!base) base = SelectQuery();
    std::unique_ptr<FibDataSet> q(CloneFIBDataSet(*base));
    q->setSelectSql(sql);
    q->setParam(QStringLiteral("TIPO_DOC"), ATipo);
    q->setParam(QStringLiteral("SERIE"), ASerie);
    q->setParam(QStringLiteral("NUMERO"), ANumero);
    q->setParam(QStringLiteral("ANO"), AAno);
    q->setParam(QStringLiteral("LINHA"), ADeLinha);
    // The memory table is not emptied, unlike in LoadDetalhe: rows are added to those of the lines
    // already there.
    CargaScope carga(*this, mem, false);
    // Binds the clone where the map looks for its stored row. Being declared after the clone, the
    // swap is undone before the clone is deleted.
    TrocaTabela<DataSet> troca(bound, q.get());
    if (!mem->active()) mem->open();
    q->open();
    const bool temOrdem = Has(q.get(), QStringLiteral("ORDEM"));
    for (q->first(); !q->eof(); q->next()) {
        if (temOrdem && q->value(QStringLiteral("ORDEM")).toInt() < 0) continue;
        auto row = [&] {
            mem->append();
            (this->*mapa)();
            // The map has copied the origin's line number, which would tie the row to the wrong
            // line here.
            SetIf(mem, QStringLiteral("LINHA"), AParaLinha);
            if (pendentes)
                SetIf(mem, QStringLiteral("QTD"),
                      ValueOf(q.get(), QStringLiteral("QTD_PENDENTE")).toDouble());
            mem->post();
        };
        // Without this option an error leaves the function and reaches the handler of the line
        // loop, which counts it; with it, the row is dropped, the error noted and the next row
        // tried.
        if (!guardar) {
            row();
            continue;
        }
        try {
            row();
        } catch (const std::exception& e) {
            mem->cancel();
            NoteError(e);
        }
    }
    q->close();
}

void TDocumento::LoadGrelhasFrom(TTipoDocumento AOrigem, int ANumero, const QString& ATipo, int AAno,
                                 const QString& ASerie, int ADeLinha, int AParaLinha) {
    // Grid rows of an order take the pending quantity, to agree with the quantity
    // SetLoadLinhasFromFields gives their line. An error in a row is passed on to the caller.
    LoadDetalheFrom(fTblMemDocGrelhas, fTblDocGrelhas, SqlGrelhasOrigem(AOrigem), ANumero, ATipo, AAno,
                    ASerie, ADeLinha, AParaLinha, &TDocumento::SetLoadGrelhasFields, AOrigem == tdEncomendas,
                    false);
}

void TDocumento::LoadNumSeriesFrom(TTipoDocumento AOrigem, int ANumero, const QString& ATipo, int AAno,
                                   const QString& ASerie, int ADeLinha, int AParaLinha) {
    // No pending quantities, as no order gets this far; an error in a row is passed on, as with
    // the grids.
    LoadDetalheFrom(fTblMemDocNumSeries, fTblDocNumSeries, GetSqlLoadNumSeriesFrom(AOrigem), ANumero, ATipo,
                    AAno, ASerie, ADeLinha, AParaLinha, &TDocumento::SetLoadNumSeriesFields, false, false);
}

void TDocumento::LoadLotesFrom(TTipoDocumento AOrigem, int ANumero, const QString& ATipo, int AAno,
                               const QString& ASerie, int ADeLinha, int AParaLinha) {
    // The one copy that keeps going after a bad row: a lot that fails is noted and left out,
    // without adding to the count of lines not copied.
    LoadDetalheFrom(fTblMemDocLotes, fTblDocLotes, GetSqlLoadLotesFrom(AOrigem), ANumero, ATipo, AAno, ASerie,
                    ADeLinha, AParaLinha, &TDocumento::SetLoadLotesFields, false, true);
}
