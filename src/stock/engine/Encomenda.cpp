/*
 * Describes the order document to the generic document kit and adds what an order does beyond a
 * commercial document. Saving goes from SaveOtherTables through Escrever, which picks the
 * transaction, to three writers: line movements, size and colour cell movements, then the control
 * rows, which the database rebuilds. The two movement writers share one prepared procedure kept in
 * m_movimentos, tied to one transaction and so dropped at the end of each unit of work. Applying
 * the movements to stock, reverting them and marking an order satisfied are separate actions on a
 * document already stored, found by its key.
 */
#include "stock/engine/Encomenda.h"

#include "core/common/engine/Numbers.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocFields.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocUtils.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "stock/StockSql.h"
#include "stock/engine/EncomendasMovs.h"

#include <QHash>
#include <stdexcept>

using namespace kv;
using namespace kv::docfields;

namespace {

// Shown by Escrever in place of the caller's error text when a writer throws SemArmazem.
const QString kSemArmazem =
    QStringLiteral("Existem linhas sem armazém: o documento não pode movimentar stock.");

// Only the side decides the key: teFornecedor gives 30330 and any other side 30320. The document
// type is accepted because the kit's callback passes it.
int AcessoEncomendas(TTipoDocumento, TTipoEntidade lado) {
    return lado == teFornecedor ? 30330 : 30320;
}

// A line or a cell without a warehouse of its own nor the header's: the closing stops.
struct SemArmazem : std::runtime_error {
    SemArmazem() : std::runtime_error("sem armazém") {}
};

double Num(DataSet* ds, const char* campo) {
    return ValueOf(ds, QString::fromLatin1(campo)).toDouble();
}

} // namespace

// The movement rows' writer: its inputs by position, the memory fields found once.
namespace encomenda_mov {

// The movement writer's inputs, in the order of kEntradas.
enum Entrada {
    // ProcMovimentos looks up kEntradas[i] for the enumerator of value i, so a new input goes at
    // the same place in both: eQTD is 15 and so is "QTD". Out of step, values would be bound to
    // the wrong parameters without an error. eEntradas stays last, as it is the count.
    eANO, eMES, eSEMANA, eNUMERO, eTIPO_DOC, eSERIE, eENTIDADE_ID, eDATA, eDESTINO, eVENDEDOR_ID,
    eARMAZEM_ID, eARTIGO_ID, eCODIGO, eHOR, eVER, eQTD, eUN_ID, eDESCONTO_1, eDESCONTO_2, eDESCONTO_3,
    ePRECO_LIQUIDO, ePRECO, eSTK_OK, eIS_REFERENCIA, eQTD_ABC, eQTD_A, eQTD_B, eQTD_C, eQTD_TOTAL,
    eQTD_FACTOR, eANULADO, eOPERADOR, eLINHA, eEntradas
};
const char* const kEntradas[eEntradas] = {
    "ANO", "MES", "SEMANA", "NUMERO", "TIPO_DOC", "SERIE", "ENTIDADE_ID", "DATA", "DESTINO", "VENDEDOR_ID",
    "ARMAZEM_ID", "ARTIGO_ID", "CODIGO", "HOR", "VER", "QTD", "UN_ID", "DESCONTO_1", "DESCONTO_2", "DESCONTO_3",
    "PRECO_LIQUIDO", "PRECO", "STK_OK", "IS_REFERENCIA", "QTD_ABC", "QTD_A", "QTD_B", "QTD_C", "QTD_TOTAL",
    "QTD_FACTOR", "ANULADO", "OPERADOR", "LINHA"};

// A memory table's field found once for a walk over its rows; a missing one reads Null.
struct CampoDaVista {
    Field* f = nullptr;
    // The field is looked up once, but its value is read at each call from the row the cursor is
    // on. Build it after the table is open, and move the cursor before reading.
    CampoDaVista(DataSet* ds, const char* nome) : f(FieldOf(ds, QString::fromLatin1(nome))) {}
    QVariant operator()() const { return f ? f->value() : QVariant(); }
    // Null and a missing field both give 0, so the callers' tests against zero cover them too.
    double num() const { return (*this)().toDouble(); }
};

// What every movement row of the order carries from its header: bound once per writer
// and walk, the prepared call keeping its inputs from one row to the next.
template <typename Set>
void LigarComuns(const Set& set, const TDocItem& key, const QDate& data, const QVariant& entidade,
                 const QVariant& destino, const QString& operador) {
    set(eANO, key.Ano);
    set(eMES, data.month());
    set(eSEMANA, data.weekNumber());
    set(eNUMERO, key.Numero);
    set(eTIPO_DOC, key.Tipo);
    set(eSERIE, key.Serie);
    set(eENTIDADE_ID, entidade);
    set(eDATA, data);
    set(eDESTINO, destino);
    set(eSTK_OK, 0);
    set(eANULADO, 0);
    set(eOPERADOR, operador);
}

} // namespace encomenda_mov

