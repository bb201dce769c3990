// Series counters and numbering, document states, the current-account block, the
// lookup by bar code, navigation through a series and the latest date of a series.
#include "documents/engine/DocClass_Numeracao.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocClass_Hash.h"
#include "documents/engine/DocFields.h"

#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QDate>
#include <algorithm>

using namespace kv;

namespace {

// Used twice: thrown by NumerarDocumento when its own check finds the typed number taken, and
// given by MensagemErroNumeracao when the server refuses the number's unique key.
const QString kNumeroRepetido =
    QStringLiteral("Um documento com o mesmo número já existe! Indique outro número.");
const QString kIdentificadorOcupado =
    QStringLiteral("O documento não foi gravado: o identificador interno que a base de dados lhe deu já "
                   "pertence a outro documento (o gerador de identificadores dos documentos está atrasado). "
                   "Peça ao administrador que o acerte.");
// Told when the counter procedure gives no number, and when conflicts over the counter outlast the
// retries.
const QString kContadorOcupado =
    QStringLiteral("Não foi possível actualizar o contador da numeração do documento.");

using docfields::IsOpen;
using docfields::ValueOf;

// The first row of a select, read and closed at once; empty when there is none.
QVector<QVariant> FirstRow(db::Transaction& tr, const QString& sql, const QVariantMap& params) {
    // The transaction is started when idle and left open here; ending it is up to whoever owns it.
    tr.ensureStarted();
    db::Query q(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) q.setParam(it.key(), it.value());
    q.execute();
    QVector<QVariant> row;
    // Values are copied out before the query is closed. An empty vector means no row at all; a row
    // of nulls still has its columns, so callers test both.
    if (q.next())
        for (int i = 0; i < q.columnCount(); ++i) row << q.value(i);
    q.close();
    return row;
}

int IntOf(const QVariant& v) {
    return v.isNull() ? 0 : v.toInt();
}

} // namespace

// ---------------------------------------------------------------- states

const QStringList& TDocumento::EstadosDocumento() {
    // The order is part of the meaning: a name sits at its state plus one, so -1 is NOVO, 0
    // ABERTO, 1 FECHADO, 2 ANULADO and 3 BLOQUEADO. A new state goes at the end.
    static const QStringList nomes{QStringLiteral("NOVO"), QStringLiteral("ABERTO"),
                                   QStringLiteral("FECHADO"), QStringLiteral("ANULADO"),
                                   QStringLiteral("BLOQUEADO")};
    return nomes;
}

QString TDocumento::EstadoDocumentoNome(int AEstado) {
    const QStringList& nomes = EstadosDocumento();
    // The lower test comes first, so the index cannot be negative: -1 reads position 0, 3 reads
    // position 4, and -2 or 4 give an empty text.
    return AEstado >= -1 && AEstado + 1 < nomes.size() ? nomes.at(AEstado + 1) : QString();
}

bool TDocumento::IsDocEstadoLocked() const {
    // Asked for every line a load fills.
    thread_local docfields::CamposFixos<1> estado({"ESTADO"});
    const Field* f = estado.de(fTblDocMaster)[0];
    const QVariant e = f ? f->value() : QVariant();
    return !e.isNull() && (e.toInt() == 1 || e.toInt() == 2);
}

// A null state, or no value to read, counts as neither open nor closed, and a voided document (2)
// is neither as well. So a false answer here does not mean the document is closed.
bool TDocumento::IsDocAberto() const {
    const QVariant e = ValueOf(fTblDocMaster, QStringLiteral("ESTADO"));
    return !e.isNull() && e.toInt() == 0;
}

bool TDocumento::IsDocFechado() const {
    const QVariant e = ValueOf(fTblDocMaster, QStringLiteral("ESTADO"));
    return !e.isNull() && e.toInt() == 1;
}

// ---------------------------------------------------------------- current-account block

