/*
 * Drives the entry of budget lines: chapter codes and parents, article codes, composites,
 * deletions with all that hangs below, and the roll-up of costs. A typed code takes two steps:
 * CodigoEscrito fills the row and notes it in m_porExpandir, and ConcluirCodigo posts the row and
 * brings in its components; a code that is not found goes to m_porResolver and blocks the post
 * until it changes. Two switches keep the handlers from answering their own writes: the document's
 * working state and the ProdutoChanged guard, both read by Silencioso. The cost tables share the
 * code handling, so most methods first ask tipoDe which table they were given.
 */
#include "budgets/engine/OrcEntradaLinhas.h"

#include "budgets/engine/OrcCapitulos.h"
#include "budgets/engine/Orcamento.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"

#include <QSet>

using kv::DataSet;
using kv::MemTable;

namespace orc_entrada_int {

QVariant val(const DataSet* ds, const char* campo) {
    const kv::Field* f = ds && ds->active() ? ds->findField(QString::fromLatin1(campo)) : nullptr;
    return f ? f->value() : QVariant();
}
QString txt(const DataSet* ds, const char* campo) {
    return val(ds, campo).toString();
}
double num(const DataSet* ds, const char* campo) {
    return val(ds, campo).toDouble();
}
void set(DataSet* ds, const char* campo, const QVariant& v) {
    if (kv::Field* f = ds->findField(QString::fromLatin1(campo))) f->setValue(v);
}

// Puts back the value found rather than false, so a guard nested inside another does not lift the
// outer one.
struct Guarda {
    bool& g;
    bool antes;
    explicit Guarda(bool& flag) : g(flag), antes(flag) { g = true; }
    ~Guarda() { g = antes; }
};

// Ends the working state on every way out, exceptions included; a document left working would
// silence the handlers for good.
struct Trabalho {
    TDocumento& d;
    explicit Trabalho(TDocumento& doc) : d(doc) { d.BeginWorking(); }
    ~Trabalho() { d.EndWorking(); }
};

// A cursor of its own over a table's rows, sorted as asked; let go with the object.
std::unique_ptr<MemTable> cursorDe(MemTable* tabela, const QString& indice) {
    auto c = std::make_unique<MemTable>();
    // Given a cursor, it attaches to the table behind it, so a cursor is not hung on another
    // cursor.
    c->attachTo(tabela->attachedTo() ? tabela->attachedTo() : tabela);
    c->open();
    c->setIndexFieldNames(indice);
    return c;
}

} // namespace orc_entrada_int

using namespace orc_entrada_int;

TOrcEntradaLinhas::TOrcEntradaLinhas(TOrcamento& doc, TEntradaLinhas& entrada)
    : m_doc(doc), m_entrada(entrada), m_guardas(entrada.Guardas()) {
    MemTable* l = linhas();
    if (!l) return;
    const auto ligar = [this](kv::DataSet::Handler& evento, auto f) {
        // The event is held by reference in the remover, so the lines' table must still exist when
        // this object is destroyed.
        const int id = evento.add(std::move(f));
        m_desligar.append([&evento, id] { evento.remove(id); });
    };
    ligar(l->onNewRecord, [this](DataSet&) { novaLinha(); });
    ligar(l->beforeEdit, [this](DataSet&) { antesDeEditar(); });
    ligar(l->beforePost, [this](DataSet&) { antesDeGravar(); });
    ligar(l->afterPost, [this](DataSet&) { depoisDeGravar(); });
    ligar(l->beforeDelete, [this](DataSet&) { antesDeEliminar(); });
    ligar(l->afterDelete, [this](DataSet&) { depoisDeEliminar(); });
    ligar(l->afterCancel, [this, l](DataSet&) { EsquecerCodigo(l); });
}

TOrcEntradaLinhas::~TOrcEntradaLinhas() {
    for (const auto& desligar : std::as_const(m_desligar)) desligar();
}

MemTable* TOrcEntradaLinhas::linhas() const {
    return m_doc.TblMemDocLinhas();
}

// ---------------------------------------------------------------- state