// The base columns come first, then four float columns that SetLoadLinhasFields fills by these
// same names; a name changed here must change there and in SetDocFieldFormats.
void DefineMemEncomendaLinhas(MemTable& t) {
    DefineMemDocLinhas(t);
    for (const char* f : {"Qtd_Satisfeita", "Qtd_Pendente", "Per_Satisfeita", "Per_Pendente"})
        t.addField(QString::fromLatin1(f), FieldType::Float);
}

const TDocKind& EncomendasKind() {
    // Built at the first call and shared from then on: callers hold a reference to one constant
    // object, so nothing here may depend on the current document or user.
    static const TDocKind k = [] {
        TDocKind d;
        d.Categorias = {tdEncomendas};
        d.Master = QStringLiteral("ENCOMENDAS");
        d.Gerador = QStringLiteral("GEN_ENCOMENDAS_ID");
        d.Chave = {QStringLiteral("TIPO_DOC"), QStringLiteral("SERIE"), QStringLiteral("ANO"),
                   QStringLiteral("NUMERO")};
        d.Linhas = QStringLiteral("ENCOMENDAS_LINHAS");
        d.Ivas = QStringLiteral("ENCOMENDAS_IVAS");
        d.Grelhas = QStringLiteral("ENCOMENDAS_GRELHAS");
        d.Notas = QStringLiteral("ENCOMENDAS_NOTAS");
        d.Anexos = QStringLiteral("ENCOMENDAS_ANEXOS");
        d.NotasPorId = false;
        // Each line with what its control holds.
        d.SelectLinhas = StockSql("Encomenda.Linhas");
        d.Movimentos = QStringLiteral("ENCOMENDAS_MOVIMENTOS");
        d.ProcLocalizar = QStringLiteral("LOCATE_DOC_ENCOMENDA");
        d.ProcAnular = QStringLiteral("ANULAR_ENCOMENDA");
        d.TipoRelatorio = 14;
        d.ListaRapidaCli = QStringLiteral("V_FASTLISTENCS_CLI");
        d.ListaRapidaFor = QStringLiteral("V_FASTLISTENCS_FOR");
        d.DefinirLinhas = DefineMemEncomendaLinhas;
        d.DefinirIvas = DefineMemDocIvas;
        d.AcessoEditor = AcessoEncomendas;
        // A copy is a new order: nothing of the source's control, nor its manual mark
        // (copied, it would close the copy as satisfied and never count as ordered).
        d.NaoCopiadas << QStringLiteral("QTD_TOTAL") << QStringLiteral("QTD_SATISFEITA")
                      << QStringLiteral("QTD_PENDENTE") << QStringLiteral("PER_SATISFEITA")
                      << QStringLiteral("PER_PENDENTE") << QStringLiteral("SITUACAO")
                      << QStringLiteral("SATISFEITO_MANUAL") << QStringLiteral("SATISFEITO_MANUAL_POR")
                      << QStringLiteral("BARCODE") << QStringLiteral("DATA_REGISTO") << QStringLiteral("OPERADOR")
                      << QStringLiteral("LASTCHANGE");
        return d;
    }();
    return k;
}

// Defined here because destroying the unique_ptr member needs the complete StoredProc type.
TEncomenda::~TEncomenda() = default;

// ---------------------------------------------------------------- the header

namespace {
// What the order procedures keep on the header: the save never writes them back.
const char* const kColunasDaEncomenda[] = {
    "SITUACAO",       "QTD_TOTAL",    "QTD_SATISFEITA",    "QTD_PENDENTE",
    "PER_SATISFEITA", "PER_PENDENTE", "SATISFEITO_MANUAL", "SATISFEITO_MANUAL_POR"};
} // namespace

void TEncomenda::InitTblDocMaster() {
    TDocumento::InitTblDocMaster();
    DataSet* m = fTblDocMaster;
    // Defaults are set only on a header in edit state. Just Null columns are filled, so a value
    // set by the base class or read from the table is kept.
    if (!m || !m->isEditing()) return;
    for (const char* f : {"SITUACAO", "SATISFEITO_MANUAL", "CC_OK", "IRS_DEDUZIR"})
        if (Has(m, QString::fromLatin1(f)) && ValueOf(m, QString::fromLatin1(f)).isNull())
            SetIf(m, QString::fromLatin1(f), 0);
}