QString TDocumento::MensagemBloqueioCC(int ABloqueio) {
    // The cases are the answers of CheckBloqueioCC; 0 and unknown numbers give an empty text,
    // which means nothing blocks.
    const QString naoPode = QStringLiteral("\rNão pode fechar o documento.");
    switch (ABloqueio) {
    case 1:
        return QStringLiteral("Entidade com saldo superior ao limite de crédito!") + naoPode;
    case 2:
        return QStringLiteral("Entidade com saldos com idade superior ao permitido!") + naoPode;
    case 3:
        return QStringLiteral("Entidade com a Conta Corrente bloqueada!") + naoPode;
    default:
        return {};
    }
}

// Answers 0 when nothing blocks the closing, else a reason that MensagemBloqueioCC puts into
// words. The cheap tests on the document and the entity come first, and the database procedure is
// asked only when they leave the matter undecided. A database failure throws, so it cannot be
// taken for a 0.
int TDocumento::CheckBloqueioCC() {
    FibDataSet* m = fTblDocMaster;
    const QVariant entidade = ValueOf(m, QStringLiteral("ENTIDADE_ID"));
    if (entidade.isNull()) return 0;
    if (ValueOf(m, QStringLiteral("DESTINO")).toInt() == 1) return 0;
    // The entity's settings as stored now, not as they were when it was chosen.
    SQLError = false;
    SQLErrorText.clear();
    // A false answer has two meanings, told apart by SQLError, which is why it is cleared just
    // before: a failed read throws, while an entity that does not exist blocks nothing.
    if (!LocateEntidade(entidade.toLongLong())) {
        if (SQLError) throw DataSetError(SQLErrorText);
        return 0;
    }
    DataSet* e = fTblEntidades;
    // The blocked flag is tested before the kind of block, so it refuses the closing even when
    // CC_TIPO_BLOQUEIO is 0 and no limit is checked.
    if (ValueOf(e, QStringLiteral("CC_BLOQUEADA")).toBool()) return 3;
    const int tipoBloqueio = IntOf(ValueOf(e, QStringLiteral("CC_TIPO_BLOQUEIO")));
    if (tipoBloqueio == 0) return 0;

    // The document's value on the account's side: a credit note lowers the debt.
    const QVariant tipoCC = TipoDocValue(QStringLiteral("TIPO_CC"));
    // With a total of 100, TIPO_CC 1 gives -100, while 0, 2 or a null gives 100. Any other value
    // gives 0, so the account is then checked without this document's weight.
    const int cc = tipoCC.isNull() ? 0 : tipoCC.toInt();
    const double sinal = cc == 1 ? -1.0 : (cc == 0 || cc == 2 ? 1.0 : 0.0);
    const double valor = sinal * ValueOf(m, QStringLiteral("TOTAL_BASE")).toDouble();

    db::Transaction& tr = MasterUpdateTransaction();
    // Remembers who began the transaction. One that was already active belongs to the caller and
    // is neither committed nor rolled back here.
    const bool started = !tr.isActive();
    try {
        tr.ensureStarted();
        db::StoredProc& sp = WorkSP(QStringLiteral("CHECK_CC_OK"));
        sp.clearParams();
        sp.setParam(QStringLiteral("ENTIDADE"), entidade);
        sp.setParam(QStringLiteral("TIPO_BLOQUEIO"), tipoBloqueio);
        sp.setParam(QStringLiteral("VALOR"), valor);
        sp.setParam(QStringLiteral("LIMITE"), ValueOf(e, QStringLiteral("CC_PLAFOND")));
        sp.setParam(QStringLiteral("DIAS_BLOQUEIO"), ValueOf(e, QStringLiteral("CC_BLOQUEIO_DIAS")));
        sp.setParam(QStringLiteral("BLOQUEAR"), 1);
        sp.execute();
        const int resultado = IntOf(sp.output(QStringLiteral("RESULTADO")));
        // It writes nothing: a transaction started for it ends here.
        if (started) tr.commit();
        return resultado;
    } catch (const db::DbError& err) {
        NoteError(err);
        // The transaction may already have ended when the error arrives, so it is tested before
        // the rollback.
        if (started && tr.isActive()) tr.rollback();
        throw;
    }
}

// ---------------------------------------------------------------- bar code and navigation