bool TOrcEntradaLinhas::Editavel() const {
    // Editing the master is not enough: a document locked by its state refuses entry as well.
    DataSet* m = m_doc.TblDocMaster();
    return m && m->active() && m->isEditing() && !m_doc.IsDocEstadoLocked();
}

// True whenever a change on the lines does not come from plain entry: the document works, controls
// are disabled, or an article is being searched or filled in. A missing lines table counts as
// silent, so handlers may use the table after this test.
bool TOrcEntradaLinhas::Silencioso() const {
    MemTable* l = linhas();
    return m_doc.IsWorking() || !l || l->controlsDisabled() || m_guardas.SearchProdutos ||
           m_guardas.ProdutoChanged;
}

// A missing document type table reads as false, which means that lines are recalculated after each
// change.
bool TOrcEntradaLinhas::SoRecalculaAPedido() const {
    return val(m_doc.TblTipoDoc(), "DOC_ROS").toBool();
}

// ---------------------------------------------------------------- the line's events

void TOrcEntradaLinhas::novaLinha() {
    MemTable* l = linhas();
    if (m_doc.IsWorking() || l->controlsDisabled()) return;
    EsquecerCodigo(l);
    set(l, "PREFIXO_CAPITULO", LastPrefixo.isEmpty() ? QStringLiteral("A") : LastPrefixo);
    set(l, "CAPITULO", GetNovoCapitulo(*l));
    // A new line has no earlier figures. Starting from 0 makes depoisDeGravar see any quantity
    // other than 0 as a change.
    LastProduto.clear();
    LastQtdTotal = LastQtd = 0;
}

void TOrcEntradaLinhas::antesDeEditar() {
    MemTable* l = linhas();
    if (Silencioso()) return;
    if (l->readOnly() || val(l, "ReadOnly").toBool()) throw kv::Abort();
    EsquecerCodigo(l);
    LastProduto = txt(l, "Codigo");
    // Kept to be compared once the row is posted: depoisDeGravar touches the lines below only when
    // QtdTotal differs from this.
    LastQtdTotal = num(l, "QtdTotal");
    LastQtd = num(l, "Qtd");
}

void TOrcEntradaLinhas::antesDeGravar() {
    MemTable* l = linhas();
    if (m_doc.IsWorking() || l->controlsDisabled()) return;
    // Runs before the Silencioso test, so a row posted while an article is being filled in still
    // gets its code, prefix and parent.
    capitulos(l);
    if (Silencioso()) return;
    RecusarCodigoPorResolver(l);
    // An exempt line names its reason; a line without VAT code is text, not a sale.
    if (!val(l, "Iva").isNull() && num(l, "Taxa_Iva") == 0 && txt(l, "IVA_OBS").trimmed().isEmpty())
        m_entrada.EditarMotivoIsencaoIVA();
    // Done before the post so that the computed figures are stored with the row itself and need no
    // second post.
    if (DataSet* m = m_doc.TblDocMaster(); m && m->isEditing()) m_doc.CalcularDocLinhaChanges(l);
}

// Sets the code, prefix, parent code and parent line of the row being edited. A typed 1.2 becomes
// 001.2, its PARENT_CAPITULO is 001, and PARENT_LINHA is the Linha of the row holding 001 under
// the same prefix, or -1 when there is none. It writes to the row, so the row must be in edit or
// insert state.
void TOrcEntradaLinhas::capitulos(MemTable* l) {
    // A line without a code (one the editor did not start, say) takes the next top one
    // rather than "000"; the code then at its full top level, so that its parent is found
    // by the same text.
    if (txt(l, "CAPITULO").trimmed().isEmpty()) set(l, "CAPITULO", GetNovoCapitulo(*l));
    const QString capitulo = ForceMasterCapituloLenght(*l);
    QString prefixo = txt(l, "PREFIXO_CAPITULO");
    if (prefixo.isEmpty()) {
        prefixo = QStringLiteral("A");
        set(l, "PREFIXO_CAPITULO", prefixo);
    }
    // Remembered so that the next new line starts under the same prefix.
    LastPrefixo = prefixo;
    const QString pai = GetParentCapitulo(capitulo);
    set(l, "PARENT_CAPITULO", pai.isEmpty() ? QVariant() : QVariant(pai));
    // Stays -1 both for a top-level line and for one whose parent code has no row.
    int linhaPai = -1;
    if (!pai.isEmpty()) {
        // The parent within the line's own chapter tree (its prefix).
        const auto c = cursorDe(l, QStringLiteral("PREFIXO_CAPITULO;CAPITULO;Linha"));
        if (c->locate(QStringLiteral("PREFIXO_CAPITULO;CAPITULO"), QVariantList{prefixo, pai}))
            linhaPai = c->value(QStringLiteral("Linha")).toInt();
    }
    set(l, "PARENT_LINHA", linhaPai);
}