// The base class goes first, and its refusal ends the save before the column list is touched.
bool TEncomenda::SetSaveDocMasterFields(bool AFechar) {
    if (!TDocumento::SetSaveDocMasterFields(AFechar)) return false;
    if (FibDataSet* m = fTblDocMaster) {
        // Adds to the names the base class or an earlier save put there. The case-insensitive test
        // keeps the list from growing when the same header is saved again.
        QStringList nunca = m->neverWrittenFields();
        for (const char* c : kColunasDaEncomenda)
            if (!nunca.contains(QLatin1String(c), Qt::CaseInsensitive)) nunca << QString::fromLatin1(c);
        m->setNeverWrittenFields(nunca.join(QLatin1Char(';')));
        // A new header still passes the required columns' check.
        for (const char* f : {"SITUACAO", "SATISFEITO_MANUAL", "CC_OK", "IRS_DEDUZIR"})
            if (Has(m, QString::fromLatin1(f)) && ValueOf(m, QString::fromLatin1(f)).isNull())
                SetIf(m, QString::fromLatin1(f), 0);
    }
    return true;
}

// ---------------------------------------------------------------- loading

void TEncomenda::SetLoadLinhasFields() {
    // The base class fills the commercial fields first; the four control values are then copied
    // from the current stored row to the current memory row. A column the query lacks leaves its
    // memory field as it was, and a stored Null loads as 0.
    TDocumento::SetLoadLinhasFields();
    DataSet* st = fTblDocLinhas;
    MemTable* l = fTblMemDocLinhas;
    if (!st || !l) return;
    for (const auto& [de, para] :
         {std::pair{"QTD_SATISFEITA", "Qtd_Satisfeita"}, std::pair{"QTD_PENDENTE", "Qtd_Pendente"},
          std::pair{"PER_SATISFEITA", "Per_Satisfeita"}, std::pair{"PER_PENDENTE", "Per_Pendente"}})
        if (Has(st, QString::fromLatin1(de)))
            SetIf(l, QString::fromLatin1(para), st->value(QString::fromLatin1(de)).toDouble());
}

void TEncomenda::SetDocFieldFormats() {
    // The two quantities follow the document's quantity decimals; the percentages keep whatever
    // format they have.
    TDocumento::SetDocFieldFormats();
    for (const char* f : {"Qtd_Satisfeita", "Qtd_Pendente"})
        SetFieldFormat(FieldOf(fTblMemDocLinhas, QString::fromLatin1(f)), Doc_QDecimais());
}

// Accepts the document whatever its stock type, since closing an order writes movements without
// applying them.
bool TEncomenda::CheckTIPO_STK() {
    return true;
}

// ---------------------------------------------------------------- stored rows

bool TEncomenda::EliminarDocLinhas() {
    // The exception ends here: it is reported through FalhaGravar and becomes false, which is what
    // the save's chained steps test. The other deletions below follow the same pattern.
    try {
        EliminarDetalhe(QStringLiteral("ENCOMENDAS_LINHAS"), {});
        return true;
    } catch (const std::exception& e) {
        FalhaGravar(QStringLiteral("Ocorreu um erro ao eliminar linhas anteriores!"), &e);
        return false;
    }
}

bool TEncomenda::EliminarDocIvas() {
    try {
        EliminarDetalhe(QStringLiteral("ENCOMENDAS_IVAS"), {});
        return true;
    } catch (const std::exception& e) {
        FalhaGravar(QStringLiteral("Ocorreu um erro ao eliminar ivas anteriores!"), &e);
        return false;
    }
}

// The only deletion here that takes a line: ALinha is handed on, where the others pass an empty
// value.
bool TEncomenda::EliminarDocGrelhas(const QVariant& ALinha) {
    try {
        EliminarDetalhe(QStringLiteral("ENCOMENDAS_GRELHAS"), ALinha);
        return true;
    } catch (const std::exception& e) {
        FalhaGravar(QStringLiteral("Ocorreu um erro ao eliminar grelhas anteriores!"), &e);
        return false;
    }
}

// Called by SaveLinhasToControlo when it runs inside a save, before the rows are rebuilt.
bool TEncomenda::EliminarDocControlo() {
    try {
        EliminarDetalhe(QStringLiteral("ENCOMENDAS_CONTROLO"), {});
        return true;
    } catch (const std::exception& e) {
        FalhaGravar(QStringLiteral("Ocorreu um erro ao eliminar linhas de controlo anteriores!"), &e);
        return false;
    }
}

// ---------------------------------------------------------------- movement and control rows

db::StoredProc& TEncomenda::ProcMovimentos(db::Transaction& tr) {
    using namespace encomenda_mov;
    // The writer is reused only for the same transaction object. An address can't tell a new
    // transaction from an earlier one at the same place, which is why the callers also reset the
    // writer when a unit of work starts or ends.
    if (!m_movimentos || m_movimentosTr != &tr) {
        m_movimentos = std::make_unique<db::StoredProc>(tr, QStringLiteral("ENCOMENDAS_MOVIMENTOS_I"));
        m_movimentosTr = &tr;
        m_movimentosPos.assign(eEntradas, -1);
        for (int i = 0; i < eEntradas; ++i) {
            m_movimentosPos[i] = m_movimentos->info().inputs.indexOf(QString::fromLatin1(kEntradas[i]));
            // A missing parameter stops the work before the first row is sent. The throw leaves
            // the writer cached with its positions half filled; the catch blocks in Escrever drop
            // it, so a later call starts again.
            if (m_movimentosPos[i] < 0)
                throw db::DbError(db::ErrorKind::Other,
                                  QStringLiteral("O procedimento ENCOMENDAS_MOVIMENTOS_I não tem o parâmetro %1.")
                                      .arg(QString::fromLatin1(kEntradas[i])));
        }
    }
    return *m_movimentos;
}

