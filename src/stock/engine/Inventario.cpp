/*
 * Compares counted quantities with stock, line by line, and stores the differences that closing
 * the count posts. A line's arithmetic is done by CalcularDocLinhaChanges; the AcertarContagens
 * methods then make lines of the same item, warehouse and lot share one count and one difference,
 * so they must run after it. Loading an open count reads today's stock and calculates again, while
 * a closed one keeps its stored figures. Filling a count in bulk goes through LerArtigosDaCarga,
 * which swaps the article datasets for preloaded ones until EsquecerArtigosDaCarga puts them back.
 * Code that edits lines holds the document's working mark, which keeps CalcularDocLinhas from
 * running again inside itself.
 */
#include "stock/engine/Inventario.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/Numbers.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocFields.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/SelectSql.h"
#include "platform/db/Db.h"
#include "stock/StockSql.h"

#include <QHash>
#include <QSet>
#include <array>
#include <functional>
#include <limits>
#include <utility>

using namespace kv;
using namespace kv::docfields;

namespace {

QString Campo(const char* s) {
    return QString::fromLatin1(s);
}

// A null value reads as 0, so a quantity never filled in takes part in the sums as nothing.
double ValorInv(DataSet* ds, const char* campo) {
    return ValueOf(ds, campo).toDouble();
}

// Holds the document's working mark for a scope and releases it on early returns and exceptions
// too. While it is held CalcularDocLinhas returns at once, so posts made inside do not start
// another recalculation.
struct TrabalhoInv {
    TDocumento* d;
    explicit TrabalhoInv(TDocumento* doc) : d(doc) { d->BeginWorking(); }
    ~TrabalhoInv() { d->EndWorking(); }
};

// Made in one buffer, upper-cased as it is copied: a load makes one per code it reads and
// per line it fills. A code beyond ASCII goes through the full upper-casing (the ASCII
// letters already upper-cased by then stay as they are).
QString ChaveStockInv(const QString& artigo, const QString& codigo, bool referencia) {
    // The 3 extra places are two separators and the closing flag: article "a1" with code "x" gives
    // "A1|X|0", six characters. Writers and readers of the stock maps must both build their keys
    // here, or a look-up misses and the stock reads as 0.
    QString k(artigo.size() + codigo.size() + 3, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(k.data());
    char16_t foraAscii = 0;
    const auto copiar = [&](const QString& s) {
        for (const QChar c : s) {
            const char16_t u = c.unicode();
            // Gathers the bits above the ASCII range of all the characters, so a single test at
            // the end tells whether one was beyond it.
            foraAscii |= u & 0xff80;
            *o++ = u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u;
        }
    };
    copiar(artigo);
    *o++ = u'|';
    copiar(codigo);
    *o++ = u'|';
    *o = referencia ? u'1' : u'0';
    // Full upper-casing can change the length, as when "ß" becomes "SS", so it works on the
    // finished string and not in the fixed buffer.
    return foraAscii ? std::move(k).toUpper() : k;
}

} // namespace

// The common line fields come first: Codigo and Linha, which the index names, are not added here.
void DefineMemInventarioLinhas(MemTable& t) {
    DefineMemDocLinhas(t);
    t.addField(QStringLiteral("QTD_APURADA"), FieldType::Float);
    // What every line of the same item, warehouse and lot counted together.
    t.addField(QStringLiteral("QtdContada"), FieldType::Float);
    // The scan field finds the first line of a code through it (EntradaRapidaInventario).
    t.addIndex(QStringLiteral("CODIGO"), QStringLiteral("Codigo;Linha"));
}

// Built by the lambda at the first call and then shared: callers get a reference to one constant
// object that lives until the program ends.
const TDocKind& InventariosKind() {
    static const TDocKind k = [] {
        TDocKind d;
        d.Categorias = {tdInventarios};
        d.Master = QStringLiteral("DOC_INVENTARIO");
        d.Gerador = QStringLiteral("GEN_DOC_INVENTARIO_ID");
        // The branch is an ordinary column: two branches never share a number.
        d.Chave = {QStringLiteral("TIPO_DOC"), QStringLiteral("SERIE"), QStringLiteral("ANO"),
                   QStringLiteral("NUMERO")};
        d.Linhas = QStringLiteral("DOC_INVENTARIO_LINHAS");
        d.Grelhas = QStringLiteral("DOC_INVENTARIO_GRELHAS");
        d.NumSeries = QStringLiteral("DOC_INVENTARIO_NUMSERIES");
        d.Lotes = QStringLiteral("DOC_INVENTARIO_LOTES");
        d.Notas = QStringLiteral("DOC_INVENTARIO_NOTAS");
        d.Anexos = QStringLiteral("DOC_INVENTARIO_ANEXOS");
        d.NotasPorId = false;
        d.SincronizarTambem = {QStringLiteral("DOC_INVENTARIO_ESTADOS")};
        d.ProcLocalizar = QStringLiteral("LOCATE_DOC_INVENTARIO");
        d.ProcStocks = QStringLiteral("SAVE_DOC_INVENTARIO_EM_STKMOVS");
        d.TipoRelatorio = 20;
        d.ListaRapidaCli = QStringLiteral("V_FASTLISTINVENTARIOS");
        d.ListaRapidaFor = QStringLiteral("V_FASTLISTINVENTARIOS");
        d.DefinirLinhas = DefineMemInventarioLinhas;
        d.DefinirIvas = DefineMemDocIvas;
        // Both arguments are ignored: one access code serves whatever the type and entity.
        d.AcessoEditor = [](TTipoDocumento, TTipoEntidade) { return 30570; };
        // A copy is this count: its key, date (and the period of it), state, type and
        // branch stay, and so does what its own save and closing stamp (its bar code, unique
        // to it, among them).
        d.NaoCopiadas = {
            QStringLiteral("ID"),           QStringLiteral("NUMERO"),     QStringLiteral("DATA"),
            QStringLiteral("SERIE"),        QStringLiteral("ESTADO"),     QStringLiteral("TIPO_DOC"),
            QStringLiteral("TIPO_STK"),     QStringLiteral("DESTINO"),    QStringLiteral("ANO"),
            QStringLiteral("MES"),          QStringLiteral("SEMANA"),     QStringLiteral("FILIAL"),
            QStringLiteral("DATA_REGISTO"), QStringLiteral("DATA_FECHO"), QStringLiteral("OPERADOR"),
            QStringLiteral("LASTCHANGE"),   QStringLiteral("BARCODE")};
        d.NaoCopiadasCliente = {};
        return d;
    }();
    return k;
}

TInventarios::~TInventarios() = default;

// A line is empty only when stock and difference are both 0, which means nothing was counted
// either. Stock 5 counted as 5 has no difference but is kept, as is stock 0 counted as 3. Lines
// with lots or serial numbers are kept even at zero.
bool TInventarios::LinhaVazia(DataSet* l) {
    return ValorInv(l, "QTD_APURADA") == 0 && ValorInv(l, "QtdStk") == 0 &&
           !ValueOf(l, QStringLiteral("Tem_Lotes")).toBool() &&
           !ValueOf(l, QStringLiteral("Tem_Series")).toBool();
}

// ---------------------------------------------------------------- defaults and arithmetic

void TInventarios::InitTblDocMaster() {
    TDocumento::InitTblDocMaster();
    FibDataSet* m = fTblDocMaster;
    if (!m || !m->isEditing()) return;
    const QString moeda = CfgGeralValue(QStringLiteral("MOEDA_ID")).toString();
    // Without a configured currency the header gets EUR at a rate of 1. With one, only the
    // currency is set here and the rate stays as the base method left it.
    if (moeda.isEmpty()) {
        SetIf(m, QStringLiteral("MOEDA_ID"), QStringLiteral("EUR"));
        SetIf(m, QStringLiteral("CAMBIO"), 1.0);
    } else {
        SetIf(m, QStringLiteral("MOEDA_ID"), moeda);
    }
    // The header's warehouse becomes the one proposed for the next new line.
    UltimoArmazem = ValueOf(m, QStringLiteral("ARMAZEM_ID"));
    SetIf(m, QStringLiteral("TOTAL"), 0.0);
    SetIf(m, QStringLiteral("TOTAL_BASE"), 0.0);
    SetIf(m, QStringLiteral("LINHAS"), 0);
}

void TInventarios::InitTblMemDocLinhas() {
    TDocumento::InitTblMemDocLinhas();
    MemTable* l = fTblMemDocLinhas;
    if (!l || !l->isEditing()) return;
    // Taken after the base method has run, so that no recalculation of the document starts while
    // the defaults are written into the unfinished line.
    TrabalhoInv t(this);
    SetIf(l, QStringLiteral("Armazem"),
          UltimoArmazem.isNull() ? ValueOf(fTblDocMaster, QStringLiteral("ARMAZEM_ID")) : UltimoArmazem);
    SetIf(l, QStringLiteral("tipo_stk"), ValueOf(fTblDocMaster, QStringLiteral("TIPO_STK")));
    for (const char* f : {"Qtd", "QtdInicial", "QtdStk", "QTD_APURADA", "Preco", "Preco_Base", "Total",
                          "Total_Base", "Qtd_A", "Qtd_B", "Qtd_C", "Qtd_ABC", "QtdTotal"})
        SetIf(l, f, 0.0);
    SetIf(l, QStringLiteral("MovStk"), false);
    // A factor of 0 would turn any counted quantity into a total of 0.
    SetIf(l, QStringLiteral("QtdFactor"), 1.0);
    SetIf(l, QStringLiteral("Tem_Linhas"), false);
    SetIf(l, QStringLiteral("Parent_Linha"), -1);
    SetIf(l, QStringLiteral("ReadOnly"), false);
    // The presence of IS_REFERENCIA stands for this whole group of fields: a table without it gets
    // none of these defaults.
    if (Has(l, QStringLiteral("IS_REFERENCIA"))) {
        for (const char* f : {"Tem_Series", "Tem_Lotes", "IS_REFERENCIA", "Tem_Grelhas"})
            SetIf(l, f, false);
        for (const char* f : {"REF_ARTIGO", "HOR", "VER"}) SetIf(l, f, QString());
    }
}

// Recalculates the current row of ADataSet, or of the document's own lines when it is null. The
// row must be in edit already, otherwise nothing happens, and posting it is left to the caller.
// QtdContada receives the line's own count, which undoes any shared one, so the AcertarContagens
// methods have to follow.
void TInventarios::CalcularDocLinhaChanges(MemTable* ADataSet) {
    MemTable* l = ADataSet ? ADataSet : fTblMemDocLinhas.data();
    if (!l || !l->isEditing()) return;
    ++fLinhasCalculadas;
    TrabalhoInv t(this);
    // Comes before the fields are read, because the factor it sets is used below.
    UpdateQtdFactor(l);
    // Found once per field list and written in one step: a load calculates every line.
    enum {
        Qtd,
        QtdAbc,
        QtdFactor,
        QtdStk,
        Preco,
        QtdTotal,
        Apurada,
        Contada,
        Total,
        PrecoBase,
        TotalBase,
        // Standing last, it equals the number of fields and sizes the arrays. The names in kNomes
        // must keep the order of the values above it.
        Campos
    };
    static constexpr std::array<const char*, Campos> kNomes{
        "Qtd",         "Qtd_ABC",    "QtdFactor", "QtdStk",     "Preco",     "QtdTotal",
        "QTD_APURADA", "QtdContada", "Total",     "Preco_Base", "Total_Base"};
    // Kept per thread from call to call, so the fields are not searched by name again for each
    // line.
    thread_local CamposFixos<Campos> naLinha(kNomes);
    const std::array<Field*, Campos>& cl = naLinha.de(l);
    const auto lido = LeitorDe(cl);
    // The fields written are the line's own: one missing is refused by name, as before.
    const auto campo = [&](int i) {
        return cl[i] ? cl[i]->index() : l->fieldByName(QString::fromLatin1(kNomes[i])).index();
    };
    // The count rounded first, then compared with the stock in the same (base) unit.
    const int qDecimais = fConstantesCarga ? fConstantesCarga->QDecimais : Doc_QDecimais();
    const int pDecimais = fConstantesCarga ? fConstantesCarga->PDecimais : Doc_PDecimais();
    TDocLinha dl;
    dl.Qtd = RoundToDecimals(qDecimais, lido(Qtd).toDouble());
    dl.QtdABC = lido(QtdAbc).toDouble();
    const double qtdGeral = QtdGeralLinha(dl);
    // Stock is in base units, so the factor applies to the quantity but not to the money. A
    // general quantity of 10 with factor 12 gives QtdTotal 120, and against a stock of 115 a
    // difference of 5. At price 2 Total is 20, from the 10 and not the 120, and at rate 4
    // Total_Base is 5.
    const double qtdTotal = qtdGeral * lido(QtdFactor).toDouble();
    const double preco = RoundToDecimals(pDecimais, lido(Preco).toDouble());
    const double total = preco * qtdGeral;
    const double cambio = fConstantesCarga ? fConstantesCarga->Cambio : Cambio();
    // The line's own difference (a batch line's against its batch's stock); lines of the same
    // item then count together (AcertarContagens).
    l->setValues({{campo(Qtd), dl.Qtd},
                  {campo(QtdTotal), qtdTotal},
                  {campo(Apurada), RoundToDecimals(6, qtdTotal - lido(QtdStk).toDouble())},
                  {campo(Contada), qtdTotal},
                  {campo(Preco), preco},
                  {campo(Total), total},
                  {campo(PrecoBase), preco / cambio},
                  {campo(TotalBase), total / cambio}});
}

void TInventarios::CalcularDocLinhaLucro() {}

// Brings shared counts and totals up to date, for the whole document with ACompleto or else for
// the item of the current line. It returns at once while the working mark is held, which is the
// case during the edits it makes itself.
void TInventarios::CalcularDocLinhas(bool ACompleto) {
    MemTable* l = fTblMemDocLinhas;
    if (IsWorking() || !IsOpen(l)) return;
    double total = 0;
    {
        // Settling a pending edit may post the row, so it is done under the mark to keep that post
        // from coming back here.
        TrabalhoInv t(this);
        l->checkBrowseMode();
    }
    if (ACompleto) {
        TrabalhoInv t(this);
        const int pos = l->recNo();
        l->disableControls();
        for (l->first(); !l->eof(); l->next()) {
            l->edit();
            CalcularDocLinhaChanges(l);
            l->post();
        }
        // The position is restored only if it still exists, since there may have been no current
        // row.
        if (pos >= 0 && pos < l->recordCount()) l->setRecNo(pos);
        l->enableControls();
    }
    // The full pass has just put each line's own count back, so all the groups must be formed
    // again. Otherwise only the current line's item can have changed.
    if (ACompleto)
        AcertarContagens(false);
    else
        AcertarContagensDaLinha();
    // The sum read in place, without moving the cursor: this runs after every line
    // posted, on counts of tens of thousands of lines.
    if (const Field* f = l->findField(QStringLiteral("Total")))
        for (int r = 0, n = l->recordCount(); r < n; ++r) total += l->rowValue(r, f->index()).toDouble();
    // The totals start from cleared values and only TTotal is filled; CalcularTotais then rounds
    // it and copies it to the header.
    ClearTotaisDoc();
    TDocTotais tt = TotaisDoc();
    tt.TTotal = total;
    SetTotaisDoc(tt);
    CalcularTotais();
}

namespace {

// The fields the summed counts read and write, in this order.
enum CampoContagem {
    cLinha,
    cArtigo,
    cCodigo,
    cReferencia,
    cArmazem,
    cTemLotes,
    cLote,
    cQtdTotal,
    cQtdStk,
    cApurada,
    cContada,
    nCamposContagem
};
static_assert(nCamposContagem == 11, "TInventarios::CamposContagem holds them");
// Each name stands at the position of its value in CampoContagem, which is how c[cLote] comes to
// hold the index of LOTE. A new field goes into both at the same place.
constexpr std::array<const char*, nCamposContagem> kCamposContagem{
    "Linha", "REF_ARTIGO", "Codigo", "IS_REFERENCIA", "Armazem",   "Tem_Lotes",
    "LOTE",  "QtdTotal",   "QtdStk", "QTD_APURADA",   "QtdContada"};

} // namespace

// Takes the line's values through a function, because one caller reads rows by position and the
// other the current row of a view.
TInventarios::LinhaContada TInventarios::LerLinhaContada(const std::function<QVariant(int)>& valor) {
    LinhaContada r;
    r.linha = valor(cLinha).toInt();
    r.artigo = valor(cArtigo).toString();
    const QString artigo = r.artigo.toUpper();
    const bool referencia = valor(cReferencia).toBool();
    // Lines with equal keys count together. The parts are article, code, reference flag, warehouse
    // and lot, parted by a control character so that neighbouring parts do not run together. A
    // line that is no reference repeats its article instead of its code, so article A1 entered
    // once by bar code and once by its own code still gives one key. The lot is left blank for
    // articles without lots.
    r.chave = artigo + QChar(0x1f) + (referencia ? valor(cCodigo).toString().toUpper() : artigo) +
              QChar(0x1f) + QLatin1Char(referencia ? '1' : '0') + QChar(0x1f) +
              QString::number(valor(cArmazem).toInt()) + QChar(0x1f) +
              (valor(cTemLotes).toBool() ? valor(cLote).toString().trimmed().toUpper() : QString());
    r.qtdTotal = valor(cQtdTotal).toDouble();
    r.qtdStk = valor(cQtdStk).toDouble();
    r.apurada = valor(cApurada).toDouble();
    r.contada = valor(cContada).toDouble();
    return r;
}

// Answers false as soon as one field is missing, and its callers then leave the counts as they
// are.
bool TInventarios::CamposContagem(std::array<int, 11>& c) const {
    MemTable* l = fTblMemDocLinhas;
    for (int i = 0; i < nCamposContagem; ++i) {
        const Field* f = l->findField(QLatin1String(kCamposContagem[i]));
        if (!f) return false;
        c[i] = f->index();
    }
    return true;
}

// Works in two passes: the first sums each key, the second finds the lines whose stored values
// differ, and only those are written. With stock 10 and two lines counting 4 and 5, both show a
// count of 9 and a difference of -1. With ASoContadas only the count is written and the stored
// differences stay.
void TInventarios::AcertarLinhas(const std::vector<LinhaContada>& linhas, bool ASoContadas) {
    MemTable* l = fTblMemDocLinhas;
    std::array<int, nCamposContagem> c{};
    if (!CamposContagem(c)) return;
    // Each item's sum and the stock of its first line.
    struct Grupo {
        int primeira = std::numeric_limits<int>::max(), linhas = 0;
        double stock = 0, soma = 0;
    };
    QHash<QString, Grupo> grupos;
    for (const LinhaContada& x : linhas) {
        Grupo& g = grupos[x.chave];
        g.soma += x.qtdTotal;
        ++g.linhas;
        // The group's stock is taken from the lowest line number, not from the first line met, so
        // the order of the list does not matter.
        if (x.linha < g.primeira) {
            g.primeira = x.linha;
            g.stock = x.qtdStk;
        }
    }
    // What each line should show: its item's count and, against the stock of its first
    // line, the one difference the closing posts for them; a line alone, its own.
    std::vector<std::pair<int, std::pair<double, double>>> escrever;
    for (const LinhaContada& x : linhas) {
        const Grupo& g = grupos.value(x.chave);
        const double contada = g.linhas > 1 ? g.soma : x.qtdTotal;
        const double apurada = RoundToDecimals(6, contada - (g.linhas > 1 ? g.stock : x.qtdStk));
        // Grouped lines are remembered even when they need no writing: AcertarContagensDaLinha
        // learns from this which items to sum again after a line changes or goes.
        if (g.linhas > 1) fLinhasAgrupadas.insert(x.linha, x.artigo);
        // With ASoContadas a difference that no longer agrees is no reason to write, since it
        // would not be stored.
        if (x.contada != contada || (!ASoContadas && x.apurada != apurada))
            escrever.emplace_back(x.linha, std::pair{contada, apurada});
    }
    // Leaves before the edit state, cursor or controls are touched, which is the cheap way out
    // when all lines are right already.
    if (escrever.empty()) return;
    TrabalhoInv t(this);
    l->checkBrowseMode();
    const int pos = l->recNo();
    // The lines may be read-only, as those of a closed count can be, so the setting is lifted for
    // these writes and put back afterwards.
    const bool soLeitura = l->readOnly();
    l->setReadOnly(false);
    l->disableControls();
    // Each line is found again by its number, as the position it was read at is not kept; one that
    // cannot be found is passed over.
    for (const auto& [linha, v] : escrever) {
        if (!l->locate(QStringLiteral("Linha"), linha)) continue;
        l->edit();
        if (ASoContadas)
            l->setValues({{c[cContada], v.first}});
        else
            l->setValues({{c[cContada], v.first}, {c[cApurada], v.second}});
        l->post();
    }
    if (pos >= 0 && pos < l->recordCount()) l->setRecNo(pos);
    l->enableControls();
    l->setReadOnly(soLeitura);
}

// Forms all the groups again from the lines as they stand, forgetting what was remembered. The
// line count kept at the end is what AcertarContagensDaLinha compares with to see how much has
// changed since.
void TInventarios::AcertarContagens(bool ASoContadas) {
    MemTable* l = fTblMemDocLinhas;
    fLinhasAgrupadas.clear();
    fLinhasAcertadas = 0;
    if (!IsOpen(l) || l->isEmpty()) return;
    std::array<int, nCamposContagem> c{};
    if (!CamposContagem(c)) return;
    const int n = l->recordCount();
    // Most articles are on one line: only those on more, and the lines whose summed count
    // is no longer their own (another line of their item gone), are looked at.
    QHash<QString, int> vezes;
    vezes.reserve(n);
    // Counts lines per article only, which is coarser than the group key. Two lines of one article
    // in different warehouses are therefore looked at too, and the key then keeps them apart.
    for (int r = 0; r < n; ++r)
        if (const QString a = l->rowValue(r, c[cArtigo]).toString(); !a.isEmpty()) ++vezes[a];
    std::vector<LinhaContada> linhas;
    for (int r = 0; r < n; ++r) {
        const QString a = l->rowValue(r, c[cArtigo]).toString();
        if (a.isEmpty()) continue;
        // If lines of 4 and 5 showed 9 and the second is deleted, the first is alone but still
        // shows 9 against its own 4, so it goes on to be corrected.
        if (vezes.value(a) < 2 &&
            l->rowValue(r, c[cContada]).toDouble() == l->rowValue(r, c[cQtdTotal]).toDouble())
            continue;
        linhas.push_back(LerLinhaContada([&](int i) { return l->rowValue(r, c[i]); }));
    }
    AcertarLinhas(linhas, ASoContadas);
    fLinhasAcertadas = l->recordCount();
}

// Does the work of AcertarContagens for one posted or deleted line, reading only the lines of the
// articles it touches.
void TInventarios::AcertarContagensDaLinha() {
    MemTable* l = fTblMemDocLinhas;
    if (!IsOpen(l) || l->isEmpty()) {
        fLinhasAgrupadas.clear();
        fLinhasAcertadas = 0;
        return;
    }
    std::array<int, nCamposContagem> c{};
    if (!CamposContagem(c)) return;
    // After a pass over 10 lines, 9, 10 or 11 now can be the work of one line and are handled
    // below; 8 or 12 cannot, and all the lines are done again.
    const int n = l->recordCount();
    // More than the one line posted or deleted since the last time: all of them.
    if (n > fLinhasAcertadas + 1 || n < fLinhasAcertadas - 1) {
        AcertarContagens(false);
        return;
    }
    // The item of the line just posted, the one it had when it counted with others, and
    // those of lines that counted with others and are gone.
    QSet<QString> artigos;
    if (l->recNo() >= 0) {
        if (const QString a = l->value(QStringLiteral("REF_ARTIGO")).toString(); !a.isEmpty()) artigos << a;
        // A line changed from article A to B is still remembered under A, whose other lines must
        // lose its quantity. Both articles are therefore collected.
        if (const auto it = fLinhasAgrupadas.constFind(l->value(QStringLiteral("Linha")).toInt());
            it != fLinhasAgrupadas.cend())
            artigos << *it;
    }
    // A remembered line number that no longer exists was deleted, and the lines that shared its
    // count have to be summed without it.
    for (auto it = fLinhasAgrupadas.cbegin(); it != fLinhasAgrupadas.cend(); ++it)
        if (l->lookup(QStringLiteral("Linha"), it.key(), QStringLiteral("Linha")).isNull()) artigos << *it;
    fLinhasAcertadas = n;
    if (artigos.isEmpty()) return;
    // The memory of these articles is dropped before they are summed; AcertarLinhas enters again
    // the lines that are still grouped.
    for (auto it = fLinhasAgrupadas.begin(); it != fLinhasAgrupadas.end();)
        it = artigos.contains(*it) ? fLinhasAgrupadas.erase(it) : std::next(it);
    // Their lines, through an index on article and line (made at the first line posted),
    // on a view of the lines kept from one line to the next.
    if (!fVistaArtigos || fVistaArtigos->attachedTo() != l) {
        fVistaArtigos = std::make_unique<MemTable>();
        fVistaArtigos->attachTo(l);
    }
    MemTable& v = *fVistaArtigos;
    if (!v.active()) {
        v.open();
        v.setIndexFieldNames(QStringLiteral("REF_ARTIGO;Linha"));
    }
    std::vector<LinhaContada> linhas;
    // The index keeps the lines of an article next to each other, so the scan starts at the first
    // and ends where the article changes. An article with no line left is skipped.
    for (const QString& a : std::as_const(artigos)) {
        if (!v.locate(QStringLiteral("REF_ARTIGO"), a)) continue;
        for (; !v.eof() && v.field(c[cArtigo]).value().toString() == a; v.next())
            linhas.push_back(LerLinhaContada([&](int i) { return v.field(c[i]).value(); }));
    }
    // A line alone showing its own count already (most of those scanned): nothing to do.
    if (linhas.size() == 1 && linhas.front().contada == linhas.front().qtdTotal) return;
    AcertarLinhas(linhas, false);
}

// The rounded total is stored in the document's totals in any case; false means only that the
// header was not in edit and received nothing.
bool TInventarios::CalcularTotais() {
    TDocTotais tt = TotaisDoc();
    tt.TTotal = RoundToDecimals(Doc_TDecimais(), tt.TTotal);
    SetTotaisDoc(tt);
    FibDataSet* m = fTblDocMaster;
    if (!m || !m->isEditing()) return false;
    SetIf(m, QStringLiteral("TOTAL"), tt.TTotal);
    SetIf(m, QStringLiteral("LINHAS"), IsOpen(fTblMemDocLinhas) ? fTblMemDocLinhas->recordCount() : 0);
    // Divides the total already rounded, so TOTAL_BASE agrees with the TOTAL that is stored.
    SetIf(m, QStringLiteral("TOTAL_BASE"), RoundToDecimals(6, tt.TTotal / Cambio()));
    return true;
}

// Goes the other way from CalcularTotais: the stored header total fills the document's totals,
// without reading a line.
void TInventarios::InitTotaisDoc() {
    if (!IsOpen(fTblDocMaster)) return;
    ClearTotaisDoc();
    TDocTotais tt = TotaisDoc();
    tt.TTotal = ValorInv(fTblDocMaster, "TOTAL");
    SetTotaisDoc(tt);
}

void TInventarios::UpdateVencimento() {}

// Posts nothing and answers true, so the caller does not take it for a failure.
bool TInventarios::LancarEmContaCorrente() {
    return true;
}

// ---------------------------------------------------------------- loading and the stock read

void TInventarios::SetLoadLinhasFields() {
    // The base method runs first and the stored columns are copied over its values, so a count
    // opens with the stock and differences it was saved with.
    TDocumento::SetLoadLinhasFields();
    DataSet* st = fTblDocLinhas;
    MemTable* l = fTblMemDocLinhas;
    if (!st || !l) return;
    for (const auto& [de, para] :
         {std::pair{"QTD_STOCK", "QtdStk"}, std::pair{"QTD_APURADA", "QTD_APURADA"}, std::pair{"QTD", "Qtd"},
          std::pair{"QTD_TOTAL", "QtdTotal"}, std::pair{"QTD_FACTOR", "QtdFactor"}, std::pair{"LOTE", "LOTE"},
          std::pair{"PRECO", "Preco"}, std::pair{"PRECO_BASE", "Preco_Base"}, std::pair{"TOTAL", "Total"},
          std::pair{"TOTAL_BASE", "Total_Base"}})
        if (Has(st, Campo(de))) SetIf(l, Campo(para), st->value(Campo(de)));
}

void TInventarios::SetLoadGrelhasFields() {
    TDocumento::SetLoadGrelhasFields();
    DataSet* st = fTblDocGrelhas;
    MemTable* g = fTblMemDocGrelhas;
    for (const char* f : {"QTD_FACTOR", "QTD_TOTAL", "QTD_STOCK", "QTD_APURADA"})
        if (Has(st, Campo(f))) SetIf(g, Campo(f), st->value(Campo(f)));
}

// Gives the current line its stock from the first source that applies: the lot's stock for lines
// with lots, the map read beforehand when it is for the line's warehouse, and otherwise the base
// method.
void TInventarios::SetQtdStk() {
    MemTable* l = fTblMemDocLinhas;
    // An open count's load reads every line's stock at once afterwards.
    if (fCarregandoLinhas || !l || !l->isEditing()) return;
    // Found once per field list: a load passes here twice per line, the second time (an
    // article's line) with its stock already there, not written again.
    enum { QtdStk, TemLotes, Armazem, RefArtigo, Codigo, IsReferencia, Campos };
    thread_local CamposFixos<Campos> naLinha(
        {"QtdStk", "Tem_Lotes", "Armazem", "REF_ARTIGO", "Codigo", "IS_REFERENCIA"});
    const std::array<Field*, Campos>& cl = naLinha.de(l);
    if (!cl[QtdStk]) return;
    const auto lido = LeitorDe(cl);
    // A batch line counts against its batch's stock in its warehouse (none before it has one).
    if (lido(TemLotes).toBool()) {
        const QString lote = ValueOf(l, QStringLiteral("LOTE")).toString().trimmed();
        const QString artigo = lido(RefArtigo).toString();
        // A line without a lot or an article yet gets 0 and no stock is asked for.
        SetSeDifere(cl[QtdStk],
                    lote.isEmpty() || artigo.isEmpty()
                        ? 0.0
                        : GetStockArtigo(artigo, lote, lido(Armazem), true, false, false).toDouble());
        return;
    }
    const QVariant armazem = lido(Armazem);
    // The map answers only for the warehouse it was read for. A code it does not hold counts as
    // stock 0 and is not asked of the database.
    if (fArmazemLido.isValid() && !armazem.isNull() && armazem.toInt() == fArmazemLido.toInt()) {
        const QString artigo = lido(RefArtigo).toString();
        if (artigo.isEmpty()) {
            SetSeDifere(cl[QtdStk], 0.0);
            return;
        }
        const QString codigo = lido(Codigo).toString();
        const bool referencia = lido(IsReferencia).toBool();
        // An article's line asks again with the same code when it is stored: found once.
        if (!fUltimoStockLido || fUltimoStockLido->Artigo != artigo || fUltimoStockLido->Codigo != codigo ||
            fUltimoStockLido->Referencia != referencia)
            fUltimoStockLido = TStockLido{artigo, codigo, referencia,
                                          fStocksLidos.value(ChaveStockInv(artigo, codigo, referencia))};
        SetSeDifere(cl[QtdStk], fUltimoStockLido->Stock);
        return;
    }
    // Reached for lines without a warehouse, in a warehouse other than the one read, or when no
    // map was read.
    TDocumento::SetQtdStk();
}

// Reads a whole warehouse's stock in one query for SetQtdStk to use line by line. A null warehouse
// or a missing header only clears what was held.
void TInventarios::LerStocksDoArmazem(const QVariant& AArmazem) {
    EsquecerStocksDoArmazem();
    FibDataSet* m = fTblDocMaster;
    if (!m || AArmazem.isNull()) return;
    db::Transaction tr(m->database(), db::TransactionOptions::reading());
    db::Query q(tr, StockSql("Inventario.StocksArmazem"));
    q.setParam(QStringLiteral("W"), AArmazem.toInt());
    q.execute();
    while (q.next())
        fStocksLidos.insert(ChaveStockInv(q.value(0).toString(), q.value(1).toString(), q.value(2).toBool()),
                            q.value(3).toDouble());
    tr.commit();
    // Set last, because a valid warehouse is what turns the map on: if the read fails midway,
    // SetQtdStk does not use a half-filled map.
    fArmazemLido = AArmazem.toInt();
}

// Preloads the articles and references that meet ACondicao, with their stock, and lists their
// codes in ACodigos. On true the look-ups run on the preloaded rows until EsquecerArtigosDaCarga
// is called. On false the usual datasets are in place and articles have to be looked up one by
// one.
bool TInventarios::LerArtigosDaCarga(const QString& ACondicao, const QVariantMap& AParams,
                                     const QVariant& AArmazem, QStringList& ACodigos) {
    // Must come before anything else: if an earlier load is still in place it restores the real
    // datasets, which are the ones to be cloned below.
    EsquecerArtigosDaCarga();
    EsquecerStocksDoArmazem();
    ACodigos.clear();
    if (!fTblArtigos || !fTblArtigosGrelhas || AArmazem.isNull()) return false;
    // Its articles' read holds the columns a client-side line takes: another kind of line
    // looks its articles up one by one.
    if (fTipoEntidade != teCliente) return false;
    // The parentheses keep an OR inside the condition from mixing with the select's other
    // conditions, and the line breaks keep a trailing SQL comment from swallowing the closing one.
    const QString condicao = QStringLiteral("(\n") + ACondicao + QStringLiteral("\n)");
    auto sql = [&](const char* nome) { return kv::joinSelect(kv::splitSelect(StockSql(nome)), {condicao}); };
    QVariantMap params = AParams;
    params.insert(QStringLiteral("ARMAZEM"), AArmazem.toInt());
    // Each select with its rows' positions by every code it is found by, the first row
    // keeping a code (an article's code before anyone's bar code, as when looked up).
    auto ler = [&](kv::FibDataSet& origem, const char* nome, const QStringList& colunas,
                   QHash<QString, int>& posicoes) {
        // A clone of the dataset used for look-ups takes its place later, with only its select
        // changed; the original's own cursor and rows are not touched.
        std::unique_ptr<kv::FibDataSet> d(CloneFIBDataSet(origem));
        d->setSelectSql(sql(nome));
        // The look-ups' own conditions (by code, by bar code) stay off.
        for (const auto& c : d->conditions()) d->setConditionEnabled(c.name, false);
        d->applyConditions();
        // The two selects need not use the same parameters, so each takes only those it names.
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            if (d->hasParam(it.key())) d->setParam(it.key(), it.value());
        d->open();
        // The maps hold row positions and rowValue reads by position, so all the rows must be in
        // memory.
        d->fetchAll();
        // Columns form the outer loop, which gives them their priority: a REFERENCIA "123" in the
        // last row is entered before a CODIGO_BARRAS1 "123" in the first, and the later one is
        // ignored.
        for (const QString& c : colunas) {
            const Field* f = d->findField(c);
            if (!f) continue;
            for (int i = 0, n = d->recordCount(); i < n; ++i) {
                const QString codigo = d->rowValue(i, f->index()).toString();
                if (!codigo.isEmpty() && !posicoes.contains(codigo)) posicoes.insert(codigo, i);
            }
        }
        return d;
    };
    try {
        fReferenciasCarga = ler(*fTblArtigosGrelhas, "Inventario.ReferenciasDaCarga",
                                {QStringLiteral("REFERENCIA"), QStringLiteral("CODIGO_BARRAS1"),
                                 QStringLiteral("CODIGO_BARRAS2"), QStringLiteral("CODIGO_BARRAS3")},
                                fLinhaReferencia);
        // Assigned last on purpose: when either read fails fArtigosCarga is still null, so the
        // clean-up in the handler does not restore datasets that were never swapped.
        fArtigosCarga = ler(*fTblArtigos, "Inventario.ArtigosDaCarga", {QStringLiteral("CODIGO")}, fLinhaArtigo);
    } catch (const std::exception& e) {
        NoteError(e);
        EsquecerArtigosDaCarga();
        return false;
    }
    // The codes (articles without grids, then references) and their stock in the warehouse.
    auto campo = [](const FibDataSet& d, const char* nome) {
        const Field* f = d.findField(QLatin1String(nome));
        return f ? f->index() : -1;
    };
    {
        const FibDataSet& d = *fArtigosCarga;
        const int codigo = campo(d, "CODIGO"), grelhas = campo(d, "TEM_GRELHAS"), stock = campo(d, "STOCK_DA_CARGA");
        for (int i = 0, n = d.recordCount(); i < n; ++i) {
            const QString c = d.rowValue(i, codigo).toString();
            // An article with grids is counted by its references, so its own code is not listed,
            // though its stock is still kept.
            if (d.rowValue(i, grelhas).toInt() == 0) ACodigos << c.trimmed();
            const QVariant v = d.rowValue(i, stock);
            // The article serves as its own code in the key. A null stock is not entered, and a
            // later look-up then gives 0.
            if (!v.isNull()) fStocksLidos.insert(ChaveStockInv(c, c, false), v.toDouble());
        }
    }
    {
        const FibDataSet& d = *fReferenciasCarga;
        const int artigo = campo(d, "CODIGO"), referencia = campo(d, "REFERENCIA"),
                  stock = campo(d, "STOCK_DA_CARGA");
        for (int i = 0, n = d.recordCount(); i < n; ++i) {
            const QString r = d.rowValue(i, referencia).toString();
            ACodigos << r.trimmed();
            const QVariant v = d.rowValue(i, stock);
            if (!v.isNull())
                fStocksLidos.insert(ChaveStockInv(d.rowValue(i, artigo).toString(), r, true), v.toDouble());
        }
    }
    fArmazemLido = AArmazem.toInt();
    // Which of them a promotion may reach, asked once: the rest skip the per-line question.
    bool promocoesLidas = false;
    try {
        db::Transaction tr(fTblArtigos->database(), db::TransactionOptions::reading());
        // A first, simple question: with no active promotion the articles are not searched, and
        // the set stays empty but counts as read.
        db::Query activa(tr, StockSql("Inventario.HaPromocaoActiva"));
        activa.execute();
        if (activa.next()) {
            db::Query q(tr, kv::joinSelect(kv::splitSelect(StockSql("Inventario.ArtigosComPromocao")),
                                           {QStringLiteral("COALESCE(A.INACTIVO, 0) = 0"), condicao}));
            // Takes the caller's parameters and not params, which also holds ARMAZEM for the two
            // reads above.
            for (auto it = AParams.cbegin(); it != AParams.cend(); ++it) q.setParam(it.key(), it.value());
            q.execute();
            while (q.next()) fPromocoesCarga.insert(q.value(0).toString());
        }
        tr.commit();
        // Tells an empty set that was read in full from one that could not be read.
        promocoesLidas = true;
    } catch (const std::exception& e) {
        // Each line then asks for its own, as always.
        NoteError(e);
        // Half a set would deny promotions to the articles not yet read, so it is emptied and
        // fArtigosComPromocao stays null.
        fPromocoesCarga.clear();
    }
    // From here the members point at the preloaded rows while the usual datasets are kept aside.
    // Nothing is swapped before this point, so the early returns have nothing to undo.
    fArtigosAntes = fTblArtigos;
    fReferenciasAntes = fTblArtigosGrelhas;
    fTblArtigos = fArtigosCarga.get();
    fTblArtigosGrelhas = fReferenciasCarga.get();
    fArtigosLidos = &fLinhaArtigo;
    fReferenciasLidas = &fLinhaReferencia;
    if (promocoesLidas) fArtigosComPromocao = &fPromocoesCarga;
    return true;
}

// Puts the usual datasets back and drops the preloaded ones. Stock read for the load stays until
// EsquecerStocksDoArmazem; a second call finds fArtigosCarga null and restores nothing.
void TInventarios::EsquecerArtigosDaCarga() {
    if (fArtigosCarga) {
        fTblArtigos = fArtigosAntes;
        fTblArtigosGrelhas = fReferenciasAntes;
    }
    fArtigosLidos = nullptr;
    fReferenciasLidas = nullptr;
    fArtigosComPromocao = nullptr;
    fPromocoesCarga.clear();
    // Only after the pointers above are restored or cleared: fTblArtigos and the maps' pointers
    // would otherwise refer to rows already freed.
    fArtigosCarga.reset();
    fReferenciasCarga.reset();
    fLinhaArtigo.clear();
    fLinhaReferencia.clear();
}

// The last answer kept for a repeated code is dropped with the map it came from, or the next line
// with that code would show the old stock.
void TInventarios::EsquecerStocksDoArmazem() {
    fArmazemLido = QVariant();
    fStocksLidos.clear();
    fUltimoStockLido.reset();
}

// Loads the lines with the per-line stock read switched off, then settles stock and counts in one
// go.
void TInventarios::LoadLinhas(int ANumero, const QString& ATipo, int AAno, const QString& ASerie) {
    // Lowers the flag also when the load throws; left up, SetQtdStk would do nothing for lines
    // entered later.
    struct Carga {
        bool& f;
        explicit Carga(bool& flag) : f(flag) { f = true; }
        ~Carga() { f = false; }
    };
    {
        Carga carga(fCarregandoLinhas);
        TDocumento::LoadLinhas(ANumero, ATipo, AAno, ASerie);
    }
    // An open count is shown against the stock as it stands now; a closed one keeps its own
    // stock and differences, and shows what its lines counted together.
    if (IsOpen(fTblDocMaster) && !IsDocEstadoLocked())
        LerStocksDasLinhas();
    else
        AcertarContagens(true);
}

// Replaces the stock of all the lines with today's and calculates them again. It asks once per
// warehouse and not once per line, so the number of queries does not grow with the count.
void TInventarios::LerStocksDasLinhas() {
    MemTable* l = fTblMemDocLinhas;
    FibDataSet* m = fTblDocMaster;
    if (!IsOpen(l) || !m || l->isEmpty()) return;
    QSet<int> armazens;
    // A separate view over the same lines, so that these passes do not move the cursor of the
    // document's own table.
    MemTable v;
    v.attachTo(l);
    v.open();
    for (v.first(); !v.eof(); v.next())
        if (!ValueOf(&v, QStringLiteral("Armazem")).isNull())
            armazens.insert(ValueOf(&v, QStringLiteral("Armazem")).toInt());
    QHash<int, QHash<QString, double>> stocks, lotes;
    bool haLotes = false;
    // Stops at the first line with lots; without one, the lot query is not run.
    for (v.first(); !v.eof() && !haLotes; v.next())
        haLotes = ValueOf(&v, QStringLiteral("Tem_Lotes")).toBool();
    {
        db::Transaction tr(m->database(), db::TransactionOptions::reading());
        db::Query q(tr, StockSql("Inventario.StocksArmazem"));
        for (int w : armazens) {
            q.setParam(QStringLiteral("W"), w);
            q.execute();
            QHash<QString, double>& doArmazem = stocks[w];
            while (q.next())
                doArmazem.insert(
                    ChaveStockInv(q.value(0).toString(), q.value(1).toString(), q.value(2).toBool()),
                    q.value(3).toDouble());
        }
        // A batch line counts against its batch's stock.
        if (haLotes) {
            db::Query ql(tr, StockSql("Inventario.StocksLotesArmazem"));
            for (int w : armazens) {
                ql.setParam(QStringLiteral("W"), w);
                ql.execute();
                QHash<QString, double>& doArmazem = lotes[w];
                while (ql.next())
                    doArmazem.insert(ChaveStockInv(ql.value(0).toString(), ql.value(1).toString(), false),
                                     ql.value(2).toDouble());
            }
        }
        // The reading ends before the lines are rewritten, so no transaction stays open during
        // that longer part.
        tr.commit();
    }
    TrabalhoInv t(this);
    l->checkBrowseMode();
    const int pos = l->recNo();
    l->disableControls();
    for (l->first(); !l->eof(); l->next()) {
        const QString artigo = ValueOf(l, QStringLiteral("REF_ARTIGO")).toString();
        const QVariant armazem = ValueOf(l, QStringLiteral("Armazem"));
        const QString lote = ValueOf(l, QStringLiteral("LOTE")).toString().trimmed();
        // Stays 0 for a line without article, warehouse or needed lot, and for an item the queries
        // did not return.
        double stock = 0;
        if (artigo.isEmpty() || armazem.isNull())
            stock = 0;
        else if (ValueOf(l, QStringLiteral("Tem_Lotes")).toBool())
            stock =
                lote.isEmpty() ? 0.0 : lotes.value(armazem.toInt()).value(ChaveStockInv(artigo, lote, false));
        else
            stock = stocks.value(armazem.toInt())
                        .value(ChaveStockInv(artigo, ValueOf(l, QStringLiteral("Codigo")).toString(),
                                             ValueOf(l, QStringLiteral("IS_REFERENCIA")).toBool()));
        // The stock goes in before the calculation, which subtracts it from the count.
        l->edit();
        l->setValue(QStringLiteral("QtdStk"), stock);
        CalcularDocLinhaChanges(l);
        l->post();
    }
    if (pos >= 0 && pos < l->recordCount()) l->setRecNo(pos);
    l->enableControls();
    // Each line now shows only its own count and difference, so the shared ones are formed again
    // at the end.
    AcertarContagens(false);
}

// ---------------------------------------------------------------- saving

bool TInventarios::SetSaveLinhasFields() {
    // False means the line is not stored. Empty lines are turned away before the base method fills
    // anything in.
    DataSet* s = LinhaEmGravacao();
    if (!IsOpen(s) || LinhaVazia(s)) return false;
    if (!TDocumento::SetSaveLinhasFields()) return false;
    DataSet* st = fTblDocLinhas;
    DataSet* m = fTblDocMaster;
    SetIf(st, QStringLiteral("FILIAL"), ValueOf(m, QStringLiteral("FILIAL")));
    SetIf(st, QStringLiteral("QTD_STOCK"), ValueOf(s, QStringLiteral("QtdStk")));
    SetIf(st, QStringLiteral("QTD_APURADA"), ValueOf(s, QStringLiteral("QTD_APURADA")));
    SetIf(st, QStringLiteral("LOTE"), ValueOf(s, QStringLiteral("LOTE")));
    SetIf(st, QStringLiteral("TIPO_STK"), ValueOf(m, QStringLiteral("TIPO_STK")));
    return true;
}

// Fills the row to be stored from the header, the grid row and its line, in that order, so the
// line's warehouse replaces the grid row's own. False keeps the row from being stored.
bool TInventarios::SetSaveGrelhasFields() {
    DataSet* st = fTblDocGrelhas;
    MemTable* g = fTblMemDocGrelhas;
    DataSet* m = fTblDocMaster;
    if (!st || !IsOpen(g) || !m) return false;
    for (const char* f :
         {"ANO", "MES", "SEMANA", "NUMERO", "TIPO_DOC", "DATA", "SERIE", "MOEDA_ID", "CAMBIO", "FILIAL"})
        SetIf(st, Campo(f), ValueOf(m, Campo(f)));
    for (const char* f : {"CODIGO", "REFERENCIA", "HOR", "VER", "QTD", "LINHA", "ORDEM"})
        SetIf(st, Campo(f), ValueOf(g, Campo(f)));
    // The row completes its own stock (read now when it has none) and difference.
    try {
        // The missing figures are completed in the memory row first and copied from there further
        // down, so both hold the same values.
        g->edit();
        if (ValorInv(g, "QTD_FACTOR") == 0) g->setValue(QStringLiteral("QTD_FACTOR"), 1.0);
        if (ValorInv(g, "QTD_STOCK") == 0)
            g->setValue(QStringLiteral("QTD_STOCK"),
                        GetStockArtigo(ValueOf(g, QStringLiteral("CODIGO")).toString(),
                                       ValueOf(g, QStringLiteral("REFERENCIA")).toString(),
                                       ValueOf(g, QStringLiteral("ARMAZEM_ID")), false, false, true)
                            .toDouble());
        // A quantity of 3 with factor 2 gives a total of 6, and against a stock of 4 a difference
        // of 2.
        const double total = ValorInv(g, "QTD") * ValorInv(g, "QTD_FACTOR");
        g->setValue(QStringLiteral("QTD_TOTAL"), total);
        g->setValue(QStringLiteral("QTD_APURADA"), RoundToDecimals(6, total - ValorInv(g, "QTD_STOCK")));
        g->post();
    } catch (const std::exception& e) {
        // The row returns to its earlier values and the error is noted, but saving goes on with
        // those values.
        g->cancel();
        NoteError(e);
    }
    for (const char* f : {"QTD_FACTOR", "QTD_TOTAL", "QTD_STOCK", "QTD_APURADA", "ARMAZEM_ID"})
        SetIf(st, Campo(f), ValueOf(g, Campo(f)));
    // A row of another article than its line's is not stored; one without a line is.
    MemTable* l = fTblMemDocLinhas;
    if (!IsOpen(l)) return true;
    const QVariantList v =
        l->lookup(QStringLiteral("Linha"), ValueOf(g, QStringLiteral("LINHA")),
                  QStringLiteral("Linha;REF_ARTIGO;Preco;Preco_Base;Total;Total_Base;Armazem"))
            .toList();
    // The size is tested before the items are read by position: a line not found does not give the
    // seven values asked for.
    if (v.size() != 7 || v.first().isNull()) return true;
    if (v[1].toString() != ValueOf(g, QStringLiteral("CODIGO")).toString()) return false;
    SetIf(st, QStringLiteral("PRECO"), v[2]);
    SetIf(st, QStringLiteral("PRECO_BASE"), v[3]);
    SetIf(st, QStringLiteral("TOTAL"), v[4]);
    SetIf(st, QStringLiteral("TOTAL_BASE"), v[5]);
    SetIf(st, QStringLiteral("ARMAZEM_ID"), v[6]);
    return true;
}

// The base method must have stored the grid rows first, as the statement then completes them
// inside the same transaction. A failure is reported through FalhaGravar and answers false.
bool TInventarios::SaveReferenciasEmGrelha() {
    if (!TDocumento::SaveReferenciasEmGrelha()) return false;
    // Their rows carry their line's stock and difference, which the posting reads.
    try {
        db::Transaction& tr = GravarTransaction();
        tr.ensureStarted();
        const TDocItem key = ChaveDocMaster();
        db::Query q(tr, StockSql("Inventario.DiferencasDasReferencias"));
        q.setParam(QStringLiteral("TIPO_DOC"), key.Tipo);
        q.setParam(QStringLiteral("SERIE"), key.Serie);
        q.setParam(QStringLiteral("ANO"), key.Ano);
        q.setParam(QStringLiteral("NUMERO"), key.Numero);
        q.execute();
        return true;
    } catch (const std::exception& e) {
        FalhaGravar(QStringLiteral("Ocorreu um erro ao gravar grelhas do documento!"), &e);
        return false;
    }
}

bool TInventarios::SetSaveDocMasterFields(bool) {
    FibDataSet* m = fTblDocMaster;
    if (!m) return false;
    SetIf(m, QStringLiteral("TIPO_STK"), 1);
    SetIf(m, QStringLiteral("DATA_REGISTO"), QDateTime::currentDateTime());
    // DATA_FECHO is stamped by the closing itself, once.
    const QDate d = ValueOf(m, QStringLiteral("DATA")).toDate();
    // Year, month and week follow the document's date, and an invalid date leaves them alone. The
    // week is the ISO one, which may belong to another year: 1 January 2021 gives ANO 2021 with
    // SEMANA 53.
    if (d.isValid()) {
        SetIf(m, QStringLiteral("ANO"), d.year());
        SetIf(m, QStringLiteral("MES"), d.month());
        SetIf(m, QStringLiteral("SEMANA"), d.weekNumber());
    }
    SetIf(m, QStringLiteral("OPERADOR"), DataModule().UserName);
    return true;
}

void TInventarios::SetDocFieldFormats() {
    TDocumento::SetDocFieldFormats();
    for (const char* f : {"QtdStk", "QTD_APURADA", "QtdContada"})
        SetFieldFormat(FieldOf(fTblMemDocLinhas, Campo(f)), Doc_QDecimais());
}

// Stops at the first step that fails, so the later tables are not attempted after an error.
bool TInventarios::SaveTables() {
    return SaveLinhas() && SaveGrelhas() && SaveNumSeries() && SaveLotes();
}

// Removes the empty lines from memory. The working mark keeps the deletions from starting a
// recalculation each, so totals and shared counts are not refreshed here.
void TInventarios::EliminarLinhasZero() {
    MemTable* l = fTblMemDocLinhas;
    if (!IsOpen(l)) return;
    TrabalhoInv t(this);
    l->checkBrowseMode();
    l->disableControls();
    try {
        l->first();
        while (!l->eof()) {
            // After a deletion the following row becomes the current one, so the cursor moves on
            // only when the line is kept; moving in both cases would skip a row.
            if (LinhaVazia(l))
                l->deleteRecord();
            else
                l->next();
        }
    } catch (const std::exception& e) {
        l->cancel();
        NoteError(e);
        ReportError(QStringLiteral("Ocorreu um erro ao gravar linhas do documento!"));
    }
    l->enableControls();
}

// ---------------------------------------------------------------- checks

bool TInventarios::CheckTIPO_STK() {
    return true;
}

int TInventarios::CheckBloqueioCC() {
    return 0;
}

bool TInventarios::IsConvertDocGrelhas() {
    return true;
}

void TInventarios::ConverteDocRefsEmGrelhas() {}

bool TInventarios::IsOptimizaDocGrelhasHor() {
    return false;
}

bool TInventarios::IsOptimizaDocGrelhasVer() {
    return false;
}

double TInventarios::StockSerieEsperado() {
    // A count takes the numbers it finds: one in stock stays, one that is not (or that the
    // system does not know yet) enters.
    return std::numeric_limits<double>::quiet_NaN();
}

// True lets the document pass. The check does not apply when the program has no warehouse or when
// either user right is held. Otherwise lines in another warehouse are counted: with warehouse 1
// and lines in 1, 2, 2 and none, two are reported.
bool TInventarios::IsDocStockOk(QString& AResultStr) {
    AResultStr.clear();
    const QVariant terminal = DataModule().Armazem;
    if (GetUser_PAA() || terminal.isNull() || GetUser_PSMA()) return true;
    MemTable* l = fTblMemDocLinhas;
    if (!IsOpen(l)) return true;
    int n = 0;
    // A view is read so that the check leaves the user's current line where it is.
    MemTable v;
    v.attachTo(l);
    v.open();
    for (v.first(); !v.eof(); v.next()) {
        const QVariant w = ValueOf(&v, QStringLiteral("Armazem"));
        if (!w.isNull() && w.toInt() != terminal.toInt()) ++n;
    }
    if (n == 0) return true;
    AResultStr = QStringLiteral("- Existem %1 linhas a movimentar o armazem incorrecto!").arg(n);
    return false;
}

bool TInventarios::IsDocPriceOk(QString& AResultStr) {
    AResultStr.clear();
    return true;
}

// ---------------------------------------------------------------- posting and deletes

bool TInventarios::SaveLinhasToStkMovs() {
    if (!fTblMemDocLinhas) return true;
    db::Transaction& tr = GravarTransaction();
    try {
        const TDocItem key = ChaveDocMaster();
        tr.ensureStarted();
        // One call for the whole document, by its key. It works on the stored rows, so SaveTables
        // must have run before it.
        db::StoredProc sp(tr, QStringLiteral("SAVE_DOC_INVENTARIO_EM_STKMOVS"));
        sp.setParam(QStringLiteral("ANO"), key.Ano);
        sp.setParam(QStringLiteral("NUMERO"), key.Numero);
        sp.setParam(QStringLiteral("TIPO_DOC"), key.Tipo);
        sp.setParam(QStringLiteral("SERIE"), key.Serie);
        sp.execute();
        return true;
    } catch (const std::exception& e) {
        // Outside a save this method ends the transaction it was using. During a save the
        // transaction holds the rest of the document too, and ending it is left to the save.
        if (!IsGravando() && tr.isActive()) tr.rollback();
        FalhaGravar(QStringLiteral("Ocorreu um erro ao gravar linhas do documento em \"..._MOVIMENTOS\"!"),
                    &e);
        return false;
    }
}

// The procedure run by SaveLinhasToStkMovs is the only posting of a count, so this step and the
// two after it just answer true.
bool TInventarios::SaveGrelhasToStkMovs() {
    return true;
}

bool TInventarios::SaveNumSeriesToStkMovs() {
    return true;
}

bool TInventarios::SaveLotesToStkMovs() {
    return true;
}

bool TInventarios::SaveOtherTables() {
    return SaveLinhasToStkMovs() && SaveGrelhasToStkMovs() && SaveNumSeriesToStkMovs() &&
           SaveLotesToStkMovs();
}

// Shared by the deletes below: an exception becomes the given message through FalhaGravar and the
// answer false, so callers test one result and need no handlers of their own.
bool TInventarios::Eliminar(const QString& ATabela, const QVariant& ALinha, const QString& AMensagem) {
    try {
        EliminarDetalhe(ATabela, ALinha);
        return true;
    } catch (const std::exception& e) {
        FalhaGravar(AMensagem, &e);
        return false;
    }
}

bool TInventarios::EliminarDocLinhas() {
    return Eliminar(QStringLiteral("DOC_INVENTARIO_LINHAS"), {},
                    QStringLiteral("Ocorreu um erro ao eliminar linhas anteriores!"));
}

// InventariosKind names no tax table, so there is nothing to delete and the answer is success.
bool TInventarios::EliminarDocIvas() {
    return true;
}

// The one delete here that can be given a line; the others pass an empty one.
bool TInventarios::EliminarDocGrelhas(const QVariant& ALinha) {
    return Eliminar(QStringLiteral("DOC_INVENTARIO_GRELHAS"), ALinha,
                    QStringLiteral("Ocorreu um erro ao eliminar grelhas anteriores!"));
}

bool TInventarios::EliminarDocNumSeries() {
    return Eliminar(QStringLiteral("DOC_INVENTARIO_NUMSERIES"), {},
                    QStringLiteral("Ocorreu um erro ao eliminar números de série anteriores!"));
}

bool TInventarios::EliminarDocLotes() {
    return Eliminar(QStringLiteral("DOC_INVENTARIO_LOTES"), {},
                    QStringLiteral("Ocorreu um erro ao eliminar lotes anteriores!"));
}