void TOrcEntradaLinhas::depoisDeGravar() {
    MemTable* l = linhas();
    if (Silencioso() || l->readOnly()) return;
    // A code resolved as the row was left: its composite comes in now that the row is posted.
    if (m_porExpandir.tabela == l) ConcluirCodigo(l);
    CurRecID = val(l, "Linha").toInt();
    // Going from 10 to 12 passes 12 and this line's number to UpdateParentQtdChange, after which
    // each direct child is computed and posted; an unchanged quantity skips the whole block.
    const double qtdTotal = num(l, "QtdTotal");
    if (val(l, "TEM_LINHAS").toBool() && qtdTotal != LastQtdTotal) {
        // The lines under it follow its quantity, each computed again.
        const auto c = cursorDe(l, QStringLiteral("Parent_Linha"));
        m_doc.UpdateParentQtdChange(c.get(), qtdTotal, CurRecID);
        // Begun only after UpdateParentQtdChange. From here on the children's posts meet a silent
        // handler, so this method is not entered once per child.
        Trabalho w(m_doc);
        const kv::ControlsDisabled quieto(*l);
        for (bool achou = c->locate(QStringLiteral("Parent_Linha"), CurRecID); achou && !c->eof();
             c->next()) {
            // The cursor is sorted by parent, so the children stand together and the first row
            // with another parent ends the run.
            if (val(c.get(), "Parent_Linha").toInt() != CurRecID) break;
            c->edit();
            m_doc.CalcularDocLinhaChanges(c.get());
            c->post();
        }
    }
    LastQtdTotal = qtdTotal;
    rollUp(!SoRecalculaAPedido());
    m_doc.SetIsModified(true);
}

void TOrcEntradaLinhas::RollUpLinha() {
    rollUp(!SoRecalculaAPedido());
}

// Refreshes the costs of the current line in either case; somar says whether totals may be
// recalculated too. The full pass over the lines runs only when it is wanted and
// UpdateCustosDaLinha returned false.
void TOrcEntradaLinhas::rollUp(bool somar) {
    if (CongelarCustos) CongelarCustos(true);
    // Makes the second call to CongelarCustos, with false, even when the calculation throws;
    // otherwise the receiver would be left with the first call only.
    struct Fim {
        const std::function<void(bool)>& f;
        ~Fim() {
            if (f) f(false);
        }
    } fim{CongelarCustos};
    if (!m_doc.UpdateCustosDaLinha(-1, somar) && somar) m_doc.CalcularDocLinhas(false);
}

void TOrcEntradaLinhas::antesDeEliminar() {
    MemTable* l = linhas();
    // Cleared before the test, so a deletion that is skipped here also leaves depoisDeEliminar
    // with nothing to do.
    m_delLinha = -1;
    if (Silencioso() || l->readOnly()) return;
    // Line and parent are noted while the row can still be read; the clean-up after the deletion
    // works from these two numbers.
    m_delLinha = val(l, "Linha").toInt();
    const QVariant pai = val(l, "PARENT_LINHA");
    m_delPai = pai.isNull() ? -1 : pai.toInt();
}