// Gives each writer its transaction and turns its exceptions into a reported message and false.
// Writers signal failure only by throwing; a plain return counts as success.
bool TEncomenda::Escrever(const std::function<void(db::Transaction&)>& AEscrita, const QString& AErro) {
    try {
        if (IsGravando()) {
            // The save owns this transaction, so nothing is committed here and the prepared writer
            // is kept for the next step.
            AEscrita(GravarTransaction());
        } else {
            // Alone ("Lançar em Stocks"): a unit of work of its own, committed.
            FibDataSet* m = fTblDocMaster;
            // The function may run more than once, so a writer must do only work that a rollback
            // undoes and must not change the memory tables or the header.
            db::runWithRetry(m ? m->database() : DataModule().WorkDatabase(), [&](db::Transaction& tr) {
                // Each attempt prepares its writer anew.
                m_movimentos.reset();
                AEscrita(tr);
                // Dropped while tr still exists, since the procedure was built on it.
                m_movimentos.reset();
            });
        }
    } catch (const SemArmazem&) {
        // SemArmazem derives from std::runtime_error, so this handler has to stand before the
        // general one, or the user would get the caller's generic text.
        m_movimentos.reset();
        FalhaGravar(kSemArmazem, nullptr);
        return false;
    } catch (const std::exception& e) {
        m_movimentos.reset();
        FalhaGravar(AErro, &e);
        return false;
    }
    return true;
}