namespace {

// The master table as SQL text: the bound master's update table, else DOCUMENTOS.
QString MasterTable(FibDataSet* master) {
    // A table name cannot be bound as a parameter, so it goes into the SQL as text, quoted as an
    // identifier.
    const QString t = master ? master->updateTableName() : QString();
    return t.isEmpty() ? QStringLiteral("DOCUMENTOS") : db::quoteIdentifier(t);
}

} // namespace

// Reads through the master's read transaction, or the module's when no master is bound. Errors are
// noted and thrown again, so callers can take an empty result as "no such row".
QVector<QVariant> TDocumento::PrimeiraLinha(const QString& ASql, const QVariantMap& AParams) {
    db::Transaction& tr = fTblDocMaster ? fTblDocMaster->readTransaction() : m_dm.WorkReadTransaction();
    try {
        return FirstRow(tr, ASql, AParams);
    } catch (const db::DbError& e) {
        NoteError(e);
        throw;
    }
}

// The output arguments are written only when a document is found; on false they keep what the
// caller had in them. The select has no order, so if several documents share the code, which one
// comes back is up to the server.
bool TDocumento::CheckBarCodeExiste(const QString& ABarCode, int& ANumero, int& AAno, QString& ATipo,
                                    QString& ASerie, QString& AFilial) {
    const QVector<QVariant> row =
        PrimeiraLinha(QStringLiteral("SELECT FIRST 1 NUMERO, ANO, TIPO_DOC, SERIE, FILIAL FROM ") +
                          MasterTable(fTblDocMaster) + QStringLiteral(" WHERE BARCODE=:B"),
                      {{QStringLiteral("B"), ABarCode}});
    if (row.isEmpty()) return false;
    ANumero = IntOf(row[0]);
    AAno = IntOf(row[1]);
    ATipo = row[2].toString();
    ASerie = row[3].toString();
    AFilial = row[4].toString();
    return true;
}

namespace {

enum class Passo { Primeiro, Ultimo, Seguinte, Anterior };

// One navigation query over the current type and series. AAno -1: any year for the
// first and last (AAno then takes the year found), the master's year as the starting
// point of next and previous; a null ANumero is the master's number.
int NavegarSerie(TDocumento& doc, Passo passo, int& AAno, const QVariant& ANumero) {
    FibDataSet* master = doc.TblDocMaster();
    QVariantMap params{{QStringLiteral("T"), doc.TipoDoc()}, {QStringLiteral("S"), doc.Serie()}};
    const QString base =
        QStringLiteral(" FROM ") + MasterTable(master) + QStringLiteral(" WHERE TIPO_DOC=:T AND SERIE=:S");
    QString sql;
    // Tells whether the select has ANO as its second column. With a fixed year only NUMERO is
    // read, and row[1] would be past the end of the row.
    bool devolveAno = true;
    switch (passo) {
    case Passo::Primeiro:
    case Passo::Ultimo: {
        // The year sorts before the number because numbers are counted per year: number 3 of 2025
        // comes after number 90 of 2024.
        const QString ordem = passo == Passo::Primeiro ? QStringLiteral(" ORDER BY ANO, NUMERO")
                                                       : QStringLiteral(" ORDER BY ANO DESC, NUMERO DESC");
        if (AAno == -1) {
            sql = QStringLiteral("SELECT FIRST 1 NUMERO, ANO") + base + ordem;
        } else {
            sql = QStringLiteral("SELECT FIRST 1 NUMERO") + base + QStringLiteral(" AND ANO=:A") + ordem;
            params.insert(QStringLiteral("A"), AAno);
            devolveAno = false;
        }
        break;
    }
    case Passo::Seguinte:
    case Passo::Anterior: {
        // From number 15 of 2024, next takes the lowest number above 15 in 2024 and, when there is
        // none, the lowest number of the nearest later year that has documents. Previous mirrors
        // this. Gaps in the numbers are stepped over.
        const int ano = AAno == -1 ? IntOf(ValueOf(master, QStringLiteral("ANO"))) : AAno;
        const int numero =
            ANumero.isNull() ? IntOf(ValueOf(master, QStringLiteral("NUMERO"))) : ANumero.toInt();
        params.insert(QStringLiteral("A"), ano);
        params.insert(QStringLiteral("N"), numero);
        sql = QStringLiteral("SELECT FIRST 1 NUMERO, ANO") + base +
              (passo == Passo::Seguinte
                   ? QStringLiteral(" AND ((ANO=:A AND NUMERO>:N) OR (ANO>:A)) ORDER BY ANO, NUMERO")
                   : QStringLiteral(
                         " AND ((ANO=:A AND NUMERO<:N) OR (ANO<:A)) ORDER BY ANO DESC, NUMERO DESC"));
        break;
    }
    }
    const QVector<QVariant> row = doc.PrimeiraLinha(sql, params);
    // Zero means there is no document in that direction, and AAno is left as it came.
    if (row.isEmpty()) return 0;
    if (devolveAno && !row[1].isNull()) AAno = row[1].toInt();
    return IntOf(row[0]);
}

} // namespace

