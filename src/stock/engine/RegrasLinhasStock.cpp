/*
 * Keeps the line table of a stock document consistent while the user types: hooks on its events
 * supply the warehouse, refuse bad lines, recalculate, and drop or ask for batches and serial
 * numbers. The check before a post works out what changed and leaves it in shared flags, which the
 * handler after the post reads and clears. Most handlers do nothing while the engine is working or
 * the table's controls are off, so the writes made here do not set off the user's prompts.
 * Choosers and view updates are optional callbacks, tested before each call.
 */
#include "stock/engine/RegrasLinhasStock.h"

#include "documents/engine/DocClass.h"
#include "invoicing/engine/CamposLinha.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "invoicing/engine/RegrasLinhas.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "stock/engine/ArmazensExistentes.h"
#include "stock/engine/Inventario.h"
#include "stock/engine/MovimentoStock.h"

#include <QSet>
#include <array>

using kv::DataSet;
using kv::MemTable;
using namespace kv::camposlinha;

namespace regras_stock_int {

// A warehouse as the rules compare it: null when empty or 0.
QVariant Armazem(const QVariant& v) {
    if (v.isNull()) return {};
    // A whole number (the line's own field) is never blank text: no text made to see that.
    if (v.typeId() == QMetaType::Int) return v.toInt() == 0 ? QVariant() : QVariant(v.toInt());
    // Text counts by its number: " 3 " gives 3, while blank text, "0" and text that is no number
    // all give null.
    if (v.toString().trimmed().isEmpty() || v.toInt() == 0) return {};
    return v.toInt();
}

// Marks the document as working for a scope, and ends it even when an exception leaves that scope;
// the line hooks test IsWorking and stay out meanwhile.
struct Trabalho {
    TDocumento& d;
    explicit Trabalho(TDocumento& doc) : d(doc) { d.BeginWorking(); }
    ~Trabalho() { d.EndWorking(); }
};

} // namespace regras_stock_int

using regras_stock_int::Armazem;

// Does not return: the reason is reported first, then the exception stops the post that was being
// checked.
void RecusarLinha(const QString& motivo) {
    kv::ReportError(motivo);
    throw TLinhaRecusada(motivo);
}

// The functions hold a pointer to the field, not a copy, so a change made elsewhere is seen here
// and the field must outlive the rules.
TUltimoArmazem TUltimoArmazem::De(QVariant& campo) {
    QVariant* c = &campo;
    return {[c] { return *c; }, [c](const QVariant& v) { *c = v; }};
}

// Goes through the document's accessors; the document must outlive the functions.
TUltimoArmazem TUltimoArmazem::De(TMovimentoStock& documento) {
    TMovimentoStock* d = &documento;
    return {[d] { return d->UltimoArmazem(); }, [d](const QVariant& v) { d->SetUltimoArmazem(v); }};
}

TRegrasLinhasStock::TRegrasLinhasStock(TDocumento& documento, TUltimoArmazem ultimo, Opcoes opcoes)
    : m_doc(documento), m_ultimo(std::move(ultimo)), m_opcoes(opcoes) {
    // Without a line table no hook is added, and the destructor then has nothing to remove.
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!l) return;
    auto ganho = [this](auto fn, bool sempre) {
        return [this, fn, sempre](DataSet&) {
            // Before a post the checks run even while the controls are off (the chooser
            // and the loads post that way); the rest is the user's typing only.
            if (sempre ? m_doc.IsWorking() : Silencioso()) return;
            // Counts the handlers that got past the test above, not the events raised.
            ++m_execucoes;
            (this->*fn)();
        };
    };
    // The number in each pair is the event's position in the destructor's array: 3 is beforePost
    // in both. A new event needs the same place in the two lists, or its id would be removed from
    // another event.
    m_ganchos << std::pair{0, l->onNewRecord.add(ganho(&TRegrasLinhasStock::NovaLinha, false))}
              << std::pair{1, l->beforeInsert.add(ganho(&TRegrasLinhasStock::AntesDeInserir, false))}
              << std::pair{2, l->beforeEdit.add(ganho(&TRegrasLinhasStock::AntesDeEditar, false))}
              << std::pair{3, l->beforePost.add(ganho(&TRegrasLinhasStock::AntesDeGravar, true))}
              << std::pair{4, l->afterPost.add(ganho(&TRegrasLinhasStock::DepoisDeGravar, false))}
              << std::pair{5, l->beforeCancel.add(ganho(&TRegrasLinhasStock::AntesDeCancelar, false))}
              << std::pair{6, l->beforeDelete.add(ganho(&TRegrasLinhasStock::AntesDeEliminar, false))}
              << std::pair{7, l->afterDelete.add(ganho(&TRegrasLinhasStock::DepoisDeEliminar, false))};
}