// Sends one row at article level for each line with a quantity and an article, and a second one
// when the line is a reference. Header values are read once before the walk, as they are the same
// for the whole document.
void TEncomenda::EscreverLinhas(db::Transaction& tr) {
    using namespace encomenda_mov;
    MemTable* l = fTblMemDocLinhas;
    DataSet* m = fTblDocMaster;
    if (!l || !m) return;
    const TDocItem key = ChaveDocMaster();
    const QDate data = ValueOf(m, QStringLiteral("DATA")).toDate();
    const double cambio = Cambio();
    const QVariant armazemDoc = ValueOf(m, QStringLiteral("ARMAZEM_ID"));
    const QVariant entidade = ValueOf(m, QStringLiteral("ENTIDADE_ID"));
    const QVariant destino = ValueOf(m, QStringLiteral("DESTINO"));
    const QVariant vendedor = ValueOf(m, QStringLiteral("VENDEDOR_ID"));
    const QString operador = DataModule().UserName;
    // Its own cursor over the lines: the editor's stays.
    MemTable view;
    view.attachTo(l);
    view.open();
    const CampoDaVista refArtigo(&view, "REF_ARTIGO"), qtd(&view, "Qtd"), armazemLinha(&view, "Armazem"),
        qtdTotalC(&view, "QtdTotal"), incidencia(&view, "VIncidencia"), descoFinal(&view, "VDescoFinal"),
        desco(&view, "VDesco"), isReferencia(&view, "IS_REFERENCIA"), codigo(&view, "Codigo"), hor(&view, "HOR"),
        ver(&view, "VER"), un(&view, "Un"), d1(&view, "Desconto_1"), d2(&view, "Desconto_2"),
        d3(&view, "Desconto_3"), qtdAbc(&view, "Qtd_ABC"), qtdA(&view, "Qtd_A"), qtdB(&view, "Qtd_B"),
        qtdC(&view, "Qtd_C"), factor(&view, "QtdFactor"), linha(&view, "Linha");
    db::StoredProc* sp = nullptr;
    for (view.first(); !view.eof(); view.next()) {
        const QString artigo = refArtigo().toString().trimmed();
        // Tested before the warehouse, so a text line or a line without quantity never stops the
        // closing for lack of one. Negative quantities go through.
        if (qtd.num() == 0 || artigo.isEmpty()) continue;
        QVariant armazem = armazemLinha();
        // Zero and negative numbers count as no warehouse. A line with 0 under a header with 3
        // goes to warehouse 3; if the header has none either, the whole write stops.
        if (armazem.isNull() || armazem.toInt() <= 0) armazem = armazemDoc;
        if (armazem.isNull() || armazem.toInt() <= 0) throw SemArmazem();
        const double qtdTotal = qtdTotalC.num();
        // Net price per unit in the base currency. With a taxable value of 90, discounts of 5 and
        // 5, a rate of 2 and 10 units, liquido is 90 / 2 / 10 = 4.5 and preco is 4.5 + (10 / 2) /
        // 10 = 5. Only liquido is rounded. With a total of 0, liquido is 0 and the discounts are
        // divided by 1 instead.
        const double liquido = qtdTotal != 0 ? RoundToDecimals(6, incidencia.num() / cambio / qtdTotal) : 0.0;
        const double preco =
            liquido + ((descoFinal.num() + desco.num()) / cambio) / (qtdTotal != 0 ? qtdTotal : 1.0);
        const bool referencia = isReferencia().toBool();
        // The first pass writes the article row: CODIGO is the article itself, HOR and VER are
        // empty and IS_REFERENCIA is 0. The second writes the same quantities and prices under the
        // line's own code, HOR and VER, with IS_REFERENCIA 1.
        for (bool linhaDeReferencia : {false, true}) {
            if (linhaDeReferencia && !referencia) break;
            // One writer for the walk, prepared at its first row.
            const bool primeira = !sp;
            // Prepared only when a row needs it: an order whose lines are all skipped never asks
            // for the procedure.
            if (primeira) sp = &ProcMovimentos(tr);
            db::Query& q = sp->query();
            const auto set = [&](Entrada e, const QVariant& v) { q.setParam(m_movimentosPos[e], v); };
            if (primeira) {
                // The seller is bound once as well, because all the line rows take the header's.
                // Inputs keep their last value between rows, so whatever differs from row to row
                // must be set again below, even when empty, or it would carry over.
                LigarComuns(set, key, data, entidade, destino, operador);
                set(eVENDEDOR_ID, vendedor);
            }
            set(eARMAZEM_ID, armazem);
            set(eARTIGO_ID, artigo);
            set(eCODIGO, linhaDeReferencia ? codigo() : QVariant(artigo));
            set(eHOR, linhaDeReferencia ? hor() : QVariant(QString()));
            set(eVER, linhaDeReferencia ? ver() : QVariant(QString()));
            set(eQTD, qtd());
            set(eUN_ID, un());
            set(eDESCONTO_1, d1());
            set(eDESCONTO_2, d2());
            set(eDESCONTO_3, d3());
            set(ePRECO_LIQUIDO, liquido);
            set(ePRECO, preco);
            set(eIS_REFERENCIA, linhaDeReferencia ? 1 : 0);
            set(eQTD_ABC, qtdAbc());
            set(eQTD_A, qtdA());
            set(eQTD_B, qtdB());
            set(eQTD_C, qtdC());
            set(eQTD_TOTAL, qtdTotal);
            set(eQTD_FACTOR, factor());
            set(eLINHA, linha());
            sp->execute();
        }
    }
}

