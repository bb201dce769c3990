#pragma once

// The rules of the lines of a stock-family document (stock movements, productions,
// inventories), without a window: every line names its warehouse, a new line takes the
// warehouse of the last one posted, a line moved to another warehouse or article loses
// its serial numbers and batches, the children of a composite follow their parent's
// quantity and go with it, the ribbon's warehouse chooser moves every line, and a posted
// line is checked. They hook into the memory line table of a document whose kit tables
// are bound; the dialogs of a line (batches, serial numbers, grids) come through the
// callbacks, the boxes through the kit's messages.

#include "platform/data/DataSet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class TArmazensExistentes;
class TDocumento;
class TEntradaLinhas;
class TMovimentoStock;
namespace kv {
class DataSet;
}

// A line refused before it is posted, its reason already shown to the user: what stops
// silently takes it as an Abort; a bulk operation (an import) reads the reason in what().
class TLinhaRecusada : public kv::Abort {
public:
    explicit TLinhaRecusada(const QString& motivo) : m_motivo(motivo.toUtf8()) {}
    const char* what() const noexcept override { return m_motivo.constData(); }
    QString Motivo() const { return QString::fromUtf8(m_motivo); }

private:
    QByteArray m_motivo;
};
// Shows the reason and refuses the line.
[[noreturn]] void RecusarLinha(const QString& motivo);

// Where a kind keeps the warehouse a new line takes.
struct TUltimoArmazem {
    std::function<QVariant()> ler;
    std::function<void(const QVariant&)> gravar;
    // A kind that keeps it in a field of its own.
    static TUltimoArmazem De(QVariant& campo);
    static TUltimoArmazem De(TMovimentoStock& documento);
};

struct TOpcoesRegrasStock {
    // The chooser also moves the document's batches (inventories); otherwise a batch stays
    // in the warehouse it was chosen from.
    bool lotesSeguemArmazem = false;
    // The chooser moves the size/colour and serial-number rows with the lines.
    bool detalhesSeguemArmazem = true;
    // A line whose warehouse or article changed reads its stock again (an inventory keeps
    // the stock it read when the article was resolved).
    bool lerStock = true;
    // A typed line of a document linked to another is tied to the origin's line.
    bool ligarOrigem = true;
    // The check of a posted line (no warehouse, not enough stock).
    bool alertas = true;
    // The lines move against the type's direction: a production's components leave when
    // its product enters (and come back when it is undone).
    bool linhasContrarias = false;
};

// What a line's batches and serial numbers ask for: nothing, an entry of new ones, or a
// choice among the ones in stock in `armazem` (null: any warehouse).
enum class TPassoDetalhe { Nenhum, Entrada, Escolha };
struct TDetalheLinha {
    TPassoDetalhe passo = TPassoDetalhe::Nenhum;
    QVariant armazem;
};

class TRegrasLinhasStock {
public:
    using Opcoes = TOpcoesRegrasStock;

    TRegrasLinhasStock(TDocumento& documento, TUltimoArmazem ultimo, Opcoes opcoes = Opcoes());
    ~TRegrasLinhasStock();
    TRegrasLinhasStock(const TRegrasLinhasStock&) = delete;
    TRegrasLinhasStock& operator=(const TRegrasLinhasStock&) = delete;

    // What the editor knows of the user and the document (the editor fills them).
    bool User_MSN = false;    // may move stock below zero: no stock alert
    bool ModoArmazem = false; // a transfer: the header's warehouse is the other end

    // ---- what the window supplies (an unset one does nothing)
    // After a post: the line's batches (shown), its serial numbers (not shown), its grid.
    std::function<void(bool mostrar)> VerificarLotes;
    std::function<void(bool mostrar)> VerificarNumSeries;
    std::function<void()> VerificarGrelhas;
    // Around many line writes: the window holds its view's repaint.
    std::function<void(bool inicio)> ActualizacaoVista;
    // The dialogs of the batch and serial-number steps: an entry of new batches; a choice of
    // batches in a warehouse (the chosen batch's cost in custo); serial numbers typed in
    // (entrada) or chosen in a warehouse (null: any), their mean cost in custo; the line's
    // serial numbers shown. True on OK.
    std::function<bool(bool mostrar)> LoteEntrada;
    std::function<bool(bool mostrar, const QVariant& armazem, double& custo)> LoteSaida;
    std::function<bool(bool entrada, bool mostrar, const QVariant& armazem, double& custo)> NumerosSerie;
    std::function<void()> MostrarNumerosSerie;