TRegrasLinhasStock::~TRegrasLinhasStock() {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!l) return;
    for (const auto& [evento, id] : m_ganchos) {
        // Same order as the numbers given in the constructor. Removing the hooks matters because
        // they capture this object, and the table can outlive it.
        DataSet::Handler* h[] = {&l->onNewRecord, &l->beforeInsert, &l->beforeEdit,   &l->beforePost,
                                 &l->afterPost,   &l->beforeCancel, &l->beforeDelete, &l->afterDelete};
        h[evento]->remove(id);
    }
}

// A missing table counts as silent, so handlers behind this test can use the table without
// checking it.
bool TRegrasLinhasStock::Silencioso() const {
    MemTable* l = m_doc.TblMemDocLinhas();
    return !l || m_doc.IsWorking() || l->controlsDisabled();
}

bool TRegrasLinhasStock::HeaderEmEdicao() const {
    DataSet* m = m_doc.TblDocMaster();
    return m && m->isEditing();
}

// ---------------------------------------------------------------- the line table's events

void TRegrasLinhasStock::NovaLinha() {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (l->readOnly()) return;
    // The kinds start a line in the last warehouse themselves; one that did not still does
    // (a transfer's, never where its goods leave from: it starts with none).
    if (Tem(l, "Armazem") && Armazem(Val(l, "Armazem")).isNull() && m_ultimo.ler) {
        // In a transfer from warehouse 2, a last warehouse of 2 leaves the new line empty, while 3
        // is filled in.
        const QVariant u = Armazem(m_ultimo.ler());
        if (!u.isNull() && !(ModoArmazem && u == Armazem(Val(m_doc.TblDocMaster(), "ARMAZEM_ID"))))
            Set(l, "Armazem", u);
    }
    // A new line has no earlier values, so nothing has changed yet; AntesDeGravar works these out
    // again at the post.
    m_inserida = true;
    m_mudouArmazem = m_mudouCodigo = m_mudouLote = false;
}

void TRegrasLinhasStock::AntesDeInserir() {
    // The exception, thrown before the insert, keeps a read-only document from gaining a row.
    if (m_doc.TblMemDocLinhas()->readOnly()) throw kv::Abort();
}

void TRegrasLinhasStock::AntesDeEditar() {
    MemTable* l = m_doc.TblMemDocLinhas();
    // A single line can be locked by its own ReadOnly field even when the table accepts edits.
    if (l->readOnly() || Flag(l, "ReadOnly")) throw kv::Abort();
}