// Sends one row for each size and colour cell with a quantity and an article. The cell gives the
// code and quantity; prices, discounts, unit and seller come from the line with the same number,
// when there is one.
void TEncomenda::EscreverGrelhas(db::Transaction& tr) {
    using namespace encomenda_mov;
    MemTable* g = fTblMemDocGrelhas;
    MemTable* l = fTblMemDocLinhas;
    DataSet* m = fTblDocMaster;
    if (!IsOpen(g) || !m) return;
    const TDocItem key = ChaveDocMaster();
    const QDate data = ValueOf(m, QStringLiteral("DATA")).toDate();
    const double cambio = Cambio();
    const QVariant armazemDoc = ValueOf(m, QStringLiteral("ARMAZEM_ID"));
    const QVariant entidade = ValueOf(m, QStringLiteral("ENTIDADE_ID"));
    const QVariant destino = ValueOf(m, QStringLiteral("DESTINO"));
    const QString operador = DataModule().UserName;
    // A separate cursor over the lines, so looking up a cell's line doesn't move the editor's.
    // Without a lines table it stays unattached and no cell finds a line.
    MemTable linhas;
    // Each line number's first line, found once rather than walked for every cell.
    QHash<qint64, int> linhaPorNumero;
    // True for a number without a fraction, whatever type holds it: 3 and 3.0 pass, 2.5 and Null
    // don't. Only such numbers can be keys of the index.
    const auto inteiro = [](const QVariant& v) {
        return !v.isNull() && v.toDouble() == static_cast<double>(v.toLongLong());
    };
    if (l) {
        linhas.attachTo(l);
        linhas.open();
        const CampoDaVista numeroDaLinha(&linhas, "Linha");
        for (linhas.first(); !linhas.eof(); linhas.next()) {
            const QVariant n = numeroDaLinha();
            // When two lines have the same number the first one wins, the same choice the row by
            // row search below makes. The stored record numbers hold because the lines don't
            // change during the walk.
            if (inteiro(n) && !linhaPorNumero.contains(n.toLongLong()))
                linhaPorNumero.insert(n.toLongLong(), linhas.recNo());
        }
    }
    const CampoDaVista lNumero(&linhas, "Linha"), lQtdTotal(&linhas, "QtdTotal"), lIncidencia(&linhas, "VIncidencia"),
        lDescoFinal(&linhas, "VDescoFinal"), lDesco(&linhas, "VDesco"), lD1(&linhas, "Desconto_1"),
        lD2(&linhas, "Desconto_2"), lD3(&linhas, "Desconto_3"), lUn(&linhas, "Un"), lVendedor(&linhas, "Vendedor"),
        lArmazem(&linhas, "Armazem");
    MemTable view;
    view.attachTo(g);
    view.open();
    const CampoDaVista codigo(&view, "CODIGO"), qtdC(&view, "QTD"), numeroC(&view, "LINHA"),
        armazemCelula(&view, "ARMAZEM_ID"), vendedorCelula(&view, "VENDEDOR_ID"), referencia(&view, "REFERENCIA"),
        hor(&view, "HOR"), ver(&view, "VER");
    db::StoredProc* sp = nullptr;
    for (view.first(); !view.eof(); view.next()) {
        const QString artigo = codigo().toString().trimmed();
        if (qtdC.num() == 0 || artigo.isEmpty()) continue;
        // The line the cell belongs to gives its prices, seller and warehouse.
        bool comLinha = false;
        const QVariant numero = numeroC();
        if (inteiro(numero)) {
            // A whole number absent from the index has no line, and no slower search follows: the
            // index already covers all the whole line numbers.
            if (const auto it = linhaPorNumero.constFind(numero.toLongLong()); it != linhaPorNumero.cend()) {
                linhas.setRecNo(it.value());
                comLinha = true;
            }
        } else if (l) {
            // Reached for a number that isn't whole or is Null. The search stops on the match and
            // leaves the cursor there, because the line's fields are read from the current row.
            for (linhas.first(); !linhas.eof(); linhas.next())
                if (lNumero() == numero) {
                    comLinha = true;
                    break;
                }
        }
        QVariant armazem = armazemCelula();
        QVariant vendedor = vendedorCelula();
        // Nulls with a numeric type: a cell without a line sends its prices and discounts as
        // unknown, not as 0.
        const QVariant nulo(QMetaType(QMetaType::Double));
        QVariant liquido = nulo, preco = nulo, d1 = nulo, d2 = nulo, d3 = nulo, un;
        if (comLinha) {
            // In the base currency, as the line's own rows.
            const double qtdTotal = lQtdTotal.num();
            // The same formula as in EscreverLinhas; change both together. It divides by the
            // line's total, not the cell's quantity, so a cell of 3 in a line of 10 units worth 90
            // also gets 9 per unit at a rate of 1.
            const double pl = qtdTotal != 0 ? RoundToDecimals(6, lIncidencia.num() / cambio / qtdTotal) : 0.0;
            liquido = pl;
            preco = pl + ((lDescoFinal.num() + lDesco.num()) / cambio) / (qtdTotal != 0 ? qtdTotal : 1.0);
            d1 = lD1();
            d2 = lD2();
            d3 = lD3();
            un = lUn();
            vendedor = lVendedor();
            const QVariant w = lArmazem();
            if (!w.isNull() && w.toInt() > 0) armazem = w;
        }
        if (armazem.isNull() || armazem.toInt() <= 0) armazem = armazemDoc;
        if (armazem.isNull() || armazem.toInt() <= 0) throw SemArmazem();
        // One writer for the walk, prepared at its first row.
        const bool primeira = !sp;
        // In the same transaction this is the writer the lines used, with their last values still
        // bound. That is why the common inputs are bound again and each remaining input is set for
        // the cell, those with no meaning for it as 0 or Null.
        if (primeira) sp = &ProcMovimentos(tr);
        db::Query& q = sp->query();
        const auto set = [&](Entrada e, const QVariant& v) { q.setParam(m_movimentosPos[e], v); };
        if (primeira) LigarComuns(set, key, data, entidade, destino, operador);
        set(eVENDEDOR_ID, vendedor);
        set(eARMAZEM_ID, armazem);
        set(eARTIGO_ID, artigo);
        set(eCODIGO, referencia());
        set(eHOR, hor());
        set(eVER, ver());
        set(eQTD, qtdC());
        set(eUN_ID, un.isNull() ? QVariant(QMetaType(QMetaType::QString)) : un);
        set(eDESCONTO_1, d1);
        set(eDESCONTO_2, d2);
        set(eDESCONTO_3, d3);
        set(ePRECO_LIQUIDO, liquido);
        set(ePRECO, preco);
        set(eIS_REFERENCIA, 1);
        set(eQTD_ABC, 0);
        set(eQTD_A, 0);
        set(eQTD_B, 0);
        set(eQTD_C, 0);
        set(eQTD_TOTAL, qtdC.num());
        set(eQTD_FACTOR, 1);
        set(eLINHA, numeroC());
        sp->execute();
    }
}

