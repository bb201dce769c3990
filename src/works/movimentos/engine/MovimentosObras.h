#pragma once

// The works movements register of one kind of value and one works at a time, without
// its window: the works list, the kind's movements of the works shown, the new-row
// defaults and remembered values, the amounts, the checks before a save, the posting of
// a typed cost into the supplier's account in the same unit of work, and the rights of
// the kind's access code. The handlers act on the data set they are given, so the batch
// entry runs them on its memory tables.

#include "core/session/engine/MainModule.h"
#include "works/movimentos/engine/ValoresMovimento.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>

class TUserAcessos;

namespace kv {

class AnexoBlob;
class AnexosNotasBinding;
class DataSet;
class FibDataSet;
namespace db {
class Transaction;
}

// What a kind of value is: its access code and caption, the movements it lists (by
// TIPOMOV or by TIPOVALOR equal to n), the TIPOMOV of its new rows and the value type it
// forces, the value types it offers, its entities (suppliers or customers), and whether
// its window shows the value type column and the lines.
struct TTipoRegisto {
    int menu;
    const char* caption;
    bool porTipoMov;
    int n;
    int tipoMov;
    std::optional<int> tipoValorForcado;
    QVector<int> tiposValor;
    bool fornecedores;
    bool colunaTipoValor;
    bool detalhes;
};
const TTipoRegisto& TipoRegisto(TRegMovTipoDlg tipo);
// The value types a kind offers with their captions, as a list of the lookup registry;
// its name.
QString ListaTiposValor(TRegMovTipoDlg tipo);

class TMovimentosObras : public QObject {
    Q_OBJECT
public:
    TMovimentosObras(TMyDM& dm, TRegMovTipoDlg tipo, QObject* parent = nullptr);
    ~TMovimentosObras() override;

    TRegMovTipoDlg Tipo() const { return m_tipo; }
    const TTipoRegisto& Registo() const { return TipoRegisto(m_tipo); }

    // Opens the works list (on the first works), the company's currency and the kind's
    // first document type and first entity (the new rows' defaults), and the movements
    // of the works shown, on the last one. A failure is reported and answered false:
    // nothing stays open.
    bool OpenFiles();
    void CloseFiles();

    FibDataSet& Obras() const { return *m_obras; }
    FibDataSet& Movimentos() const { return *m_movs; }
    // The lines and the attachments of the current movement (none while it is being
    // inserted); they follow the movement.
    FibDataSet& Detalhes() const { return *m_linhas; }
    FibDataSet& Anexos() const { return *m_anexos; }
    // The attachments' files: chosen, cleared and opened on the current attachment, the
    // content read when the row is saved and written by the attachment's ID.
    AnexosNotasBinding& AnexosFicheiros() const { return *m_anexosBinding; }

    // ---- a long list read as it is shown: the register holds the works' last pages
    // (its last movement current) and reads earlier ones when asked; the grid's filter
    // and the summaries go to the server over every row of the kind.
    static constexpr int kPagina = 100;
    int Pagina = kPagina;
    // Rows before those held.
    bool HaAnteriores() const;
    // One more page before those held, the current movement kept; how many came.
    int CarregarAnteriores();
    // Every row before those held (printing and export), the current movement kept.
    void CarregarTodos();
    // The grid's filter changed: its last page read again.
    void FiltroMudou();

    // Moves to a works by its ID (false, and a warning with `naoEncontrada` when it is
    // not set empty, when there is none) or through the list; the movements follow.
    bool MostrarObra(const QVariant& id, const QString& naoEncontrada = QString());
    void ObraPrimeira();
    void ObraAnterior();
    void ObraSeguinte();
    void ObraUltima();
    QVariant ObraId() const;
    // The works shown takes bookings: active and not concluded.
    bool ObraActiva() const;

    // Remembered for the next new row.
    QVariant LastEntidade, LastObra;
    int LastTipoValor = 0;
    QString LastTipoDoc;
    QString MoedaEmpresa() const { return m_moeda; }
    double CambioEmpresa() const { return m_cambio; }