void TRegrasLinhasStock::AntesDeGravar() {
    MemTable* l = m_doc.TblMemDocLinhas();
    // What changed since the edit began (a new line starts from nothing).
    m_inserida = l->state() == kv::DataSetState::Insert;
    // Found once per field list: every line a load fills passes here.
    enum { cArmazem, cCodigo, cLote, nCampos };
    static constexpr std::array<const char*, nCampos> kNomes{"Armazem", "Codigo", "LOTE"};
    thread_local kv::docfields::CamposFixos<nCampos> naLinha(kNomes);
    const std::array<kv::Field*, nCampos>& c = naLinha.de(l);
    const auto agora = kv::docfields::LeitorDe(c);
    // The value before the edit; a new line or an absent column gives null, so a new line's filled
    // fields count as changed.
    auto antes = [&](int i) {
        return m_inserida || !c[i] ? QVariant() : l->oldValue(QString::fromLatin1(kNomes[i]));
    };
    const QVariant armazem = Armazem(agora(cArmazem));
    // Both sides are normalised, so going from 0 to empty is no change of warehouse.
    m_mudouArmazem = Armazem(antes(cArmazem)) != armazem;
    m_mudouCodigo = antes(cCodigo).toString().trimmed() != agora(cCodigo).toString().trimmed();
    m_mudouLote = antes(cLote).toString().trimmed() != agora(cLote).toString().trimmed();
    // The flags are set before this return because DepoisDeGravar reads them even when the header
    // is not being edited. The checks below are only for a modified line of a document in edit.
    if (!HeaderEmEdicao() || !l->modified()) return;

    if (c[cArmazem] && armazem.isNull()) {
        kv::ReportError(QString::fromUtf8(kSemArmazem));
        throw kv::Abort();
    }
    // The lookup is made only for a new or changed warehouse, so an old line can be posted again
    // without it. The checker is created at first need and kept for later lines.
    if (c[cArmazem] && (m_inserida || m_mudouArmazem) && m_doc.TblDocMaster()) {
        if (!m_armazens) m_armazens = std::make_unique<TArmazensExistentes>(m_doc.TblDocMaster()->database());
        if (!m_armazens->Existe(armazem)) RecusarLinha(TextoArmazemInexistente(armazem));
    }
    // Goods sent where they already are would close a transfer that moves nothing.
    if (ModoArmazem && c[cArmazem] && armazem == Armazem(Val(m_doc.TblDocMaster(), "ARMAZEM_ID")))
        RecusarLinha(TextoArmazemDestinoIgual());
    // The stock shown depends on warehouse, article and batch; if none of them changed, it is not
    // read again.
    if (m_opcoes.lerStock && (m_mudouArmazem || m_mudouCodigo || m_mudouLote)) m_doc.SetQtdStk();
    // The row is still being edited here, so the calculated values and the link to the origin are
    // stored by this same post.
    m_doc.CalcularDocLinhaChanges(l);
    if (m_opcoes.ligarOrigem) LigarLinhaAOrigem(m_doc, l);
}

// Runs after the row is stored, using the flags left by AntesDeGravar. Details chosen for the old
// values are dropped before the choosers are called, so a new choice is not erased.
void TRegrasLinhasStock::DepoisDeGravar() {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (l->readOnly()) return;
    const int linha = Val(l, "Linha").toInt();
    LinhaActual = linha;
    const QVariant armazem = Armazem(Val(l, "Armazem"));
    // The next new line starts from this warehouse, through NovaLinha.
    if (!armazem.isNull() && m_ultimo.gravar) m_ultimo.gravar(armazem);

    // A composite's children follow its quantity, and the totals are recalculated only after they
    // have.
    if (Flag(l, "Tem_Linhas")) {
        m_doc.UpDateChildLinhasQtd();
        Recalcular();
    }
    // Serial numbers and batches were chosen for the warehouse and article the line had.
    if (!m_inserida && (m_mudouArmazem || m_mudouCodigo)) {
        m_doc.EliminarMemDocNumSeries(linha);
        m_doc.EliminarMemDocLotes(linha);
    }
    // An article with batches whose line has none is asked about at each post, even when nothing
    // changed.
    const bool semLote = Flag(l, "Tem_Lotes") && Txt(l, "LOTE").isEmpty();
    if (m_mudouLote && !m_inserida) m_doc.EliminarMemDocLotes(linha);
    if ((m_mudouLote || semLote) && VerificarLotes) VerificarLotes(true);
    if (VerificarNumSeries) VerificarNumSeries(false);
    if (VerificarGrelhas) VerificarGrelhas();
    if (m_opcoes.alertas) ValidarLinha();
    // Cleared last, since the conditions above depend on them.
    m_inserida = m_mudouArmazem = m_mudouCodigo = m_mudouLote = false;
}