void TOrcEntradaLinhas::depoisDeEliminar() {
    if (m_delLinha < 0) return;
    const int linha = m_delLinha;
    // Reset before the children are deleted, so a delete event arriving meanwhile finds no pending
    // line and returns at the top.
    m_delLinha = -1;
    MemTable* l = linhas();
    {
        Trabalho w(m_doc);
        const kv::ControlsDisabled quieto(*l);
        const auto c = cursorDe(l, QStringLiteral("Parent_Linha"));
        EliminarFilhas(c.get(), linha);
        // A parent whose last line went has none under it any more.
        if (m_delPai >= 0 && m_delPai != linha && !c->locate(QStringLiteral("Parent_Linha"), m_delPai)) {
            const auto p = cursorDe(l, QStringLiteral("Linha"));
            if (p->locate(QStringLiteral("Linha"), m_delPai) && val(p.get(), "TEM_LINHAS").toBool()) {
                try {
                    p->edit();
                    set(p.get(), "TEM_LINHAS", false);
                    p->post();
                } catch (const std::exception&) {
                    // Failing to update the parent's flag does not undo the deletion: the edit is
                    // dropped and the recalculation still runs.
                    p->cancel();
                }
            }
        }
    }
    // Placed after the block on purpose: by now the working state has ended and the lines'
    // controls are enabled again.
    if (!SoRecalculaAPedido()) m_doc.CalcularDocLinhas(false);
    m_doc.SetIsModified(true);
}

// Deletes everything below a line, level by level, and returns how many rows went, without
// counting the line itself or any cost details. With 6 and 7 under 5, and 8 under 6, the list
// grows from 5 to 5, 6, 7, 8 and the result is 3. The row of the starting line is not deleted
// here; callers do that themselves.
int TOrcEntradaLinhas::EliminarFilhas(MemTable* cursor, int linha) {
    if (!cursor || !cursor->active()) return 0;
    Trabalho w(m_doc);
    // The line's rows and the rows under them at any depth; on the lines, each one's cost
    // details go with it, or a later line of the same number would inherit them.
    QList<int> removidas{linha};
    // A number enters the list once, so rows that name each other or themselves as parent cannot
    // make the loop run on.
    QSet<int> vistas{linha};
    int n = 0;
    const QString pai = QStringLiteral("Parent_Linha");
    for (int i = 0; i < removidas.size(); ++i) {
        // Searches again after each deletion instead of stepping on, because deleting moves the
        // cursor.
        while (cursor->locate(pai, removidas[i])) {
            const int filha = cursor->value(QStringLiteral("Linha")).toInt();
            cursor->deleteRecord();
            ++n;
            if (!vistas.contains(filha)) {
                vistas.insert(filha);
                removidas.append(filha);
            }
        }
    }
    // The numbers are line numbers only when the cursor is over the lines. Over a cost table they
    // are cost rows, and removing details by them would hit unrelated lines.
    MemTable* base = cursor->attachedTo() ? cursor->attachedTo() : cursor;
    if (base == linhas()) eliminarCustos(removidas);
    return n;
}

void TOrcEntradaLinhas::eliminarCustos(const QList<int>& linhasRemovidas) {
    MemTable* custos = m_doc.TblMemCustosLinhas();
    if (!custos || !custos->active()) return;
    const kv::ControlsDisabled quieto(*custos);
    const auto c = cursorDe(custos, QStringLiteral("Ref_linha;Linha"));
    for (int linha : linhasRemovidas)
        while (c->locate(QStringLiteral("Ref_linha"), linha)) c->deleteRecord();
}

// ---------------------------------------------------------------- codes

void TOrcEntradaLinhas::RecusarCodigoPorResolver(kv::DataSet* tabela) const {
    // Called from beforePost, where the Abort keeps the row in edit until its code is corrected.
    if (!CodigoPorResolver(tabela)) return;
    kv::ReportWarning(QString::fromUtf8(TEntradaLinhas::kNaoExistente));
    throw kv::Abort();
}