// Sends only the document's key: the procedure works from rows already in the database, so the
// lines must be written earlier in the same transaction.
void TEncomenda::EscreverControlo(db::Transaction& tr) {
    const TDocItem key = ChaveDocMaster();
    db::StoredProc sp(tr, QStringLiteral("SAVE_ENCOMENDA_EM_CONTROLO"));
    sp.setParam(QStringLiteral("ANO"), key.Ano);
    sp.setParam(QStringLiteral("NUMERO"), key.Numero);
    sp.setParam(QStringLiteral("TIPO_DOC"), key.Tipo);
    sp.setParam(QStringLiteral("SERIE"), key.Serie);
    sp.execute();
    // A result of zero or less becomes an exception, so that Escrever reports it as a failure like
    // any database error.
    if (sp.output(QStringLiteral("RESULTADO")).toInt() <= 0)
        throw db::DbError(db::ErrorKind::Other, QStringLiteral("O documento que indicou não existe!"));
}

bool TEncomenda::SaveLinhasToStkMovs() {
    if (!fTblMemDocLinhas) return true;
    const bool ok = Escrever([this](db::Transaction& tr) { EscreverLinhas(tr); },
                             QStringLiteral("Ocorreu um erro ao gravar linhas do documento em "
                                            "\"..._MOVIMENTOS\"!"));
    // Inside a save the writer is kept, so that the cells, written next, reuse it.
    if (!IsGravando()) m_movimentos.reset();
    return ok;
}

bool TEncomenda::SaveGrelhasToStkMovs() {
    // An order without an open grid has no cells to write, which counts as success.
    if (!IsOpen(fTblMemDocGrelhas)) return true;
    const bool ok = Escrever([this](db::Transaction& tr) { EscreverGrelhas(tr); },
                             QStringLiteral("Ocorreu um erro ao gravar grelhas do documento em "
                                            "\"..._MOVIMENTOS\"!"));
    if (!IsGravando()) m_movimentos.reset();
    return ok;
}

bool TEncomenda::SaveLinhasToControlo() {
    if (!fTblMemDocLinhas) return true;
    if (IsGravando()) {
        // A failed deletion has already been reported, so only false goes back.
        if (!EliminarDocControlo()) return false;
        return Escrever([this](db::Transaction& tr) { EscreverControlo(tr); },
                        QStringLiteral("Ocorreu um erro ao gravar linhas do documento em \"..._CONTROLO\"!"));
    }
    return Escrever(
        [this](db::Transaction& tr) {
            // Alone: the procedure deletes the rows it rebuilds, in the same unit.
            EscreverControlo(tr);
        },
        QStringLiteral("Ocorreu um erro ao gravar linhas do documento em \"..._CONTROLO\"!"));
}

bool TEncomenda::SaveOtherTables() {
    // One unit: inside the closing save its own; alone ("Lançar em Stocks") one of its own.
    const QString erro =
        QStringLiteral("Ocorreu um erro ao gravar linhas do documento em \"..._MOVIMENTOS\"!");
    // Calling the three Save methods here would commit each one alone. In one function they stand
    // or fall together: if the control rows fail, the movement rows are undone too. The control
    // comes last because it is rebuilt from stored rows.
    if (!IsGravando()) {
        const bool ok = Escrever(
            [this](db::Transaction& tr) {
                EscreverLinhas(tr);
                EscreverGrelhas(tr);
                EscreverControlo(tr);
            },
            erro);
        m_movimentos.reset();
        return ok;
    }
    // A save run again after another user's lock prepares its writer anew.
    m_movimentos.reset();
    // Stops at the first step that fails; that step has already reported its own message.
    const bool ok = SaveLinhasToStkMovs() && SaveGrelhasToStkMovs() && SaveLinhasToControlo();
    m_movimentos.reset();
    return ok;
}

// ---------------------------------------------------------------- due date, postings, stamps

void TEncomenda::UpdateVencimento() {
    DataSet* m = fTblDocMaster;
    if (!m || !m->isEditing()) return;
    const QDate d = m->value(QStringLiteral("DATA")).toDate();
    if (!d.isValid()) return;
    m->setValue(QStringLiteral("DATA_VENCIMENTO"), d);
    const QVariant cond = m->value(QStringLiteral("COND_PAG_ID"));
    if (TipoDocValue(QStringLiteral("DOC_ADV")).toBool()) {
        if (!cond.isNull())
            m->setValue(QStringLiteral("DATA_VENCIMENTO"),
                        CondicoesPagamento().GetDataVencimento(d.startOfDay(), cond.toInt()).date());
        return;
    }
    m->setValue(QStringLiteral("COND_PAG_ID"), QVariant());
}