void TRegrasLinhasStock::AntesDeCancelar() {
    MemTable* l = m_doc.TblMemDocLinhas();
    // Only a cancelled insert loses its details: cancelling an edit leaves the line in place, and
    // its batches and serial numbers with it.
    if (l->readOnly() || l->state() != kv::DataSetState::Insert) return;
    EliminarDetalhes(Val(l, "Linha").toInt());
}

void TRegrasLinhasStock::AntesDeEliminar() {
    MemTable* l = m_doc.TblMemDocLinhas();
    // -1 means no children to remove. The number is noted now because the row can no longer be
    // read in DepoisDeEliminar.
    m_delChildLinhas = -1;
    if (l->readOnly()) return;
    const int linha = Val(l, "Linha").toInt();
    if (Flag(l, "Tem_Linhas")) m_delChildLinhas = linha;
    EliminarDetalhes(linha);
}

void TRegrasLinhasStock::DepoisDeEliminar() {
    if (m_delChildLinhas < 0) return;
    QSet<int> pais{m_delChildLinhas};
    m_delChildLinhas = -1;
    MemTable* l = m_doc.TblMemDocLinhas();
    {
        // The children go with their parent, silently: they are not the user's deletes.
        regras_stock_int::Trabalho t(m_doc);
        if (ActualizacaoVista) ActualizacaoVista(true);
        // A child that is a composite itself takes its own children along.
        QList<int> filhos;
        // Passes repeat until one finds nothing, as a child may come before its parent. With 5
        // deleted and rows 6 (parent 7) and 7 (parent 5), the first pass finds 7, the second 6 and
        // the third none. Testing that the line is not already in the set makes the loop end even
        // if parents form a circle.
        for (bool mais = true; mais;) {
            mais = false;
            for (l->first(); !l->eof(); l->next()) {
                const int n = Val(l, "Linha").toInt();
                if (pais.contains(Val(l, "PARENT_LINHA").toInt()) && !pais.contains(n)) {
                    pais.insert(n);
                    filhos << n;
                    mais = true;
                }
            }
        }
        // Deleting is kept apart from the scan, so no row moves under the loop that reads them.
        // The hooks are silent here, so each child's details must be removed explicitly.
        for (int filho : std::as_const(filhos)) {
            if (!l->locate(QStringLiteral("Linha"), filho)) continue;
            EliminarDetalhes(filho);
            l->deleteRecord();
        }
        if (ActualizacaoVista) ActualizacaoVista(false);
    }
    // Done once, outside the working scope, when all the children are gone.
    Recalcular();
}

void TRegrasLinhasStock::EliminarDetalhes(int linha) {
    m_doc.EliminarMemDocGrelhas(linha);
    m_doc.EliminarMemDocNumSeries(linha);
    m_doc.EliminarMemDocLotes(linha);
}

void TRegrasLinhasStock::Recalcular() {
    // A type that recalculates only when saved leaves its totals until then.
    if (Flag(m_doc.TblTipoDoc(), "DOC_ROS")) return;
    if (ActualizacaoVista) ActualizacaoVista(true);
    m_doc.CalcularDocLinhas(false);
    if (ActualizacaoVista) ActualizacaoVista(false);
}

// ---------------------------------------------------------------- the warehouse chooser

