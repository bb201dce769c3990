// The questions a document answers before it is saved: grids, serial numbers, lots,
// stock, prices, the permissions they rest on, the entity, and whether a number or a
// supplier's document already exists.
#include "documents/DocumentsSql.h"
#include "documents/engine/DocClass.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/Numbers.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocUtils.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <functional>
#include <optional>

using namespace kv;

namespace {

// The serial-number and lot checks stop once they hold this many messages.
constexpr int kMaxMensagens = 16;

// A null dataset or a missing column gives an invalid QVariant, which callers then convert to 0,
// false or an empty string. A check that reads a column the table lacks therefore sees the neutral
// value instead of failing.
QVariant ValorDe(DataSet* ds, const char* name) {
    Field* f = ds ? ds->findField(QString::fromLatin1(name)) : nullptr;
    return f ? f->value() : QVariant();
}

bool Aberta(DataSet* ds) {
    return ds && ds->active();
}

// Sums and quotients of typed decimals: equal when they differ only by rounding noise.
bool MesmoValor(double a, double b) {
    // The margin is relative with a floor of 1.0. Around 1000 it is 1e-6, while for values under 1
    // it stays at 1e-9, so two tiny or zero amounts can still compare as equal.
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// Walks the lines from the first with their controls disabled, a pending edit posted
// (or an untouched new line dropped) as moving would; the cursor comes back after.
void PercorrerLinhas(MemTable* linhas, const std::function<bool()>& porLinha) {
    if (!Aberta(linhas)) return;
    // This has to come before the bookmark is taken: posting or dropping the pending edit can
    // change which row is current, and the bookmark must mark the settled row.
    linhas->checkBrowseMode();
    ControlsDisabled off(*linhas);
    const Bookmark at = linhas->bookmark();
    // Restores the cursor from a destructor, so it also happens when porLinha throws. Being
    // declared after the ControlsDisabled guard, it is destroyed first, and the cursor is back
    // before the controls are enabled again. A bookmark that no longer fits is left unused.
    struct Volta {
        MemTable* t;
        Bookmark b;
        ~Volta() {
            if (b && t->bookmarkValid(b)) t->gotoBookmark(b);
        }
    } volta{linhas, at};
    for (linhas->first(); !linhas->eof(); linhas->next())
        if (!porLinha()) break;
}

// Reads every row of a detail table or view, unfiltered, without moving its cursor; the
// filter it had is put back.
class LeituraDetalhe {
public:
    explicit LeituraDetalhe(DataSet* ds) : m_ds(ds) {
        if (!m_ds) return;
        // A closed table is opened here and stays open afterwards; the destructor puts back the
        // filter and nothing else.
        if (!m_ds->active()) m_ds->open();
        m_filtro = m_ds->filter();
        m_filtrada = m_ds->filtered();
        // The filter usually narrows a detail to one line of the document, while the checks need
        // the rows of the whole document. It is switched off just when it was on, and m_filtrada
        // remembers that for the destructor.
        if (m_filtrada) m_ds->setFiltered(false);
    }
    ~LeituraDetalhe() {
        if (m_ds && m_filtrada) {
            m_ds->setFilter(m_filtro);
            m_ds->setFiltered(true);
        }
    }
    LeituraDetalhe(const LeituraDetalhe&) = delete;
    LeituraDetalhe& operator=(const LeituraDetalhe&) = delete;

    // A null dataset counts zero rows, so loops bounded by this do not reach valor with a null
    // pointer.
    int linhas() const { return m_ds ? m_ds->recordCount() : 0; }
    int coluna(const char* name) const { return m_ds ? m_ds->fieldIndex(QString::fromLatin1(name)) : -1; }
    // A column that coluna did not find has index -1 and reads as an invalid QVariant, the same
    // answer ValorDe gives for a missing field. The row is read by number, without touching the
    // cursor.
    QVariant valor(int row, int col) const { return col < 0 ? QVariant() : m_ds->rowValue(row, col); }

private:
    DataSet* m_ds;
    RowFilter m_filtro;
    bool m_filtrada = false;
};

// One row of STOCK_ARMAZENS by its unique key.
struct ChaveStock {
    QString artigo, codigo;
    int armazem = 0;
    bool lote = false, serie = false, referencia = false;

    // The key as one string for hashes. The 0x1f separators keep neighbouring parts apart, so
    // article "A" with code "B1" does not collide with article "AB" with code "1". The last three
    // digits are lot, serial and reference, in that order: a serial number ends in 010.
    QString texto() const {
        return artigo + QChar(0x1f) + codigo + QChar(0x1f) + QString::number(armazem) + QChar(0x1f) +
               QLatin1Char(lote ? '1' : '0') + QLatin1Char(serie ? '1' : '0') +
               QLatin1Char(referencia ? '1' : '0');
    }
};

// The key GetStockArtigo would read; none when it answers 0 without asking.
std::optional<ChaveStock> Chave(const QString& artigo, const QString& codigo, const QVariant& armazem,
                                bool lote, bool serie, bool referencia) {
    // An empty article, a null warehouse or a negative one gives no key, and StockDe then takes
    // the stock as 0. Warehouse 0 is accepted. Keeping negatives out also matters to StocksDe,
    // which packs the number into ten digits with no room for a sign.
    if (artigo.isEmpty() || armazem.isNull() || armazem.toInt() < 0) return std::nullopt;
    return ChaveStock{artigo, codigo, armazem.toInt(), lote, serie, referencia};
}

// Many one-row questions go to the server in one statement: the keys travel packed in
// a text parameter of fixed-width fields and a block looks each one up by its index,
// answering the key's position. Codes are at most 40 characters (D_CODIGO).
constexpr int kCodigo = 40;
// Upper limit for the length of one packed parameter. A stock key is 93 characters wide, so 344 of
// them fit (31992 characters); an article key is 40 wide, so 800 fit.
constexpr int kPacote = 32000;

// Pads to the fixed width but does not cut a longer code, which would shift every key after it in
// the packet. The callers leave out codes above kCodigo before packing.
QString Campo(const QString& codigo) {
    return codigo.leftJustified(kCodigo, QLatin1Char(' '));
}

// Runs the block once per packet of keys of the given width; onRow gets each answer
// row with the key's index in `keys` (of the keys packed).
void PerguntarEmPacotes(db::Transaction& tr, const QString& bloco, const QStringList& keys, int largura,
                        const std::function<void(db::Query&, int)>& onRow) {
    // Whole keys per packet: the division drops the remainder, so a key is not split between two
    // executions.
    const int porPacote = kPacote / largura;
    db::Query q(tr, bloco);
    for (qsizetype at = 0; at < keys.size(); at += porPacote) {
        const QStringList parte = keys.mid(at, porPacote);
        q.setParam(QStringLiteral("CHAVES"), parte.join(QString()));
        // The statement is prepared once and run again for each packet. Column 0 is the zero-based
        // position inside the packet, so adding the packet's start gives the index in keys:
        // position 5 of the second stock packet is 344 + 5 = 349. With no keys the loop does not
        // execute anything.
        q.execute();
        while (q.next()) onRow(q, int(at) + q.value(0).toInt());
    }
}

// The stock of many keys; a key without a row has no entry (stock 0).
QHash<QString, double> StocksDe(db::Transaction& tr, const QList<ChaveStock>& chaves) {
    static const QString bloco = DocumentsSql("DocClass_Validar.StocksDasLinhas");
    QHash<QString, double> stocks;
    QStringList packed;
    QStringList textos;
    QSet<QString> vistas;
    // textos and packed grow together, one entry each per accepted key. The index returned by the
    // server refers to packed and is used on textos, so a change that adds to one must add to the
    // other.
    for (const ChaveStock& c : chaves) {
        const QString k = c.texto();
        // A longer code has no stock row; a key asked once is enough.
        if (c.artigo.size() > kCodigo || c.codigo.size() > kCodigo || vistas.contains(k)) continue;
        vistas.insert(k);
        textos << k;
        // The width is 40 + 40 + 10 + 3 = 93, the same 2 * kCodigo + 13 passed below. The field
        // order and widths are what the SQL block cuts the text by, so both sides have to change
        // together.
        packed << Campo(c.artigo) + Campo(c.codigo) +
                      QString::number(c.armazem).rightJustified(10, QLatin1Char('0')) +
                      QLatin1Char(c.lote ? '1' : '0') + QLatin1Char(c.serie ? '1' : '0') +
                      QLatin1Char(c.referencia ? '1' : '0');
    }
    PerguntarEmPacotes(tr, bloco, packed, 2 * kCodigo + 13,
                       [&](db::Query& q, int i) { stocks.insert(textos.at(i), q.value(1).toDouble()); });
    return stocks;
}

double StockDe(const QHash<QString, double>& stocks, const std::optional<ChaveStock>& chave) {
    // A line without a key and a key without a stock row both come out as 0, so an exit from
    // either one is judged against an empty stock.
    return chave ? stocks.value(chave->texto(), 0.0) : 0.0;
}

// The purchase VAT code of the articles found by code, else by either bar code, as
// LocateArtigo looks without alternative codes.
QHash<QString, QVariant> IvaCompraDosArtigos(db::Transaction& tr, const QStringList& codigosLinhas) {
    static const QString bloco = DocumentsSql("DocClass_Validar.IvaCompraDosArtigos");
    QStringList codigos, packed;
    QSet<QString> vistos;
    for (const QString& c : codigosLinhas) {
        if (c.size() > kCodigo || vistos.contains(c)) continue;
        vistos.insert(c);
        codigos << c;
        packed << Campo(c);
    }
    QHash<QString, QVariant> out;
    PerguntarEmPacotes(tr, bloco, packed, kCodigo,
                       [&](db::Query& q, int i) { out.insert(codigos.at(i), q.value(1)); });
    return out;
}

QString Linha(DataSet* linhas) {
    return ValorDe(linhas, "LINHA").toString();
}

} // namespace

// ---------------------------------------------------------------- permissions

namespace {

// A right of the current user's row; none without an open users table.
std::optional<bool> DireitoDe(DataSet* users, const char* name) {
    if (!Aberta(users) || users->isEmpty()) return std::nullopt;
    return ValorDe(users, name).toBool();
}

} // namespace

// Tells whether stock may go negative. Without a user row the answer is no. With one, documents
// whose delta is 1 or 0 get a yes without looking at the right; for other deltas both the user's
// STK_MSN and the document type's STK_MOV_NEG must be set.
bool TDocumento::GetUser_MSN() {
    const std::optional<bool> msn = DireitoDe(fTblUsers, "STK_MSN");
    if (!msn) return false;
    if (fDoc_StkDelta == 1 || fDoc_StkDelta == 0) return true;
    return *msn && TipoDocValue(QStringLiteral("STK_MOV_NEG")).toBool();
}

bool TDocumento::GetUser_PAA() {
    return DireitoDe(fTblUsers, "DOC_PAA").value_or(false);
}

// This right and GetUser_PSMA form a chain: each needs the one before it plus a flag of the
// document type. A user without DOC_PAA therefore has none of the three.
bool TDocumento::GetUser_PSA() {
    return GetUser_PAA() && TipoDocValue(QStringLiteral("DOC_PSA")).toBool();
}

bool TDocumento::GetUser_PSMA() {
    return GetUser_PSA() && TipoDocValue(QStringLiteral("DOC_PSMA")).toBool();
}

// ---------------------------------------------------------------- entity

bool TDocumento::IsEntidadeIsentaIva() {
    return DocEntidadeIsentaIva(fTblDocMaster, fTblEntidades);
}

bool TDocumento::IsEntidadeIsentaTaxas() {
    return DocEntidadeIsentaTaxas(fTblDocMaster, fTblEntidades);
}

bool TDocumento::IsEntidadeIndicada() {
    return DocEntidadeIndicada(fTblDocMaster, fTblEntidades);
}

// ---------------------------------------------------------------- the checks

bool TDocumento::IsDocGrelhasOk(QString& AResultStr) {
    AResultStr.clear();
    // QTD of the grid rows and how many there are, by code and line.
    struct Soma {
        int linhas = 0;
        double qtd = 0;
    };
    QHash<QString, Soma> somas;
    {
        LeituraDetalhe g(fTblMemDocGrelhas);
        const int cCodigo = g.coluna("CODIGO"), cLinha = g.coluna("LINHA"), cQtd = g.coluna("QTD");
        for (int r = 0, n = g.linhas(); r < n; ++r) {
            // Code and line number together form the key, so grid rows left under a former code of
            // the same line do not count for its present one.
            Soma& s = somas[g.valor(r, cCodigo).toString() + QChar(0x1f) +
                            QString::number(g.valor(r, cLinha).toInt())];
            ++s.linhas;
            s.qtd += g.valor(r, cQtd).toDouble();
        }
    }
    MemTable* linhas = fTblMemDocLinhas;
    PercorrerLinhas(linhas, [&] {
        if (!ValorDe(linhas, "TEM_GRELHAS").toBool()) return true;
        const Soma s = somas.value(ValorDe(linhas, "CODIGO").toString() + QChar(0x1f) +
                                   QString::number(ValorDe(linhas, "LINHA").toInt()));
        // At least one grid row is required even when the quantity is 0; without that test a line
        // with no grid rows would match a sum of 0 and pass. Three rows of 0.1 against a quantity
        // of 0.3 pass thanks to MesmoValor.
        if (s.linhas > 0 && MesmoValor(s.qtd, ValorDe(linhas, "QTD").toDouble())) return true;
        AResultStr = QString::fromUtf8("- A linha %1 não tem as grelhas completas!").arg(Linha(linhas));
        return false;
    });
    return AResultStr.isEmpty();
}

// Works in three steps: read the serial rows by line, walk the lines to note what each must
// satisfy, then ask for the stocks together and write the messages in line order. Messages are
// appended to AStr, which is not cleared, and the result depends on the messages added here, not
// on what the list already held.
bool TDocumento::IsDocNumSeriesOk(QStringList& AStr) {
    if (fDoc_StkDelta == 0) return true;
    MemTable* linhas = fTblMemDocLinhas;
    MemTable* vista = fTblMemDocTempNumSeries;
    if (!Aberta(linhas) || !vista) return true;

    struct Serie {
        QString codigo, numSerie;
        QVariant armazem;
    };
    // The view's rows by line, in the view's order (code, then serial number).
    QHash<int, QList<Serie>> porLinha;
    QList<Serie> todas;
    {
        LeituraDetalhe v(vista);
        const int cCodigo = v.coluna("CODIGO"), cNum = v.coluna("NUMSERIE"), cLinha = v.coluna("LINHA"),
                  cArmazem = v.coluna("ARMAZEM_ID");
        for (int r = 0, n = v.linhas(); r < n; ++r) {
            const Serie s{v.valor(r, cCodigo).toString(), v.valor(r, cNum).toString(), v.valor(r, cArmazem)};
            // Rows are kept twice: by line for the per-line checks, and in one sequence for the
            // search for repeats across lines.
            porLinha[v.valor(r, cLinha).toInt()] << s;
            todas << s;
        }
    }

    // What each line would have checked, then the stock of all its serial numbers at once.
    struct Verificacao {
        QString linha, codigo;
        QString falta; // the line's own message, when any
        QList<Serie> series;
        double exigido = 0; // the stock each of its serial numbers must have
    };
    QList<Verificacao> verificacoes;
    QList<ChaveStock> chaves;
    PercorrerLinhas(linhas, [&] {
        if (!ValorDe(linhas, "TEM_SERIES").toBool() || ValorDe(linhas, "TIPO_STK").toInt() == 0) return true;
        Verificacao v;
        v.linha = Linha(linhas);
        v.codigo = ValorDe(linhas, "CODIGO").toString();
        const QList<Serie> daLinha = porLinha.value(ValorDe(linhas, "LINHA").toInt());
        // Whole units are what counts: a QtdTotal of 2.9 asks for 2 serial numbers.
        const qint64 esperadas = static_cast<qint64>(std::trunc(ValorDe(linhas, "QtdTotal").toDouble()));
        if (daLinha.size() != esperadas) {
            v.falta = QString::fromUtf8("- A linha (%1) não tem os números de série todos introduzidos!")
                          .arg(v.linha);
            // With a wrong count, the serial numbers that were entered still go on to the stock
            // check, including those of another code. With the right count, only those of the
            // line's code do, and a difference in size means some belonged to another product.
            v.series = daLinha;
        } else {
            for (const Serie& s : daLinha)
                if (s.codigo == v.codigo) v.series << s;
            if (v.series.size() != daLinha.size())
                v.falta = QString::fromUtf8("- A linha (%1) tem números de série inválidos!").arg(v.linha);
        }
        // Asked while the cursor is on the line. NaN means no stock is demanded: no keys are
        // queued for the line, and the loop further down leaves its serial numbers alone.
        v.exigido = StockSerieEsperado();
        for (Serie& s : v.series) {
            // The resolved warehouse is stored back into the entry, because the same key must be
            // rebuilt after the walk to find the answer in stocks.
            s.armazem = ArmazemDeStock(s.armazem);
            if (std::isnan(v.exigido)) continue;
            if (auto c = Chave(s.codigo, s.numSerie, s.armazem, false, true, false)) chaves << *c;
        }
        verificacoes << v;
        return true;
    });

    const QHash<QString, double> stocks = StocksDe(StockQuery()->readTransaction(), chaves);
    int e = 0;
    // Adds a message and says whether there is room for more. On the sixteenth it returns false
    // and the method ends with false at once, leaving out the remaining checks.
    auto junta = [&](const QString& m) {
        AStr << m;
        return ++e < kMaxMensagens;
    };
    for (const Verificacao& v : verificacoes) {
        if (!v.falta.isEmpty() && !junta(v.falta)) return false;
        for (const Serie& s : v.series) {
            if (std::isnan(v.exigido)) break;
            const double stock = StockDe(stocks, Chave(s.codigo, s.numSerie, s.armazem, false, true, false));
            // A serial number without a key or a stock row has stock 0. That satisfies an expected
            // 0, as on an entry, and fails an expected 1, as on an exit.
            if (stock != v.exigido &&
                !junta(
                    QString::fromUtf8("- O número de série %1 do produto %2 na linha %3 não está válido para "
                                      "movimentação neste documento!")
                        .arg(s.numSerie, s.codigo, v.linha)))
                return false;
        }
    }
    // Comparing neighbours is enough because the view is ordered by code and serial number; in
    // another order repeats would slip through. A number present three times gives two messages.
    // Rows of different lines are compared too.
    for (qsizetype i = 1; i < todas.size(); ++i)
        if (todas[i].codigo == todas[i - 1].codigo && todas[i].numSerie == todas[i - 1].numSerie &&
            !junta(QString::fromUtf8("- O número de série %1 do produto %2 está repetido neste documento!")
                       .arg(todas[i].numSerie, todas[i].codigo)))
            return false;
    return e == 0;
}

bool TDocumento::IsDocLotesOk(QStringList& AStr) {
    MemTable* vista = fTblMemDocTempLotes;
    if (fDoc_StkDelta == 0 || !vista) return true;
    QHash<int, int> lotesDaLinha;
    {
        LeituraDetalhe v(vista);
        const int cLinha = v.coluna("LINHA");
        // Counts lot rows per line number over the whole document; a line with no lot rows is
        // absent and later reads as 0.
        for (int r = 0, n = v.linhas(); r < n; ++r) ++lotesDaLinha[v.valor(r, cLinha).toInt()];
    }
    MemTable* linhas = fTblMemDocLinhas;
    int e = 0;
    PercorrerLinhas(linhas, [&] {
        // Lines without lots, without stock movement or with quantity 0 need no lot, so they pass
        // before the count is looked at.
        if (!ValorDe(linhas, "TEM_LOTES").toBool() || ValorDe(linhas, "TIPO_STK").toInt() == 0 ||
            ValorDe(linhas, "QTD").toDouble() == 0)
            return true;
        const int lotes = lotesDaLinha.value(ValorDe(linhas, "LINHA").toInt());
        // The whole quantity of a line moves the stock of its lot: two lots would move it twice.
        if (lotes == 1) return true;
        AStr << (lotes == 0
                     ? QString::fromUtf8("- A linha (%1) não tem os lotes introduzidos!").arg(Linha(linhas))
                     : QString::fromUtf8("- A linha (%1) tem %2 lotes: cada linha leva um só lote.")
                           .arg(Linha(linhas))
                           .arg(lotes));
        return ++e < kMaxMensagens;
    });
    return e == 0;
}

// Runs two checks in one walk: exits that exceed the stock, and lines on a warehouse other than
// the terminal's. Exits are gathered first and then grouped by stock row, so the stock of the
// whole document is asked for together.
bool TDocumento::IsDocStockOk(QString& AResultStr) {
    AResultStr.clear();
    const QVariant terminal = DataModule().Armazem;
    // The warehouse is watched for users without the DOC_PAA right, and just when the terminal has
    // a warehouse of its own to compare with.
    const bool vigiaArmazem = !GetUser_PAA() && !terminal.isNull() && !GetUser_PSMA();
    const bool semStock = GetUser_MSN();
    MemTable* linhas = fTblMemDocLinhas;

    struct Saida {
        double qtd;
        std::optional<ChaveStock> chave;
    };
    QList<Saida> saidas;
    int w = 0;
    PercorrerLinhas(linhas, [&] {
        const QVariant armazem = ArmazemDeStock(ValorDe(linhas, "ARMAZEM"));
        // Counted before the tests below, so a line without a code, or one that moves no stock,
        // still counts here. A line with no warehouse does not.
        if (vigiaArmazem && !armazem.isNull() && armazem.toInt() != terminal.toInt()) ++w;
        const QString codigo = ValorDe(linhas, "CODIGO").toString();
        // When negative stock is allowed no exits are gathered, and the warehouse count is all
        // that can fail.
        if (codigo.isEmpty() || semStock) return true;
        if (!ValorDe(linhas, "MovStk").toBool() || ValorDe(linhas, "TIPO_STK").toInt() != -1) return true;
        const QString artigo = ValorDe(linhas, "REF_ARTIGO").toString();
        const QString lote = ValorDe(linhas, "LOTE").toString();
        const bool porLote = ValorDe(linhas, "TEM_LOTES").toBool() && !lote.isEmpty();
        // A line that works by lot and has one typed is measured against that lot's stock.
        // Otherwise the key is the line's own code under its article, with the reference flag
        // telling the two kinds of row apart.
        saidas << Saida{ValorDe(linhas, "QtdTotal").toDouble(),
                        porLote ? Chave(artigo, lote, armazem, true, false, false)
                                : Chave(artigo, codigo, armazem, false, false,
                                        ValorDe(linhas, "IS_REFERENCIA").toBool())};
        return true;
    });

    QList<ChaveStock> chaves;
    for (const Saida& s : saidas)
        if (s.chave) chaves << *s.chave;
    const QHash<QString, double> stocks = StocksDe(StockQuery()->readTransaction(), chaves);
    // What leaves one item of a warehouse (and lot) is every line that takes it out, added
    // up: an exit split into two lines is still one exit. Both to the six decimals stock
    // keeps, so 0.8 typed is not above a stock of 0.7 + 0.1.
    struct Grupo {
        std::optional<ChaveStock> chave;
        double qtd = 0;
        int linhas = 0;
    };
    QList<Grupo> grupos;
    QHash<QString, qsizetype> doItem;
    for (const Saida& s : saidas) {
        // Upper case joins lines whose codes differ only in case. The group keeps the key of its
        // first line as typed, which is one of the keys sent to StocksDe, so the lookup below
        // finds its answer.
        const QString k = s.chave ? s.chave->texto().toUpper() : QString();
        const auto it = k.isEmpty() ? doItem.cend() : doItem.constFind(k);
        // An exit without a key gets a group of its own, since there is no item to add it to. For
        // keyed exits the first line creates the group and the next ones add to it.
        Grupo& g = it != doItem.cend() ? grupos[*it] : grupos.emplace_back(Grupo{s.chave, 0, 0});
        if (!k.isEmpty() && it == doItem.cend()) doItem.insert(k, grupos.size() - 1);
        g.qtd += s.qtd;
        ++g.linhas;
    }
    const auto numero = [](double v) {
        return QString::number(RoundToDecimals(6, v), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    };
    int n = 0;
    QStringList itens;
    for (const Grupo& g : std::as_const(grupos)) {
        const double stock = StockDe(stocks, g.chave);
        // Two lines of 3 against a stock of 5 make 6, which is above 5, so both lines count
        // towards n although each alone would fit. A group without a key is compared with 0 and
        // adds to n, but has no item to name.
        if (RoundToDecimals(6, g.qtd) <= RoundToDecimals(6, stock)) continue;
        n += g.linhas;
        if (!g.chave) continue;
        const ChaveStock& k = *g.chave;
        const QString item = k.lote ? QString::fromUtf8(" (lote %1)").arg(k.codigo)
                             : k.codigo.compare(k.artigo, Qt::CaseInsensitive) != 0
                                 ? QString::fromUtf8(" (referência %1)").arg(k.codigo)
                                 : QString();
        itens << QString::fromUtf8("%1%2 no armazém %3: saem %4, em stock %5")
                     .arg(k.artigo, item)
                     .arg(k.armazem)
                     .arg(numero(g.qtd), numero(stock));
    }

    // Negative stock takes precedence: the wrong-warehouse message appears only when no exit
    // exceeds its stock. The count is filled in before the item texts are joined on, so a percent
    // sign in a code is not taken for a placeholder.
    if (n > 0)
        AResultStr =
            TextoStockNegativo().arg(n) +
            (itens.isEmpty() ? QString()
                             : QStringLiteral(" (") + itens.join(QStringLiteral("; ")) + QLatin1Char(')'));
    else if (w > 0)
        AResultStr = QStringLiteral("- Existem %1 linhas a movimentar o armazem incorrecto!").arg(w);
    return AResultStr.isEmpty();
}

bool TDocumento::IsDocPriceOk(QString& AResultStr) {
    AResultStr.clear();
    const std::optional<bool> vac = DireitoDe(fTblUsers, "DOC_VAC");
    // The check is left out when there is no user row, when the user holds DOC_VAC, when the
    // document type says to ignore prices, and when the delta is 1 or 0.
    if (!vac || *vac || TipoDocValue(QStringLiteral("IGNORA_CHECK_PRECO_VENDA")).toBool() ||
        fDoc_StkDelta == 1 || fDoc_StkDelta == 0)
        return true;
    MemTable* linhas = fTblMemDocLinhas;
    if (!Aberta(linhas) || !fTblArtigos) return true;

    QStringList codigos;
    // A first walk just collects the codes, so the VAT codes come in packets instead of one query
    // per line. Repeated codes are dropped by IvaCompraDosArtigos.
    PercorrerLinhas(linhas, [&] {
        const QString c = ValorDe(linhas, "CODIGO").toString();
        if (!c.isEmpty()) codigos << c;
        return true;
    });
    const QHash<QString, QVariant> ivaCompra = IvaCompraDosArtigos(SelectQuery()->readTransaction(), codigos);

    DataSet* ivas = fTblMemDocIvas ? static_cast<DataSet*>(fTblMemDocIvas.data()) : fTblMemDocTempIvas.data();
    const int tipoLucro = DataModule().cfgLUCRO_TIPO;
    PercorrerLinhas(linhas, [&] {
        const QString codigo = ValorDe(linhas, "CODIGO").toString();
        // Lines whose code matches no article are passed over, as are those VerificaPrecoDaLinha
        // declines.
        if (codigo.isEmpty() || !ivaCompra.contains(codigo) || !VerificaPrecoDaLinha()) return true;
        const QVariant ivaArtigo = ivaCompra.value(codigo);
        const int iva = ValorDe(linhas, "Iva").toInt();
        double p = ValorDe(linhas, "PRECO_BASE").toDouble();
        double c = GetCustoUn(linhas);
        // With the same VAT code on both sides, price and cost are compared as they stand. With
        // different codes, or none on the article, each goes through PrecoSemIva with its own code
        // first; a missing code counts as 0.
        if (ivaArtigo.isNull() || ivaArtigo.toInt() != iva) {
            p = PrecoSemIva(iva, ivas, p);
            c = PrecoSemIva(ivaArtigo.toInt(), ivas, c);
        }
        if (p < c) {
            AResultStr = TextoPrecoInferiorCusto().arg(Linha(linhas));
            return false;
        }
        double v = PrecoSemIva(iva, ivas, ValorDe(linhas, "TOTAL_BASE").toDouble());
        const double qtd = ValorDe(linhas, "QTD").toDouble();
        // The line total becomes a unit value. With quantity 0 the division is skipped and the
        // total is used as it is.
        if (qtd != 0) v /= qtd;
        const double d = std::fabs(CalcMargemLucro(tipoLucro, p, v));
        const double maximo = ValorDe(linhas, "DESCONTO_MAXIMO").toDouble();
        // A discount at the maximum passes, whatever the division left in the last digits.
        if (v < p && maximo > 0 && maximo < d && !MesmoValor(maximo, d)) {
            AResultStr =
                QString::fromUtf8("- A linha %1 está com um desconto superior ao permitido pelo artigo!")
                    .arg(Linha(linhas));
            return false;
        }
        return true;
    });
    return AResultStr.isEmpty();
}

// The warehouse whose stock counts for a line or a serial number; here it is the given one, null
// included. Both the serial number check and the stock check go through this, so they agree on the
// warehouse.
QVariant TDocumento::ArmazemDeStock(const QVariant& AProprio) {
    return AProprio;
}

double TDocumento::StockSerieEsperado() {
    // What enters must not be in stock yet; what leaves must be there.
    return fDoc_StkDelta == 1 ? 0 : 1;
}

// Answering false makes IsDocPriceOk accept the line without comparing cost or discount. It is
// asked with the cursor on that line.
bool TDocumento::VerificaPrecoDaLinha() {
    return true;
}

// The text must keep its %1: IsDocStockOk puts the number of lines there and may append the items
// in brackets.
QString TDocumento::TextoStockNegativo() {
    return QStringLiteral("- Existem %1 linhas a movimentar stock a negativo!");
}

QString TDocumento::TextoPrecoInferiorCusto() {
    return QString::fromUtf8("- A linha %1 está com o preço inferior ao custo!");
}

// Gathers the messages of the five checks in a fixed order, without stopping at the first failure.
// The string s can be shared because each check that takes it clears it on entry; the other two
// append to the list themselves.
void TDocumento::AddIrregularidades(QStringList& AStr) {
    QString s;
    if (!IsDocGrelhasOk(s)) AStr << s;
    IsDocNumSeriesOk(AStr);
    IsDocLotesOk(AStr);
    if (!IsDocStockOk(s)) AStr << s;
    if (!IsDocPriceOk(s)) AStr << s;
}

bool TDocumento::IsDocValido() {
    QStringList irregularidades;
    try {
        AddIrregularidades(irregularidades);
    } catch (const std::exception& e) {
        // Comes before the report, which quotes the SQLErrorText noted for this error. A check
        // that could not finish makes the document invalid rather than letting it through.
        NoteError(e);
        kv::ReportError(QString::fromUtf8("Não foi possível validar o documento:\n%1").arg(SQLErrorText));
        return false;
    }
    return !kv::ReportValidation(QStringLiteral("Irregularidades no Documento"), irregularidades);
}

bool TDocumento::IsTipoDebito() {
    if (!IsDocCertificado()) return false;
    const QVariant sinal = TipoDocValue(QStringLiteral("SINAL"));
    const QVariant tipoCC = TipoDocValue(QStringLiteral("TIPO_CC"));
    // A certified document counts as debit unless SINAL is negative or TIPO_CC is 1. A null in
    // either field does not rule it out.
    return !(!sinal.isNull() && sinal.toInt() < 0) && !(!tipoCC.isNull() && tipoCC.toInt() == 1);
}

// Returns its messages instead of a yes or no; an empty list means no objection, which is also the
// answer for types that are not debit.
QStringList TDocumento::IrregularidadesDebito() {
    QStringList falhas;
    if (!IsTipoDebito()) return falhas;
    const int td = Doc_TDecimais();
    MemTable* linhas = fTblMemDocLinhas;
    PercorrerLinhas(linhas, [&] {
        const double qtd = ValorDe(linhas, "QTD").toDouble();
        if (qtd == 0) return true; // a line of text
        const double total = RoundToDecimals(td, ValorDe(linhas, "TOTAL").toDouble());
        const double desconto = RoundToDecimals(td, ValorDe(linhas, "DESCONTO_3").toDouble());
        const double valor = RoundToDecimals(td, ValorDe(linhas, "PRECO").toDouble() * GetQtdGeral(linhas) *
                                                     GetPerDescoLinha(linhas));
        // With PRECO 10, a quantity of 2 and a factor of 0.9 the line is worth 18, so a DESCONTO_3
        // of 20 is refused. This is tested before the negative total, because such a discount can
        // itself cause one and the message should name the cause. A line gets one message at most.
        if (desconto > 0 && valor >= 0 && desconto > valor)
            falhas << QString::fromUtf8(
                          "- A linha %1 tem um desconto em valor (Desc. € 3) superior ao valor da "
                          "linha!")
                          .arg(Linha(linhas));
        else if (qtd < 0 || total < 0)
            falhas << QString::fromUtf8(
                          "- A linha %1 tem valor negativo: uma devolução faz-se com uma nota de "
                          "crédito!")
                          .arg(Linha(linhas));
        return falhas.size() < kMaxMensagens;
    });
    // Checked even when the walk stopped at its limit, so the list can reach 17 messages. Rounding
    // to cents first lets a residue such as -0.004 pass as 0.
    if (RoundToDecimals(2, ValorDe(fTblDocMaster, "TOTAL").toDouble()) < 0)
        falhas << QString::fromUtf8(
            "- O total do documento é negativo: para devolver ou anular valores emita "
            "uma nota de crédito!");
    return falhas;
}

// ---------------------------------------------------------------- existing documents

QString TDocumento::GetDocumentoExisteProcName() {
    switch (TipoDocValue(QStringLiteral("TIPO_DOC")).toInt()) {
    case tdVendasCompras:
    case tdDiversos:
    case tdGuiasRemessa:
        return QStringLiteral("LOCATE_DOC_DOCUMENTO");
    case tdOrcamentos:
        return QStringLiteral("LOCATE_DOC_ORCAMENTO");
    case tdLiquidacoes:
        switch (TipoDocValue(QStringLiteral("DESTINO")).toInt()) {
        case 0:
            return QStringLiteral("LOCATE_DOC_RECEBIMENTO");
        case 1:
            return QStringLiteral("LOCATE_DOC_PAGAMENTO");
        default:
            return {};
        }
    case tdEncomendas:
        return QStringLiteral("LOCATE_DOC_ENCOMENDA");
    case tdStocksArmz:
    case tdStocksObra:
        return QStringLiteral("LOCATE_DOC_STOCKS");
    case tdMedicoes:
        return QStringLiteral("LOCATE_DOC_MEDICAO");
    case tdProducoes:
        return QStringLiteral("LOCATE_DOC_PRODUCAO");
    case tdValesCheques:
        return QStringLiteral("LOCATE_DOC_VALE");
    case tdInventarios:
        return QStringLiteral("LOCATE_DOC_INVENTARIO");
    default:
        return {};
    }
}

// A database error is not an answer: taking it for "no such document" would hand out a
// number already used. The master's update transaction is rolled back and the error,
// noted in SQLError, goes on to the caller.
bool TDocumento::CheckDocumentoExiste(int ANumero) {
    const QString proc = GetDocumentoExisteProcName();
    if (proc.isEmpty()) return false;
    db::Transaction& tr =
        fTblDocMaster ? fTblDocMaster->updateTransaction() : DataModule().WorkUpdateTransaction();
    // Must be read before the procedure runs, as afterwards it could not be told whether the
    // transaction was already active. It decides who ends the transaction, on success and on
    // failure alike.
    const bool started = !tr.isActive();
    SQLError = false;
    SQLErrorText.clear();
    try {
        db::StoredProc& sp = WorkSP(proc);
        sp.clearParams();
        sp.setParam(QStringLiteral("TIPO"), ValorDe(fTblDocMaster, "TIPO_DOC"));
        sp.setParam(QStringLiteral("NUMERO"), ANumero);
        sp.setParam(QStringLiteral("ANO"), ValorDe(fTblDocMaster, "ANO"));
        sp.setParam(QStringLiteral("SERIE"), ValorDe(fTblDocMaster, "SERIE"));
        // The kind's other key columns (a budget's VERSAO) are the procedure's too.
        for (const QString& c : fChaveExtra) sp.setParam(c, ValorDe(fTblDocMaster, c.toLatin1().constData()));
        sp.execute();
        // No row, or a null or zero ID, means the number is free.
        const bool existe = sp.hasRow() && sp.output(QStringLiteral("ID")).toLongLong() > 0;
        // Only a lookup: a transaction it had to start is not left open.
        if (started) tr.commit();
        return existe;
    } catch (const std::exception& e) {
        NoteError(e);
        // A transaction the caller holds (the one storing the document) is the caller's
        // to end.
        if (started && tr.isActive()) tr.rollback();
        throw;
    }
}

// Looks for a supplier document with the same year, number, type and entity. The year comes from
// the date of the original document, so the same number in another year is not a match.
bool TDocumento::CheckDocOrigemExiste(qint64 AEntidade, const QVariant& AObra, const QString& ATipoDoc,
                                      const QString& ANumeroOrigem, const QDateTime& ADataOrigem) {
    FibDataSet* q = TmpQuery();
    q->close();
    QString sql =
        QStringLiteral("SELECT FIRST 1 ID FROM CONTAS_CORRENTES_FOR WHERE ANO=:Y AND DOCUMENTO=:D AND "
                       "TIPO_DOC=:T AND ENTIDADE_ID=:E");
    // Without a work the condition is left out, so a document of that supplier on any work
    // matches. The parameter O exists only when this text is added, hence the same test before it
    // is set.
    if (!AObra.isNull()) sql += QStringLiteral(" AND OBRA_ID=:O");
    try {
        q->setSelectSql(sql);
        q->setParam(QStringLiteral("Y"), ADataOrigem.date().year());
        // Number and type are put in upper case on this side only; the columns are compared as
        // stored.
        q->setParam(QStringLiteral("D"), ANumeroOrigem.toUpper());
        q->setParam(QStringLiteral("T"), ATipoDoc.toUpper());
        q->setParam(QStringLiteral("E"), AEntidade);
        if (!AObra.isNull()) q->setParam(QStringLiteral("O"), AObra);
        q->open();
        const bool found = !q->isEmpty();
        q->close();
        return found;
    } catch (const std::exception& e) {
        // The query object is shared, so it is closed on failure as well as after a normal read.
        q->close();
        NoteError(e);
        throw;
    }
}

// Answers the LINHA of the first row that matches the article and code in the given document, or
// -1 when there is none or the kind of document is not covered.
int TDocumento::IsArtigoInDoc(TTipoDocumento AOrigem, int ANumero, int AAno, const QString& ATipo,
                              const QString& ASerie, const QString& AArtigo, const QString& ACodigo) {
    QString sql;
    switch (AOrigem) {
    case tdVendasCompras:
    case tdDiversos:
    case tdGuiasRemessa:
        sql = DocumentsSql("DocClass_Validar.SelectArtigoNasLinhas");
        break;
    case tdEncomendas:
        // Only order lines still pending.
        sql = DocumentsSql("DocClass_Validar.SelectArtigoNasEncomendas");
        break;
    default:
        // Budget lines need the budget's version, which is not given here: none is found.
        return -1;
    }
    FibDataSet* q = nullptr;
    // The query runs on a separate dataset, so the document's own lines keep their rows and
    // cursor. It is modelled on the stored lines when they are a FibDataSet, else built on the
    // master's database and read transaction, else on those of the data module.
    if (auto* stored = qobject_cast<FibDataSet*>(fTblDocLinhas.data()))
        q = CloneFIBDataSet(*stored);
    else if (fTblDocMaster)
        q = NewFIBDataSet(this, fTblDocMaster->database(), &fTblDocMaster->readTransaction());
    else
        q = NewFIBDataSet(this, DataModule().WorkDatabase(), &DataModule().WorkReadTransaction());
    // Frees the dataset on return and on error, instead of letting one more pile up under its
    // owner with each call.
    std::unique_ptr<FibDataSet> owned(q);
    try {
        q->setSelectSql(sql);
        q->setParam(QStringLiteral("TIPO_DOC"), ATipo);
        q->setParam(QStringLiteral("SERIE"), ASerie);
        q->setParam(QStringLiteral("NUMERO"), ANumero);
        q->setParam(QStringLiteral("ANO"), AAno);
        q->setParam(QStringLiteral("REF_ARTIGO"), AArtigo);
        q->setParam(QStringLiteral("CODIGO"), ACodigo);
        q->open();
        return q->isEmpty() ? -1 : q->value(QStringLiteral("LINHA")).toInt();
    } catch (const std::exception& e) {
        NoteError(e);
        throw;
    }
}