int TDocumento::GetFirstDocNumber(int& AAno) {
    return NavegarSerie(*this, Passo::Primeiro, AAno, {});
}

int TDocumento::GetLastDocNumber(int& AAno) {
    return NavegarSerie(*this, Passo::Ultimo, AAno, {});
}

// AAno goes in as the starting year and comes out as the year of the document found, which differs
// from it when the step crosses a year.
int TDocumento::GetPrevDocNumber(int& AAno, const QVariant& ANumero) {
    return NavegarSerie(*this, Passo::Anterior, AAno, ANumero);
}

int TDocumento::GetNextDocNumber(int& AAno, const QVariant& ANumero) {
    return NavegarSerie(*this, Passo::Seguinte, AAno, ANumero);
}

// ---------------------------------------------------------------- latest date of a series

QDateTime TDocumento::GetMinAllowedDateValue(int AAno) {
    return GetMinAllowedDateValue(AAno, fTipoDoc, fSerie);
}

QDateTime TDocumento::GetMinAllowedDateValue(int AAno, const QString& ATipoDoc, const QString& ASerie) {
    return UltimaData(AAno, QVariant(), ATipoDoc, ASerie);
}

// Looks only at documents numbered below ANumero. With 1 dated 3 March, 2 dated 5 March and 3
// dated 9 March, number 3 gets 5 March, its own date left out.
QDateTime TDocumento::GetMinAllowedDateValue(int AAno, int ANumero, const QString& ATipoDoc,
                                             const QString& ASerie) {
    return UltimaData(AAno, ANumero, ATipoDoc, ASerie);
}

// Shared by the overloads above: AAno -1 takes in every year, and a null AAbaixoDe every number.
// The result is an invalid date when no document matches.
QDateTime TDocumento::UltimaData(int AAno, const QVariant& AAbaixoDe, const QString& ATipoDoc,
                                 const QString& ASerie) {
    QString sql = QStringLiteral("SELECT MAX(DATA) FROM ") + MasterTable(fTblDocMaster) +
                  QStringLiteral(" WHERE TIPO_DOC=:T AND SERIE=:S");
    QVariantMap params{{QStringLiteral("T"), ATipoDoc}, {QStringLiteral("S"), ASerie}};
    if (AAno != -1) {
        sql += QStringLiteral(" AND ANO=:A");
        params.insert(QStringLiteral("A"), AAno);
    }
    if (!AAbaixoDe.isNull()) {
        sql += QStringLiteral(" AND NUMERO<:N");
        params.insert(QStringLiteral("N"), AAbaixoDe);
    }
    const QVector<QVariant> row = PrimeiraLinha(sql, params);
    // MAX gives one row even over no documents, with a null in it, so the null is the usual sign
    // of an empty series.
    return row.isEmpty() || row[0].isNull() ? QDateTime() : row[0].toDateTime();
}

// ---------------------------------------------------------------- counters