    // ---- the rules, on any data set with the movements' fields
    // New-row defaults of the kind.
    void NovoMovimento(DataSet& ds);
    // The amounts from what was typed (and a button with its argument); nothing unless
    // the row is in edit; a posted row keeps its amounts.
    void RecalcMovimento(DataSet& ds, TBotaoValor botao = TBotaoValor::Nenhum, double x = 0);
    // The checks before a save, in order: the first failing one's message, empty when
    // none fails. Then sets ANO, MES and SEMANA of DATA.
    QString Validar(DataSet& ds);
    // The kind's document types ("code - designation"), read again into a list of the
    // lookup registry; its name.
    QString ListaTiposDoc() const;
    // The rate of a currency from the general database (0 counts 1); false when the
    // currency is unknown.
    bool Cotacao(const QString& moeda, double& cambio) const;
    // A document type chosen: its works kind copied into the row.
    void TipoDocEscolhido(DataSet& ds);
    // A row written by a posting (REF2TIPO set): read-only but for these columns.
    static bool Lancado(const DataSet& ds);
    static bool EditavelEmLancado(const QString& campo);
    // The entity exists among the kind's (suppliers or customers); its name (null when none).
    bool EntidadeExiste(const QVariant& id) const;
    QVariant NomeEntidade(const QVariant& id) const;

    // Saves the movement in edit and, for a typed cost, its supplier entry, in one
    // transaction; a refusal or a failure is reported, nothing is stored and the row
    // stays in edit with what was typed. A change of the amount, supplier or date of a
    // cost whose entry is settled is refused, naming the settlement.
    bool Guardar();
    // Deletes the current movement after the rights, the works' state and the question.
    bool Eliminar();

    // The movements of the works the list shows, read again (the last one current).
    void AbrirMovimentos();

    // ---- lines
    // The movement the lines belong to: the register's own, or the batch entry's memory
    // movement when set.
    DataSet* Movimento = nullptr;
    DataSet& MovimentoDasLinhas() const;
    // New-line defaults from the movement.
    void NovaLinha(DataSet& linha);
    // The line's amounts from what was typed (and a button with its argument); nothing
    // unless the line is in edit.
    void RecalcDetalhe(DataSet& linha, TBotaoValor botao = TBotaoValor::Nenhum, double x = 0);
    // The line takes the article of the code: its own code, else an alternative code
    // (the movement's supplier's first); an unknown code empties code and designation.
    void LocateArtigo(DataSet& linha, const QString& codigo);

    // ---- reference data
    // Display and edit formats of the company's decimals for quantities and prices.
    void ApplyDecimals();
    // The headings (code, full text) and the units as lists of the lookup registry; their names.
    QString ListaRubricas() const;
    QString ListaUnidades() const;
    // The heading's parent: the code up to its last dot.
    static QString RubricaPai(const QString& codigo);

signals:
    // Another works is shown (its movements read again).
    void obraMudou();

private:
    void Recusar(const QString& texto);
    // The rules a line or an attachment is added, changed or deleted under.
    void PodeMexerNoDetalhe(bool inserir);
    void SeguirMovimento();
    void LigarDetalhes();
    // The condition that keeps the rows read to the last pages; false (no condition)
    // when the pages hold every row.
    bool PosicionarPagina();
    static QString TextoErro(const std::exception& e);
    // The supplier entry of the row just written, in the same transaction: the
    // procedure's answer, 2 for a row that is not a typed cost; a settled entry the row
    // no longer agrees with throws the refusal.
    int PostarContaFornecedor(db::Transaction& tr);
    QString TextoLiquidado(db::Transaction& tr, qint64 movimento) const;
    // What the next new row starts with.
    void Lembrar();

    TMyDM& m_dm;
    TRegMovTipoDlg m_tipo;
    std::unique_ptr<TUserAcessos> m_rights;
    FibDataSet* m_obras;
    FibDataSet* m_movs;
    QString m_moeda = QStringLiteral("EUR");
    double m_cambio = 1;
    bool m_recalculando = false;
    std::unique_ptr<db::Transaction> m_implicito;
    FibDataSet* m_linhas;
    FibDataSet* m_anexos;
    std::unique_ptr<AnexoBlob> m_anexosBlob;
    std::unique_ptr<AnexosNotasBinding> m_anexosBinding;
    QVariant m_linhasDe;
    int m_paginas = 1;
    // The movements are being read again: the lines follow once, at the end.
    bool m_abrindo = false;
    bool m_temAnteriores = false;
    // The article last read by LocateArtigo (read again only for another code).
    QString m_artigoCodigo;
    QVector<QVariant> m_artigo;
};

} // namespace kv