// Tells whether a code may be entered before an entity is chosen. Document types that do not ask
// for one pass, and so do an empty code and writes made by the program itself.
bool TOrcEntradaLinhas::CheckEntidade(bool mostrar, const QString& codigo) {
    DataSet* t = m_doc.TblTipoDoc();
    if (!val(t, "OBRIGA_ENTIDADE").toBool()) return true;
    DataSet* m = m_doc.TblDocMaster();
    if (!m || !m->isEditing() || codigo.isEmpty() || m_doc.IsWorking() || m_guardas.ProdutoChanged ||
        m_guardas.SearchProdutos)
        return true;
    const QVariant entidade = val(m, "ENTIDADE_ID");
    if (!entidade.isNull() && entidade.toInt() >= 0) return true;
    // Only a null entity is let through for this kind of document; a negative one is still
    // refused.
    if (entidade.isNull() && val(t, "DOC_ACG").toBool()) return true;
    if (mostrar) kv::ReportWarning(QStringLiteral("Deve escolher uma entidade primeiro!"));
    return false;
}

bool TOrcEntradaLinhas::CodigoDigitado(const QString& codigo) {
    MemTable* l = linhas();
    // Both steps at once, for a caller that wants the row posted and expanded without waiting for
    // the grid.
    if (!CodigoEscrito(l, codigo)) return false;
    ConcluirCodigo(l);
    return true;
}

// Brings the article's data into the row, then the formula step, then the calculation, which must
// come last to take in what the formula step wrote. False means that UpDateLinha failed and none
// of the later steps ran.
bool TOrcEntradaLinhas::PreencherLinha(MemTable* tabela, int pos, bool semFormula, int preco) {
    if (!m_doc.UpDateLinha(tabela, pos, preco)) return false;
    MemTable* base = tabela->attachedTo() ? tabela->attachedTo() : tabela;
    const bool linha = base == linhas();
    if (linha && LinhaPreenchida) LinhaPreenchida();
    if (!semFormula) m_entrada.PassoFormula(tabela);
    if (linha)
        m_doc.CalcularDocLinhaChanges(tabela);
    else
        m_doc.CalcularDocCustosChanges(tabela);
    return true;
}

bool TOrcEntradaLinhas::ExpandirComposto(MemTable* tabela, const QString& codigo, int parentLinha,
                                         int ownerLinha) {
    if (!tabela) return false;
    if (CongelarCustos) CongelarCustos(true);
    struct Fim {
        const std::function<void(bool)>& f;
        ~Fim() {
            if (f) f(false);
        }
    } fim{CongelarCustos};
    // CheckComposto takes the owner before the parent, the reverse of this method's own
    // parameters.
    return m_doc.CheckComposto(tabela, codigo, ownerLinha, parentLinha);
}

// Works for a table and for a cursor attached to it alike, since a cursor is judged by the table
// behind it.
TOrcEntradaLinhas::Tipo TOrcEntradaLinhas::tipoDe(MemTable* tabela) const {
    MemTable* base = tabela && tabela->attachedTo() ? tabela->attachedTo() : tabela;
    if (!base) return Tipo::Outra;
    if (base == m_doc.TblMemCustosLinhas()) return Tipo::Detalhe;
    if (base == m_doc.TblMemCustosDoc()) return Tipo::Indirecto;
    return base == linhas() ? Tipo::Linha : Tipo::Outra;
}

bool TOrcEntradaLinhas::preencherCodigo(MemTable* tabela, const QString& codigo) {
    // Raised for the whole fill, search included, so that the fields being written are not taken
    // for typed codes.
    Guarda guarda(m_guardas.ProdutoChanged);
    const QString c = codigo.isEmpty() ? txt(tabela, "Codigo").toUpper() : codigo;
    if (m_doc.LocateArtigo(c, false)) return PreencherLinha(tabela, -1, false, 0);
    // With the controls disabled no search is offered, and an unknown code counts as not found
    // straight away.
    const QString escolhido = tabela->controlsDisabled() ? QString() : m_entrada.SearchProdutos(c, {});
    if (!escolhido.isEmpty()) return PreencherLinha(tabela, -1, false, 0);
    // The typed code stays, to be corrected.
    Trabalho w(m_doc);
    if (txt(tabela, "Codigo") != c) set(tabela, "Codigo", c);
    set(tabela, "Descricao", QString::fromUtf8(TEntradaLinhas::kNaoExistente));
    return false;
}

