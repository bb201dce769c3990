/*
 * Reads and writes the lot of the document's current line, held both as a row of the lots memory
 * table, keyed by CODIGO and LINHA, and as the LOTE field of the line itself. For an entry,
 * Proposta gives the starting values, Recusa normalises and checks them, and EscreverEntrada
 * stores them. For an exit, AbrirLivres fills the list made by NovaListaLivres and EscreverSaida
 * stores the row it stands on. Access to the lots table goes through NaLinha, which narrows it to
 * the current line, so the lines table must stay on the same line from the first step to the last.
 */
#include "documents/engine/LotesLinha.h"

#include "core/common/engine/FibDataSets.h"
#include "core/session/engine/MainModule.h"
#include "documents/DocumentsSql.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocFields.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

using namespace kv;
using namespace kv::docfields;

TLotesLinha::TLotesLinha(TDocumento& doc, int direccao) : m_doc(doc), m_direccao(direccao) {}

// To be checked before the other methods: NaLinha uses the lots table without testing the pointer.
bool TLotesLinha::Disponivel() const {
    return m_doc.TblDocLotes() && m_doc.TblMemDocLotes() && m_doc.TblMemDocLinhas();
}

QString TLotesLinha::Codigo() const {
    return ValueOf(m_doc.TblMemDocLinhas(), QStringLiteral("CODIGO")).toString();
}

// This is what the list of free lots is searched by, while the rows of the lots table are keyed by
// CODIGO.
QString TLotesLinha::Artigo() const {
    return ValueOf(m_doc.TblMemDocLinhas(), QStringLiteral("REF_ARTIGO")).toString();
}

QString TLotesLinha::Descricao() const {
    return ValueOf(m_doc.TblMemDocLinhas(), QStringLiteral("DESCRICAO")).toString();
}

QString TLotesLinha::LoteDaLinha() const {
    return ValueOf(m_doc.TblMemDocLinhas(), QStringLiteral("LOTE")).toString();
}

// Gives -1 when the lines offer no LINHA field.
int TLotesLinha::Linha() const {
    DataSet* l = m_doc.TblMemDocLinhas();
    return Has(l, QStringLiteral("LINHA")) ? l->value(QStringLiteral("LINHA")).toInt() : -1;
}

QVariant TLotesLinha::Armazem() const {
    return ValueOf(m_doc.TblMemDocLinhas(), QStringLiteral("ARMAZEM"));
}

// A direction given to the constructor wins; 0 there means the document's own stock direction.
int TLotesLinha::Direccao() const {
    return m_direccao != 0 ? m_direccao : m_doc.Doc_StkDelta();
}

bool TLotesLinha::Entrada() const {
    return Direccao() == 1;
}

// Runs `f` on the lots table filtered to the current line and standing on its first row, if there
// is one. `f` must post what it changes, because an edit still pending when it ends is cancelled.
template <typename F> void TLotesLinha::NaLinha(F&& f) {
    MemTable* t = m_doc.TblMemDocLotes();
    if (!t->active()) t->open();
    const QString codigo = Codigo();
    const int linha = Linha();
    // The key is captured by value, so the filter does not read the lines table for each row it
    // tests.
    t->setFilter([codigo, linha](const RowRef& r) {
        return r.value(QStringLiteral("CODIGO")).toString() == codigo &&
               r.value(QStringLiteral("LINHA")).toInt() == linha;
    });
    t->setFiltered(true);
    // The destructor also runs when `f` throws, so the table is never left in edit or narrowed to
    // one line. A filter set before the call is not put back.
    struct Fim {
        MemTable* t;
        ~Fim() {
            if (t->isEditing()) t->cancel();
            t->setFiltered(false);
            t->setFilter({});
        }
    } fim{t};
    t->first();
    f(*t);
}

// The lot row already stored for the line comes first, then what the document finds for the line's
// lot, and last the line's lot with today's dates. `encontrado` is false only in that last case.
TLoteEntrada TLotesLinha::Proposta(bool& encontrado) {
    TLoteEntrada p;
    p.Lote = LoteDaLinha();
    p.DataFabrico = p.DataValidade = QDate::currentDate();
    encontrado = false;
    NaLinha([&](MemTable& t) {
        if (t.isEmpty()) return;
        p.Lote = t.value(QStringLiteral("LOTE")).toString();
        p.LoteOrigem = t.value(QStringLiteral("LOTE_ORIGEM")).toString();
        p.DataFabrico = t.value(QStringLiteral("DATA_FABRICO")).toDate();
        p.DataValidade = t.value(QStringLiteral("DATA_VALIDADE")).toDate();
        encontrado = true;
    });
    // Without a lot on the line there is nothing to look up, and the defaults stand.
    if (encontrado || p.Lote.isEmpty()) return p;
    QString origem;
    QDateTime fabrico, validade;
    if (m_doc.ExisteLote(Codigo(), p.Lote, origem, fabrico, validade)) {
        p.LoteOrigem = origem;
        p.DataFabrico = fabrico.date();
        p.DataValidade = validade.date();
        encontrado = true;
    }
    return p;
}