namespace {

// The year a new master is numbered in: its ANO when set, else this year.
int AnoNumeracao(DataSet* master) {
    const int ano = IsOpen(master) ? IntOf(ValueOf(master, QStringLiteral("ANO"))) : 0;
    return ano > 0 ? ano : QDate::currentDate().year();
}

} // namespace

// Closes and reopens the counter row for the current type, year and series. A failure is noted and
// not thrown, so callers that need the row must test active() afterwards.
void TDocumento::OpenTipoDoc_Series() {
    FibDataSet* s = fTblTipoDoc_Series;
    if (!s) return;
    try {
        s->close();
        if (s->hasParam(QStringLiteral("CODIGO"))) {
            const QVariant codigo = TipoDocValue(QStringLiteral("CODIGO"));
            s->setParam(QStringLiteral("CODIGO"), codigo.isNull() ? QVariant(fTipoDoc) : codigo);
        }
        // SetNumerador later compares this parameter with the master's year to see whether the
        // open row is still the right one.
        s->setParam(QStringLiteral("ANO"), AnoNumeracao(fTblDocMaster));
        s->setParam(QStringLiteral("SERIE"), fSerie);
        s->open();
    } catch (const std::exception& e) {
        // A counter that cannot be shown leaves the expected number at 1; numbering
        // does not depend on it.
        NoteError(e);
    }
}

// NUMERADOR holds the next number to give, not the last one given. This is only the number
// expected: a closed dataset, a missing row or a null gives 1, and the counter may move before the
// document is saved.
int TDocumento::GetNextNumerador() const {
    DataSet* s = fTblTipoDoc_Series;
    const int n = IsOpen(s) && !s->isEmpty() ? IntOf(ValueOf(s, QStringLiteral("NUMERADOR"))) : 0;
    return std::max(1, n);
}

void TDocumento::SetNumerador() {
    FibDataSet* s = fTblTipoDoc_Series;
    if (s) {
        // A refresh rereads the same row, so it will not do when the year has changed: going from
        // 2024 to 2025 needs the query opened again. The parameter is read only when the dataset
        // is active.
        if (!s->active() || s->param(QStringLiteral("ANO")).toInt() != AnoNumeracao(fTblDocMaster)) {
            OpenTipoDoc_Series();
        } else {
            try {
                s->refresh();
            } catch (const std::exception& e) {
                NoteError(e);
            }
        }
    }
    FibDataSet* m = fTblDocMaster;
    if (!m || !m->isEditing() || !m->findField(QStringLiteral("NUMERO"))) return;
    // A manual type starts with an empty number for the user to fill in; one left empty is
    // numbered by the counter in NumerarDocumento.
    if (TipoDocValue(QStringLiteral("NUMERADOR_MANUAL")).toBool())
        m->setValue(QStringLiteral("NUMERO"), QVariant());
    else
        m->setValue(QStringLiteral("NUMERO"), GetNextNumerador());
}

void TDocumento::CriarTipoDocSerie() {
    FibDataSet* s = fTblTipoDoc_Series;
    if (!s) return;
    if (!s->active()) OpenTipoDoc_Series();
    // OpenTipoDoc_Series swallows its errors, so a dataset still closed here means the open failed
    // and there is nothing to append to.
    if (!s->active()) return;
    const QVariant codigo = TipoDocValue(QStringLiteral("CODIGO"));
    try {
        s->append();
        s->setValue(QStringLiteral("CODIGO"), codigo.isNull() ? QVariant(fTipoDoc) : codigo);
        s->setValue(QStringLiteral("ANO"), AnoNumeracao(fTblDocMaster));
        s->setValue(QStringLiteral("SERIE"), fSerie);
        s->setValue(QStringLiteral("NUMERADOR"), 1);
        s->post();
    } catch (const db::DbError& e) {
        // The refused row is dropped first, so the dataset is out of insert state both for the
        // reopening below and for a caller that gets the error.
        s->cancel();
        // Another user made the row meanwhile: it is the one to show.
        if (e.kind() != db::ErrorKind::UniqueViolation) {
            NoteError(e);
            throw;
        }
    }
    // Reads the row as stored, whether it was made here or by another user, whose counter may
    // already be past 1.
    OpenTipoDoc_Series();
}