bool TRegrasLinhasStock::MudarArmazem(const QVariant& valor) {
    // False means the change was refused as a whole; true means it was attempted, even if some
    // lines kept their warehouse.
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!l || !HeaderEmEdicao() || m_doc.IsWorking()) return false;
    const QVariant armazem = Armazem(valor);
    // No line may be without a warehouse, and the header's is the other end of a transfer.
    if (armazem.isNull() || armazem == Armazem(Val(m_doc.TblDocMaster(), "ARMAZEM_ID"))) return false;
    // Remembered before any line is touched, so it holds for new lines even when the table is
    // closed.
    if (m_ultimo.gravar) m_ultimo.gravar(armazem);
    if (!l->active()) return true;
    l->checkBrowseMode();

    QList<MemTable*> detalhes;
    if (m_opcoes.detalhesSeguemArmazem) detalhes << m_doc.TblMemDocGrelhas() << m_doc.TblMemDocNumSeries();
    if (m_opcoes.lotesSeguemArmazem) detalhes << m_doc.TblMemDocLotes();
    // A document without one of these tables gives null, which must not reach the loops below.
    detalhes.removeAll(nullptr);

    if (ActualizacaoVista) ActualizacaoVista(true);
    // Ends the view update on every way out, exceptions included. Declared before the controls'
    // guards, it is destroyed after them, so the controls are back on when the callback gets
    // false.
    struct Fim {
        const std::function<void(bool)>& f;
        ~Fim() {
            if (f) f(false);
        }
    } fim{ActualizacaoVista};
    // With the controls off, each post below still passes AntesDeGravar but not DepoisDeGravar: no
    // batch or serial number is dropped or asked for, and the detail rows are moved separately
    // further down.
    kv::ControlsDisabled linhasParadas(*l);
    std::vector<std::unique_ptr<kv::ControlsDisabled>> paradas;
    for (MemTable* d : std::as_const(detalhes)) paradas.push_back(std::make_unique<kv::ControlsDisabled>(*d));

    const kv::Bookmark at = l->bookmark();
    for (l->first(); !l->eof(); l->next()) {
        // Each line is tried on its own: a refused one has its edit cancelled, keeps its old
        // warehouse, and the loop goes on.
        try {
            l->edit();
            Set(l, "Armazem", armazem);
            l->post();
        } catch (const kv::Abort&) {
            if (l->isEditing()) l->cancel();
        } catch (const std::exception& e) {
            if (l->isEditing()) l->cancel();
            kv::ReportError(QString::fromUtf8(e.what()));
        }
    }
    if (at && l->bookmarkValid(at)) l->gotoBookmark(at);
    // A count's lines moved together count with those of the same items where they went.
    if (auto* contagem = dynamic_cast<TInventarios*>(&m_doc)) contagem->AcertarContagens(false);
    for (MemTable* d : std::as_const(detalhes)) {
        // A table that is closed or has no warehouse column has nothing to move.
        if (!d->active() || !Tem(d, "ARMAZEM_ID")) continue;
        d->checkBrowseMode();
        for (d->first(); !d->eof(); d->next()) {
            d->edit();
            d->setValue(QStringLiteral("ARMAZEM_ID"), armazem);
            d->post();
        }
    }
    return true;
}

// ---------------------------------------------------------------- the line check

int TRegrasLinhasStock::DireccaoDasLinhas() const {
    // 1 is stock coming in, -1 going out. With linhasContrarias, a document that brings its
    // product in (1) has lines that go out (-1).
    const int d = m_doc.Doc_StkDelta();
    return m_opcoes.linhasContrarias ? -d : d;
}

int TRegrasLinhasStock::DireccaoDaLinha() const {
    MemTable* l = m_doc.TblMemDocLinhas();
    // With the header in warehouse 1 and a direction of 1, a transfer line in warehouse 2 gives
    // -1; a line in 1, or with none, keeps 1.
    const int d = DireccaoDasLinhas();
    if (!ModoArmazem || d != 1 || !l) return d;
    // In a transfer an incoming line of another warehouse than the header's leaves from its own.
    const QVariant linha = Armazem(Val(l, "Armazem"));
    return !linha.isNull() && linha != Armazem(Val(m_doc.TblDocMaster(), "ARMAZEM_ID")) ? -1 : d;
}

bool TRegrasLinhasStock::AbaixoDoStock(const DataSet* linha) const {
    if (!linha) return false;
    return AbaixoDoStock([linha](const char* c) { return Val(linha, c); });
}