// Changes `lote` as well as checking it, so the caller must store the same object. An empty result
// means accepted.
QString TLotesLinha::Recusa(TLoteEntrada& lote, bool validadeObrigatoria) {
    // Trimming comes before the empty test, so a lot of blanks is refused; " ab1 " becomes "AB1".
    lote.Lote = lote.Lote.trimmed().toUpper();
    lote.LoteOrigem = lote.LoteOrigem.trimmed().toUpper();
    if (lote.Lote.isEmpty()) return QStringLiteral("O campo com o Nº do Lote deve ser preenchido!");
    if (validadeObrigatoria && !lote.DataValidade.isValid())
        return QStringLiteral("O campo com a Data de Validade deve ser preenchido!");
    // A lot without an origin is its own origin.
    if (lote.LoteOrigem.isEmpty()) lote.LoteOrigem = lote.Lote;
    return {};
}

void TLotesLinha::LoteNaLinha(const QString& lote) {
    DataSet* l = m_doc.TblMemDocLinhas();
    // An unchanged lot leaves the line alone, without an edit or a post.
    if (!Has(l, QStringLiteral("LOTE")) || l->value(QStringLiteral("LOTE")).toString() == lote) return;
    // If the line was already being edited, the value joins that edit and the post is left to
    // whoever began it. Otherwise the edit is opened and posted here.
    const bool editava = l->isEditing();
    l->disableControls();
    try {
        if (!editava) l->edit();
        l->setValue(QStringLiteral("LOTE"), lote);
        if (!editava) l->post();
    } catch (...) {
        // Only an edit begun here is cancelled; the caller's own pending changes are kept.
        if (!editava && l->isEditing()) l->cancel();
        l->enableControls();
        throw;
    }
    l->enableControls();
}

void TLotesLinha::EscreverEntrada(const TLoteEntrada& lote) {
    const QString codigo = Codigo();
    const int linha = Linha();
    const QVariant armazem = Armazem();
    NaLinha([&](MemTable& t) {
        // An existing row is overwritten, so writing again for the same line does not add a second
        // lot.
        if (t.isEmpty())
            t.append();
        else
            t.edit();
        t.setValue(QStringLiteral("CODIGO"), codigo);
        t.setValue(QStringLiteral("LINHA"), linha);
        t.setValue(QStringLiteral("LOTE"), lote.Lote);
        t.setValue(QStringLiteral("LOTE_ORIGEM"), lote.LoteOrigem);
        // An invalid date is stored as null.
        t.setValue(QStringLiteral("DATA_FABRICO"),
                   lote.DataFabrico.isValid() ? QVariant(lote.DataFabrico) : QVariant());
        t.setValue(QStringLiteral("DATA_VALIDADE"),
                   lote.DataValidade.isValid() ? QVariant(lote.DataValidade) : QVariant());
        SetIf(&t, QStringLiteral("TIPO_STK"), Direccao());
        t.setValue(QStringLiteral("ARMAZEM_ID"), armazem);
        t.post();
    });
    // Comes after the lot row is posted: if that fails, the exception leaves the line's LOTE
    // unchanged.
    LoteNaLinha(lote.Lote);
}

// The list is returned closed, with its parameters unset; AbrirLivres sets them and opens it.
FibDataSet* TLotesLinha::NovaListaLivres(TDocumento& doc, QObject* owner) {
    FibDataSet* l = NewFIBDataSet(owner, doc.DataModule().WorkDatabase());
    l->setSelectSql(DocumentsSql("LotesLinha.LotesLivres"));
    return l;
}

void TLotesLinha::AbrirLivres(FibDataSet& lista, const QVariant& armazem) const {
    // Closed first so that the open below runs the query again with the new parameters.
    lista.close();
    lista.setParam(QStringLiteral("T"), Artigo());
    // A null warehouse means the one of the current line.
    lista.setParam(QStringLiteral("A"), armazem.isNull() ? Armazem() : armazem);
    try {
        lista.open();
    } catch (...) {
        // A failed open leaves the list closed, and the caller still gets the error.
        lista.close();
        throw;
    }
}

// `lista` must stand on the chosen lot. The cost price is stored in VALOR and also returned, for
// the caller to use on the line.
double TLotesLinha::EscreverSaida(DataSet& lista) {
    const QString codigo = Codigo();
    const int linha = Linha();
    const QVariant armazem = Armazem();
    const QString lote = lista.value(QStringLiteral("LOTE")).toString();
    const double custo = lista.value(QStringLiteral("PRECO_CUSTO")).toDouble();
    NaLinha([&](MemTable& t) {
        if (t.isEmpty())
            t.append();
        else
            t.edit();
        t.setValue(QStringLiteral("CODIGO"), codigo);
        t.setValue(QStringLiteral("LINHA"), linha);
        t.setValue(QStringLiteral("LOTE"), lote);
        t.setValue(QStringLiteral("ARMAZEM_ID"), armazem);
        t.setValue(QStringLiteral("VALOR"), custo);
        // The dates are read from the list here, during the write, so it must not move before the
        // post.
        t.setValue(QStringLiteral("DATA_FABRICO"), lista.value(QStringLiteral("DATA_FABRICO")));
        t.setValue(QStringLiteral("DATA_VALIDADE"), lista.value(QStringLiteral("DATA_VALIDADE")));
        t.post();
    });
    LoteNaLinha(lote);
    return custo;
}