// Gives the new master its final type, year, series and number inside ATr, the transaction that
// also stores it. Nothing happens unless the master is being inserted, so a stored document keeps
// its number. Failures throw and leave the retry or the message to AtribuirNumeroDocumento.
void TDocumento::NumerarDocumento(db::Transaction& ATr) {
    FibDataSet* m = fTblDocMaster;
    if (!m || m->state() != DataSetState::Insert) return;
    const QVariant codigo = TipoDocValue(QStringLiteral("CODIGO"));
    const QString tipo = codigo.isNull() ? fTipoDoc : codigo.toString();
    m->setValue(QStringLiteral("TIPO_DOC"), tipo);
    const int ano = AnoNumeracao(m);
    m->setValue(QStringLiteral("ANO"), ano);
    // The series already in the master wins over the current one, and the same value goes to both
    // the row and the counter, so the number is drawn from the series the document is stored in.
    QString serie = ValueOf(m, QStringLiteral("SERIE")).toString();
    if (serie.isEmpty()) {
        serie = fSerie;
        m->setValue(QStringLiteral("SERIE"), serie);
    }

    const int typed = IntOf(ValueOf(m, QStringLiteral("NUMERO")));
    // A certified document is numbered by its counter whatever the type says.
    const bool manual = TipoDocValue(QStringLiteral("NUMERADOR_MANUAL")).toBool() && !IsDocCertificado();
    // A manual type with no number typed, or with 0, falls through to the counter.
    if (manual && typed > 0) {
        // The unique key of the master refuses what this check cannot see yet.
        if (CheckDocumentoExiste(typed)) throw db::DbError(db::ErrorKind::UniqueViolation, kNumeroRepetido);
        return;
    }

    // The counter moves in the same transaction as the master's insert, so a rollback takes the
    // number back too and leaves no gap in the series.
    db::StoredProc sp(ATr, QStringLiteral("NUMERAR_DOCUMENTO"));
    sp.setParam(QStringLiteral("TIPO_DOC"), tipo);
    sp.setParam(QStringLiteral("SERIE"), serie);
    sp.setParam(QStringLiteral("ANO"), ano);
    // A clash with another user over the counter row comes out as an update conflict, which makes
    // runWithRetry run the whole unit again.
    ExecuteSeriesCounter(sp);
    const int numero = IntOf(sp.output(QStringLiteral("NUMERO")));
    if (IntOf(sp.output(QStringLiteral("RESULTADO"))) != 1 || numero <= 0)
        throw db::DbError(db::ErrorKind::Other, kContadorOcupado);
    // Replaces the number shown so far. If the form showed 15 and another user saved 15 meanwhile,
    // this document gets 16.
    m->setValue(QStringLiteral("NUMERO"), numero);
}