    // ---- the warehouse chooser
    // Every line (and, as the options say, its grid, serial and batch rows) moves to the
    // warehouse, which new lines take from then on; each line passes its checks before it
    // is posted, none of the after-post work runs. False and nothing changed for the
    // header's own warehouse, an empty one, or a document not being edited.
    bool MudarArmazem(const QVariant& armazem);

    // ---- before a line is posted: it names a warehouse that exists (a new line, or one
    // whose warehouse changed), and a transfer's line another than the header's ("O armazém
    // de destino tem de ser diferente do de origem."); refused otherwise (TLinhaRecusada).

    // ---- the line check (after every post)
    // The flags and the messages in their order; ValidarLinha shows them together under
    // "Irregularidades na linha do documento" and leaves the line posted.
    QStringList IrregularidadesDaLinha();
    void ValidarLinha();
    bool LinhaSemArmazem = false, LinhaSemStock = false;
    // A line of an outgoing line over its stock (the grid paints it), by the row's values.
    bool AbaixoDoStock(const kv::DataSet* linha) const;
    // The same over a row's values by field name (a grid row that is not the current one).
    bool AbaixoDoStock(const std::function<QVariant(const char* campo)>& valor) const;

    // ---- batches and serial numbers of the current line
    // The direction the line moves its goods: the type's (turned round for lines that
    // move against it), except that in a transfer an incoming line whose warehouse is not
    // the header's leaves from its own.
    int DireccaoDaLinha() const;
    TDetalheLinha Lotes() const;
    TDetalheLinha NumSeries() const;

    // The steps themselves on the current line, as Lotes() and NumSeries() say: a chosen
    // batch gives the line the batch's stock (and, for an article costed by its batches or
    // serial numbers, their cost); each step keeps out of itself.
    void PassoLotes(bool mostrar);
    void PassoNumSeries(bool mostrar);
    // "Ver Nºs de Série desta linha": shown while the document is not being edited, else
    // the step with its dialog.
    void VerNumSeries();
    // "Formula": the quantity formula of the line's article over its measures (through the
    // line entry's formula step), the line recalculated and posted; nothing without an
    // article, a formula or its row.
    void Formula(TEntradaLinhas& entrada);

    // The number of the line last posted (or focused by the window).
    int LinhaActual = 0;
    // How many times the rules acted (a load must leave it unchanged).
    int Execucoes() const { return m_execucoes; }

    static constexpr const char* kSemArmazem = "O Armazém da linha deve ter um valor válido!";

private:
    // The lines' direction before a transfer's own rule.
    int DireccaoDasLinhas() const;
    bool Silencioso() const;
    bool HeaderEmEdicao() const;
    void NovaLinha();
    void AntesDeInserir();
    void AntesDeEditar();
    void AntesDeGravar();
    void DepoisDeGravar();
    void AntesDeCancelar();
    void AntesDeEliminar();
    void DepoisDeEliminar();
    void EliminarDetalhes(int linha);
    void Recalcular();

    TDocumento& m_doc;
    TUltimoArmazem m_ultimo;
    const Opcoes m_opcoes;
    // What the line being posted changed, for the after-post steps.
    bool m_inserida = false, m_mudouArmazem = false, m_mudouCodigo = false, m_mudouLote = false;
    int m_delChildLinhas = -1;
    int m_execucoes = 0;
    bool m_emLotes = false, m_emSeries = false;
    void CustoDoDetalhe(double custo);
    QList<std::pair<int, int>> m_ganchos; // event, id
    std::unique_ptr<TArmazensExistentes> m_armazens;
};