// Reads the values through a function, so a row other than the table's current one can be tested.
// An outgoing 5 against a stock of 3 is below; 3 against 3 is not. An empty stock reads as 0.
bool TRegrasLinhasStock::AbaixoDoStock(const std::function<QVariant(const char*)>& v) const {
    if (User_MSN || v("Codigo").toString().trimmed().isEmpty() ||
        v("REF_ARTIGO").toString().trimmed().isEmpty() || v("MovStk").toInt() == 0)
        return false;
    // What enters needs no stock.
    int d = DireccaoDasLinhas();
    // The rule of DireccaoDaLinha is applied again on the given values, because that method reads
    // the table's current row.
    if (ModoArmazem && d == 1) {
        const QVariant a = Armazem(v("Armazem"));
        if (!a.isNull() && a != Armazem(Val(m_doc.TblDocMaster(), "ARMAZEM_ID"))) d = -1;
    }
    return d == -1 && v("QtdTotal").toDouble() > v("QtdStk").toDouble();
}

QStringList TRegrasLinhasStock::IrregularidadesDaLinha() {
    MemTable* l = m_doc.TblMemDocLinhas();
    // Both flags are reset on each call and stay set afterwards, so the caller can tell which of
    // the messages applies.
    LinhaSemArmazem = LinhaSemStock = false;
    if (!l) return {};
    const bool artigo = !Txt(l, "Codigo").isEmpty() && !Txt(l, "REF_ARTIGO").isEmpty();
    // A missing warehouse matters only for a real article that moves stock, in a type of document
    // that passes CheckTIPO_STK.
    LinhaSemArmazem =
        artigo && Flag(l, "MovStk") && m_doc.CheckTIPO_STK() && Armazem(Val(l, "Armazem")).isNull();
    LinhaSemStock = AbaixoDoStock(l);
    QStringList msgs;
    if (LinhaSemArmazem)
        msgs << QString::fromUtf8(
            "É necessário indicar um armazém nesta linha, para movimentar o stock correctamente!");
    if (LinhaSemStock)
        msgs << QString::fromUtf8("Este artigo não tem stock suficiente para movimentação neste documento!");
    return msgs;
}

// Only reports: the line is already posted by then and stays so.
void TRegrasLinhasStock::ValidarLinha() {
    QStringList msgs = IrregularidadesDaLinha();
    for (QString& m : msgs) m.prepend(QStringLiteral("- "));
    kv::ReportValidation(QStringLiteral("Irregularidades na linha do documento"), msgs);
}

// ---------------------------------------------------------------- batches and serial numbers

TDetalheLinha TRegrasLinhasStock::Lotes() const {
    MemTable* l = m_doc.TblMemDocLinhas();
    const int d = DireccaoDaLinha();
    if (!l || Txt(l, "Codigo").isEmpty() || d == 0 || !Flag(l, "MovStk") || !Flag(l, "Tem_Lotes")) return {};
    QVariant armazem = Val(l, "Armazem");
    // A transfer recorded as going out takes its goods from the header's warehouse; the line's is
    // where they arrive.
    if (ModoArmazem && m_doc.Doc_StkDelta() == -1) armazem = Val(m_doc.TblDocMaster(), "ARMAZEM_ID");
    return {d == 1 ? TPassoDetalhe::Entrada : TPassoDetalhe::Escolha, Armazem(armazem)};
}

// Decides the step for serial numbers from the current line. Unlike Lotes, a direction of 0 still
// leads to a choice, and an entry carries no warehouse.
TDetalheLinha TRegrasLinhasStock::NumSeries() const {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!l || Txt(l, "Codigo").isEmpty() || !Flag(l, "Tem_Series") || !Flag(l, "MovStk")) return {};
    const int d = DireccaoDaLinha();
    // The numbers of an article that numbers its own are made when it enters.
    if (d == 1 && Flag(l, "AUTO_NUMSERIES")) return {};
    if (d == 1) return {TPassoDetalhe::Entrada, {}};
    // A transfer picks them where the goods leave from; a works document anywhere.
    QVariant armazem;
    // In other cases the warehouse stays null, which leaves the choice unrestricted by warehouse.
    if (ModoArmazem && d == -1)
        armazem = m_doc.Doc_StkDelta() == -1 ? Val(m_doc.TblDocMaster(), "ARMAZEM_ID") : Val(l, "Armazem");
    return {TPassoDetalhe::Escolha, Armazem(armazem)};
}