// Numbers and stores a new master and then its details as one unit of work, run again from the
// start on a conflict. False without a message means there was no master being inserted; other
// failures are reported here, with the master put back as typed where possible.
bool TDocumento::AtribuirNumeroDocumento(const std::function<void(db::Transaction&)>& AGravarDetalhes) {
    FibDataSet* m = fTblDocMaster;
    if (!m || m->state() != DataSetState::Insert) return false;

    // What the user typed, put back when an attempt is taken back with its writes.
    QVector<QVariant> typed;
    // Fields that hold no data get a null placeholder, so that positions in typed match the field
    // positions used by retype.
    for (int i = 0; i < m->fieldCount(); ++i) typed << (m->field(i).isData() ? m->value(i) : QVariant());
    const auto retype = [&] {
        // Still inserting means the master was not posted, as on the first attempt or after a
        // failure in numbering, so what the user typed is still there.
        if (m->state() == DataSetState::Insert) return;
        BeginWorking();
        // Ends the working state through a destructor, so that it is also ended when append or
        // setValue throws.
        struct End {
            TDocumento* d;
            ~End() { d->EndWorking(); }
        } end{this};
        m->append();
        for (int i = 0; i < m->fieldCount() && i < typed.size(); ++i) {
            const Field& f = m->field(i);
            // Values the fresh row already has are not set again, and read-only fields are passed
            // over.
            if (f.isData() && !f.readOnly() && m->value(i) != typed[i]) m->setValue(i, typed[i]);
        }
    };

    // The unit reports its own failure, once, in place of the master's post handlers.
    db::Transaction* const ownUpdate = m->assignedUpdateTransaction();
    const bool ownAutoCommit = m->autoCommit();
    db::Transaction tr(m->database(), db::TransactionOptions::writing(NumeracaoLockTimeout));
    HookPostEvents(m_masterHook, nullptr);
    // From here the master writes into tr, a local of this method. Every way out must go through
    // restore, or the master would keep pointing at a transaction that no longer exists.
    m->postInto(&tr);
    const auto restore = [&] {
        m->setUpdateTransaction(ownUpdate);
        m->setAutoCommit(ownAutoCommit);
        HookPostEvents(m_masterHook, m);
    };
    // The order matters: the typed values go back while the master's post handlers are still
    // unhooked, then the master gets its own transaction and handlers, and only then is the user
    // told. SQLErrorText keeps the raw text, while the user reads message.
    const auto fail = [&](const QString& text, const QString& message) {
        SQLError = true;
        SQLErrorText = text;
        try {
            retype();
        } catch (const std::exception&) {
            // The failure already being told is the one that matters.
        }
        restore();
        ReportError(message);
        return false;
    };

    // How far the last attempt went: numbering, storing the master, its details.
    enum { Numerar, Master, Detalhes } passo = Numerar;
    try {
        db::runWithRetry(
            tr,
            [&](db::Transaction& t) {
                retype();
                // Set again on every attempt. Otherwise a second attempt that fails while
                // numbering would be judged by the stage the first one reached, and get the wrong
                // message.
                passo = Numerar;
                NumerarDocumento(t);
                passo = Master;
                m->post();
                passo = Detalhes;
                // The details share the transaction, so an error in them also undoes the master
                // and its number.
                if (AGravarDetalhes) AGravarDetalhes(t);
            },
            NumeracaoRetry);
        restore();
        // Shows the next expected number. The document is already stored by now, and a failure in
        // this call is only noted, so it cannot turn the save into an error.
        OpenTipoDoc_Series();
        return true;
    } catch (const db::DbError& e) {
        // Tells a repeated number, which the user can correct by typing another, from the other
        // failures.
        NumeroEmUso = ErroNumeroRepetido(e, passo == Detalhes);
        return fail(e.message(), MensagemErroNumeracao(e, passo == Numerar, passo == Detalhes));
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        return fail(text, text);
    }
}

// Our own check throws without server codes, so empty codes are enough to recognise it. An error
// from the server must name the key UNQ_DOCUMENTOS in its message. Renaming that key in the
// database would make repeated numbers pass for general errors.
bool ErroNumeroRepetido(const db::DbError& AErro, bool ANosDetalhes) {
    // Only the number's own key is a repeated number (or our check before it).
    return AErro.kind() == db::ErrorKind::UniqueViolation && !ANosDetalhes &&
           (AErro.codes().empty() || AErro.message().contains(QLatin1String("\"UNQ_DOCUMENTOS\"")));
}

QString MensagemErroNumeracao(const db::DbError& AErro, bool ANumerando, bool ANosDetalhes) {
    if (ErroNumeroRepetido(AErro, ANosDetalhes)) return kNumeroRepetido;
    // An identifier already taken means the database's identifier counter is behind.
    if (AErro.kind() == db::ErrorKind::UniqueViolation && !ANosDetalhes &&
        AErro.message().contains(QLatin1String("\"PK_DOCUMENTOS\"")))
        return kIdentificadorOcupado;
    // A conflict that reaches this point has outlasted the retries. It is blamed on the counter
    // only if it arose while numbering; in the later stages the general message is used.
    if (db::isRetryable(AErro) && ANumerando) return kContadorOcupado;
    return db::userMessage(AErro);
}