void TOrcEntradaLinhas::semArtigo(MemTable* tabela) {
    if (!tabela->isEditing()) return;
    Trabalho w(m_doc);
    set(tabela, "TEM_LINHAS", false);
    // The cost fields are cleared on budget lines only; the units and their factors are cleared on
    // all three tables.
    if (tipoDe(tabela) == Tipo::Linha)
        for (const char* c : {"Custo_Un", "Custo_Directo", "Custo_Indirecto", "Custo_Total"})
            set(tabela, c, 0.0);
    for (const char* c : {"Uni1", "Uni2", "Uni3"}) set(tabela, c, QString());
    for (const char* c : {"Uni1Factor", "Uni2Factor", "Uni3Factor"}) set(tabela, c, 0.0);
}

// Posts the filled row, brings in the components of its article and, if there were any, edits the
// row once more to turn it into a group without a cost of its own. Both guards hold throughout, so
// none of these posts starts a roll-up; callers do that once at the end.
void TOrcEntradaLinhas::gravarEExpandir(MemTable* tabela, const QString& artigo) {
    const Tipo tipo = tipoDe(tabela);
    Guarda guarda(m_guardas.ProdutoChanged);
    Trabalho w(m_doc);
    if (tipo == Tipo::Linha) {
        // Posted while the document works: the chapter steps run here.
        const kv::ControlsDisabled quieto(*linhas());
        if (tabela->isEditing()) {
            // Called by hand because antesDeGravar returns at once while the document works.
            capitulos(tabela);
            tabela->post();
        }
    } else if (tabela->isEditing()) {
        tabela->post();
    }
    // The article table may have moved since the row was filled (a line's profit looks
    // its code up): the composite's components are read from its own row.
    if (txt(m_doc.TblArtigos(), "CODIGO") != artigo && !m_doc.LocateArtigo(artigo, false)) return;
    // Taken after the post, so that it marks the stored row; the expansion may move the table, and
    // the flag must land on this same row.
    const kv::Bookmark onde = tabela->bookmark();
    const int linhaRow = val(tabela, "Linha").toInt();
    // The components go in through a second cursor, so that the row's own stays put.
    MemTable* destino = tipo == Tipo::Indirecto ? m_doc.TblMemCustosDoc() : m_doc.TblMemCustosLinhas();
    MemTable* segundo =
        tipo == Tipo::Indirecto ? m_doc.TblMemTempCustosDoc() : m_doc.TblMemTempCustosLinhas();
    std::unique_ptr<MemTable> proprio;
    // Used when the document offers no second cursor for this table; proprio keeps the substitute
    // alive until the method ends.
    if (!segundo && destino && destino->active()) {
        proprio = cursorDe(destino, QStringLiteral("Linha"));
        segundo = proprio.get();
    }
    bool componentes = false;
    // The two numbers place the components. Under an indirect cost they get that row as parent and
    // no owner; under a detail, that row as parent and the current line as owner; under a line, no
    // parent and the line as owner.
    switch (tipo) {
    case Tipo::Indirecto:
        componentes = ExpandirComposto(segundo, artigo, linhaRow, -1);
        break;
    case Tipo::Detalhe:
        componentes = ExpandirComposto(segundo, artigo, linhaRow, val(linhas(), "Linha").toInt());
        break;
    case Tipo::Linha:
        componentes = ExpandirComposto(segundo, artigo, -1, linhaRow);
        break;
    case Tipo::Outra:
        break;
    }
    if (componentes && tabela->gotoBookmark(onde)) {
        // The row only groups its components now: its cost comes from them.
        tabela->edit();
        set(tabela, "TEM_LINHAS", true);
        if (tipo == Tipo::Linha) {
            set(tabela, "Custo_Un", 0.0);
            set(tabela, "PCUSTO", 0.0);
            m_doc.CalcularDocLinhaChanges(tabela);
        } else {
            set(tabela, "Preco", 0.0);
            m_doc.CalcularDocCustosChanges(tabela);
        }
        tabela->post();
    }
}