// Posts nothing and reports success, so the closing goes on. LancarEmMovimentosDeObra does the
// same.
bool TEncomenda::LancarEmContaCorrente() {
    return true;
}

bool TEncomenda::LancarEmMovimentosDeObra() {
    return true;
}

// Joins the header's update transaction when one is active; otherwise TEncomendasMovs gets only
// the database. The last argument of Processar gives the direction: 1 applies the movements, -1 in
// ReverterStock takes them back.
bool TEncomenda::UpDateStock() {
    const TDocItem doc = ChaveDocMaster();
    db::Transaction& tr = MasterUpdateTransaction();
    // Applied whole or not at all: a failure leaves nothing to undo.
    std::unique_ptr<TEncomendasMovs> movs = tr.isActive()
                                                ? std::make_unique<TEncomendasMovs>(tr.database(), tr)
                                                : std::make_unique<TEncomendasMovs>(tr.database());
    // Cleared first, so that an earlier error isn't taken for this one's.
    SQLError = false;
    SQLErrorText.clear();
    if (movs->Processar(DataModule().UserName, doc.Numero, doc.Ano, doc.Tipo, doc.Serie, 1)) return true;
    SQLError = true;
    SQLErrorText = movs->LastError() ? db::userMessage(*movs->LastError()) : QString();
    ReportError(MensagemErroLancamento(QStringLiteral("stocks")) + QLatin1Char('\n') + SQLErrorText);
    return false;
}

bool TEncomenda::ReverterStock() {
    const TDocItem doc = ChaveDocMaster();
    // Hands over only the database, whatever the state of the update transaction. SQLError is left
    // alone here: a failure shows in the message and the return value.
    TEncomendasMovs movs(MasterUpdateTransaction().database());
    if (movs.Processar(DataModule().UserName, doc.Numero, doc.Ano, doc.Tipo, doc.Serie, -1)) return true;
    ReportError(QStringLiteral("Ocorreu um erro ao remover o documento do movimento de stock.") +
                (movs.LastError() ? QLatin1Char('\n') + db::userMessage(*movs.LastError()) : QString()));
    return false;
}

// ---------------------------------------------------------------- marking satisfied

bool TEncomenda::Marcar(const QString& AProc, const QVariantMap& AInputs, const QString& AErro) {
    FibDataSet* m = fTblDocMaster;
    // Refuses without a message: the caller gets just false when there is no stored header, it is
    // being edited or the order isn't closed.
    if (!m || !m->active() || m->isEmpty() || m->isEditing() || !IsDocFechado()) return false;
    const TDocItem key = ChaveDocMaster();
    QVariantMap inputs = AInputs;
    // The key is inserted after the caller's inputs and replaces any entry of the same name, so
    // the mark can only fall on the current document.
    inputs.insert(QStringLiteral("NUMERO"), key.Numero);
    inputs.insert(QStringLiteral("ANO"), key.Ano);
    inputs.insert(QStringLiteral("SERIE"), key.Serie);
    inputs.insert(QStringLiteral("TIPO_DOC"), key.Tipo);
    inputs.insert(QStringLiteral("USERNAME"), DataModule().UserName);
    // In the header's update transaction, finished here: kept for 1 or 2, undone otherwise.
    db::Transaction& tr = MasterUpdateTransaction();
    int resultado = 0;
    bool ok = false;
    try {
        tr.ensureStarted();
        ok = ExecDocProc(AProc, inputs, resultado);
        // A result of 1 commits and returns true. A result of 0 with no error rolls back and
        // returns false without a message, as ReportError below needs ok to be false.
        if (ok && resultado > 0)
            tr.commit();
        else if (tr.isActive())
            tr.rollback();
    } catch (const std::exception& e) {
        NoteError(e);
        ok = false;
        if (tr.isActive()) tr.rollback();
    }
    if (!ok) ReportError(AErro + (SQLErrorText.isEmpty() ? QString() : QLatin1Char('\n') + SQLErrorText));
    // Read again only after the commit or rollback, so the header shows what the database kept.
    DataModule().Guard([m] { m->refreshRecord(); });
    return ok && resultado > 0;
}

bool TEncomenda::MarcarComoSatisfeita() {
    return Marcar(QStringLiteral("SET_ENCOMENDA_SATISFEITA"), {},
                  QStringLiteral("Erro ao marcar a encomenda como satisfeita."));
}

bool TEncomenda::MarcarLinhaComoSatisfeita(int ALinha) {
    // Adds the line number to the document key that Marcar supplies.
    return Marcar(QStringLiteral("SET_ENCOMENDA_LINHA_SATISFEITA"), {{QStringLiteral("LINHA"), ALinha}},
                  QStringLiteral("Erro ao marcar a linha da encomenda como satisfeita."));
}