namespace regras_stock_int {
// Holds a flag true for a scope and clears it even on an exception. It does not restore an earlier
// value, so callers test the flag first.
struct Guarda {
    bool& b;
    explicit Guarda(bool& flag) : b(flag) { b = true; }
    ~Guarda() { b = false; }
};
} // namespace regras_stock_int

// The line must already be in edit. Articles without CUSTO_NUMSERIES keep their own cost, and
// nothing is recalculated.
void TRegrasLinhasStock::CustoDoDetalhe(double custo) {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!Flag(l, "CUSTO_NUMSERIES")) return;
    Set(l, "Custo_Un", custo);
    m_doc.CalcularDocLinhaChanges(l);
}

void TRegrasLinhasStock::PassoLotes(bool mostrar) {
    MemTable* l = m_doc.TblMemDocLinhas();
    // A call arriving while the batch step is still running returns at once, so choosers do not
    // open inside one another.
    if (m_emLotes || !l) return;
    const TDetalheLinha d = Lotes();
    if (d.passo == TPassoDetalhe::Nenhum) return;
    regras_stock_int::Guarda g(m_emLotes);
    if (d.passo == TPassoDetalhe::Entrada) {
        if (LoteEntrada) LoteEntrada(mostrar);
        return;
    }
    double custo = 0;
    // When the callback returns false the line is left untouched.
    if (!LoteSaida || !LoteSaida(mostrar, d.armazem, custo)) return;
    // The line takes what the choice gave it, as the engine's own write.
    kv::ControlsDisabled parado(*l);
    // A line already being edited stays open for whoever began the edit; otherwise it is posted
    // here, with the controls off so that DepoisDeGravar does not ask for batches again.
    const bool estava = l->isEditing();
    if (!estava) l->edit();
    if (Tem(l, "QtdStk"))
        Set(l, "QtdStk",
            m_doc.GetStockArtigo(Txt(l, "REF_ARTIGO"), Txt(l, "LOTE"), d.armazem, true, false, false));
    CustoDoDetalhe(custo);
    if (!estava) l->post();
}

void TRegrasLinhasStock::PassoNumSeries(bool mostrar) {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (m_emSeries || !l || !NumerosSerie) return;
    const TDetalheLinha d = NumSeries();
    if (d.passo == TPassoDetalhe::Nenhum) return;
    regras_stock_int::Guarda g(m_emSeries);
    double custo = 0;
    if (!NumerosSerie(d.passo == TPassoDetalhe::Entrada, mostrar, d.armazem, custo)) return;
    // The cost is all this step writes to the line, so without that flag there is no edit or post.
    if (!Flag(l, "CUSTO_NUMSERIES")) return;
    kv::ControlsDisabled parado(*l);
    const bool estava = l->isEditing();
    if (!estava) l->edit();
    CustoDoDetalhe(custo);
    if (!estava) l->post();
}

void TRegrasLinhasStock::VerNumSeries() {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!l || !Flag(l, "Tem_Series")) return;
    // Outside an edit the numbers can only be shown; nothing is chosen and the line does not
    // change.
    if (!HeaderEmEdicao()) {
        if (MostrarNumerosSerie && !m_emSeries) {
            regras_stock_int::Guarda g(m_emSeries);
            MostrarNumerosSerie();
        }
        return;
    }
    PassoNumSeries(true);
}

// Needs a header in edit and a line whose article can be located, since the step works on that
// article.
void TRegrasLinhasStock::Formula(TEntradaLinhas& entrada) {
    MemTable* l = m_doc.TblMemDocLinhas();
    if (!l || !HeaderEmEdicao() || Txt(l, "REF_ARTIGO").isEmpty() ||
        !m_doc.LocateArtigo(Txt(l, "REF_ARTIGO"), false))
        return;
    if (!l->isEditing()) l->edit();
    if (entrada.PassoFormula()) {
        m_doc.CalcularDocLinhaChanges(l);
        // Posting runs the usual checks of the line, so a result from the formula can still be
        // refused.
        l->post();
    } else if (l->state() == kv::DataSetState::Edit && !l->modified()) {
        l->cancel();
    }
}