// Resolves and expands in one go, for rows being edited. When the article is not found, the row
// stays in edit with its figures cleared, and false is returned without a roll-up.
bool TOrcEntradaLinhas::ResolverArtigoLinha(MemTable* tabela, const QString& codigo) {
    if (!tabela || !tabela->isEditing() || m_guardas.ProdutoChanged || tipoDe(tabela) == Tipo::Outra)
        return false;
    // What an earlier code left pending must go first, or it would be applied to or held against
    // the new one.
    EsquecerCodigo(tabela);
    if (!preencherCodigo(tabela, codigo)) {
        semArtigo(tabela);
        return false;
    }
    gravarEExpandir(tabela, txt(m_doc.TblArtigos(), "CODIGO"));
    rollUp(!SoRecalculaAPedido());
    m_doc.SetIsModified(true);
    return true;
}

bool TOrcEntradaLinhas::CodigoEscrito(MemTable* tabela, const QString& codigo) {
    const Tipo tipo = tipoDe(tabela);
    if (!tabela || !tabela->isEditing() || m_guardas.ProdutoChanged || tipo == Tipo::Outra ||
        codigo.trimmed().isEmpty())
        return false;
    EsquecerCodigo(tabela);
    if (tipo == Tipo::Linha && !CheckEntidade(true, codigo)) {
        // The code is emptied while the document works, so that clearing it is not handled as a
        // new entry.
        Trabalho w(m_doc);
        set(tabela, "Codigo", QString());
        return false;
    }
    MemTable* base = tabela->attachedTo() ? tabela->attachedTo() : tabela;
    if (!preencherCodigo(tabela, codigo)) {
        semArtigo(tabela);
        // Notes the text as it now stands in the row, which CodigoPorResolver later compares.
        m_porResolver = {base, txt(tabela, "Codigo")};
        return false;
    }
    // The row is filled but not posted; the article's own code is kept, which may differ from what
    // was typed.
    m_porExpandir = {base, txt(m_doc.TblArtigos(), "CODIGO")};
    return true;
}

void TOrcEntradaLinhas::ConcluirCodigo(MemTable* tabela) {
    MemTable* base = tabela && tabela->attachedTo() ? tabela->attachedTo() : tabela;
    if (!base || m_porExpandir.tabela != base) return;
    const QString artigo = m_porExpandir.codigo;
    // Cleared before the post, so that the post cannot find the same code pending and expand it
    // twice.
    m_porExpandir = {};
    // Read beforehand, because gravarEExpandir leaves the row posted.
    const bool gravar = tabela->isEditing();
    gravarEExpandir(tabela, artigo);
    // A row posted by its own post has its roll-up there.
    if (!gravar) return;
    rollUp(!SoRecalculaAPedido());
    m_doc.SetIsModified(true);
}

// The refusal lasts only while the row still shows the code that failed; typing another text lifts
// it without any reset.
bool TOrcEntradaLinhas::CodigoPorResolver(kv::DataSet* tabela) const {
    auto* mem = qobject_cast<MemTable*>(tabela);
    MemTable* base = mem && mem->attachedTo() ? mem->attachedTo() : mem;
    return base && m_porResolver.tabela == base && !m_porResolver.codigo.isEmpty() &&
           txt(tabela, "Codigo") == m_porResolver.codigo;
}

void TOrcEntradaLinhas::EsquecerCodigo(kv::DataSet* tabela) {
    auto* mem = qobject_cast<MemTable*>(tabela);
    MemTable* base = mem && mem->attachedTo() ? mem->attachedTo() : mem;
    // Each mark is dropped only if it belongs to this table, so moving on in the costs leaves a
    // code pending on the lines alone.
    if (m_porResolver.tabela == base) m_porResolver = {};
    if (m_porExpandir.tabela == base) m_porExpandir = {};
}

bool TOrcEntradaLinhas::ResolverReferencia(const QString& referencia) {
    MemTable* l = linhas();
    if (!l || !l->isEditing() || referencia.trimmed().isEmpty()) return false;
    // Saved first, since resolving the reference overwrites both fields.
    const QString codigo = txt(l, "Codigo");
    const QString descricao = txt(l, "Descricao");
    const bool achou = ResolverArtigoLinha(l, referencia.trimmed());
    // The line is a free one: its own code and text stay, the article only links it.
    Trabalho w(m_doc);
    // When the article was found the row has already been posted, so it is opened again and posted
    // here. When not, it is still in edit and stays so for the user.
    const bool gravar = !l->isEditing();
    if (gravar) l->edit();
    set(l, "Codigo", codigo);
    set(l, "Descricao", descricao);
    if (gravar) l->post();
    return achou;
}

// ---------------------------------------------------------------- chapters

bool TOrcEntradaLinhas::AvancarCapitulo() {
    // Moves the line one level down, under the row above it in chapter order: below 002 it becomes
    // 002.01, and below 002.01 it becomes 002.01.01. The suffix is a fixed .01, whether or not
    // that code is in use.
    MemTable* l = linhas();
    if (!Editavel() || !l || !l->active() || l->readOnly()) return false;
    const bool novo = l->state() == kv::DataSetState::Insert;
    if (!l->isEditing()) {
        if (l->isEmpty()) return false;
        l->edit();
    }
    const QString prefixo = txt(l, "PREFIXO_CAPITULO");
    const auto c = cursorDe(l, QStringLiteral("PREFIXO_CAPITULO;CAPITULO;Linha"));
    // Compared as values: any character in a typed prefix is just a character.
    if (!prefixo.isEmpty()) {
        c->setFilter([prefixo](const kv::RowRef& r) {
            return r.value(QStringLiteral("PREFIXO_CAPITULO")).toString() == prefixo;
        });
        c->setFiltered(true);
    }
    QString acima;
    // A row being inserted has no stored place in the order yet, so the last row under its prefix
    // serves as the one above.
    if (novo) {
        if (c->isEmpty()) return false;
        c->last();
        acima = txt(c.get(), "CAPITULO");
    } else {
        if (!c->locate(QStringLiteral("Linha"), val(l, "Linha"))) return false;
        c->prior();
        // Stepping back from the first row leaves the cursor on it; comparing the line numbers
        // tells this from having reached the first row from the second.
        if (c->bof() && c->value(QStringLiteral("Linha")) == val(l, "Linha")) return false;
        acima = txt(c.get(), "CAPITULO");
    }
    set(l, "CAPITULO", acima + QStringLiteral(".01"));
    return true;
}

bool TOrcEntradaLinhas::RetrocederCapitulo() {
    // Moves the line one level up, to the code after its parent's: 001.02.03 has parent 001.02 and
    // becomes 001.03. A top-level code has no parent and is left unchanged.
    MemTable* l = linhas();
    if (!Editavel() || !l || !l->active() || l->readOnly()) return false;
    if (!l->isEditing()) {
        if (l->isEmpty()) return false;
        l->edit();
    }
    const QString pai = GetParentCapitulo(txt(l, "CAPITULO"));
    if (pai.isEmpty()) return false;
    set(l, "CAPITULO", IncrementLevel(pai));
    return true;
}

// ---------------------------------------------------------------- keys

bool TOrcEntradaLinhas::SeparadorIgnorado(const QString& campo, const QString& texto) const {
    // A decimal separator is swallowed only in a quantity or price field for which the document
    // shows no decimals; in other fields it goes through.
    if (texto != QLatin1String(",") && texto != QLatin1String(".")) return false;
    if (campo.compare(QLatin1String("Qtd"), Qt::CaseInsensitive) == 0) return m_doc.Doc_QDecimais() == 0;
    if (campo.compare(QLatin1String("Preco"), Qt::CaseInsensitive) == 0) return m_doc.Doc_PDecimais() == 0;
    return false;
}

// Converts the price with the row's unit factor: 2.5 with a factor of 12 becomes 30. Each call
// multiplies again, so it must run once per conversion.
bool TOrcEntradaLinhas::MultiplicarPrecoPorFactor(DataSet* tabela) {
    if (!tabela || !tabela->isEditing()) return false;
    const double factor = num(tabela, "QtdFactor");
    // A unit without factor would wipe the price.
    if (factor == 0) return false;
    tabela->setValue(QStringLiteral("Preco"), num(tabela, "Preco") * factor);
    return true;
}
