/*
 * Edits the company's row of TAB_GERAL together with the counters, the database generators that
 * number customers, suppliers and other records. Open builds the data set, hooks the rights and
 * range checks to its events and reads the counters. Edit begins a change, SetCounter alters
 * values in memory only, and Save checks everything, posts the row, sets the changed generators
 * and refreshes the data module. Cancel and Close drop what was not saved. The look-up lists each
 * use a transaction of their own and do not need Open.
 */
#include "core/companies/engine/DefGeralSettings.h"

#include "core/CoreSql.h"
#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/Nif.h"
#include "core/common/engine/Numbers.h"
#include "core/common/engine/SchemaNames.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

using namespace kv;
using namespace kv::db;

namespace {

const QString kSettingsTitle = QStringLiteral("Definições Gerais da Empresa");

// Whole-number fields and the values they take.
struct Range {
    const char* field;
    int min;
    int max;
    const char* caption;
};
// Both ends are accepted, so 0 and 6 decimals pass and 7 does not. Validate walks this table, so a
// field added here is checked both by Save and before any post.
constexpr Range kRanges[] = {
    {"A_DECIMAIS_PRECO", 0, 6, "Artigos, casas decimais dos preços"},
    {"A_DECIMAIS_QTD", 0, 6, "Artigos, casas decimais das quantidades"},
    {"M_DECIMAIS_PRECO", 0, 6, "Obras, casas decimais dos preços"},
    {"M_DECIMAIS_QTD", 0, 6, "Obras, casas decimais das quantidades"},
    {"VENCIMENTOS_INICIO_MES", 1, 30, "Dia de inicio do mês"},
};

} // namespace

// --- the settings --------------------------------------------------------------------------------

TDefGeralSettings::TDefGeralSettings(TMyDM& dm, QObject* parent)
    : QObject(parent), m_dm(dm), m_rights(dm), m_tabGeral(nullptr) {
    // The counters keep the order of CounterCaptions, and SetCounter takes its row from that
    // order: 0 is Clientes, 5 is Equipamentos.
    for (const QString& caption : CounterCaptions()) m_counters.append(TContador{caption, 0, false});
}

TDefGeralSettings::~TDefGeralSettings() {
    try {
        // Closing talks to the database and may throw; an exception leaving a destructor would end
        // the program.
        Close();
    } catch (const std::exception&) {
    }
}

const QStringList& TDefGeralSettings::CounterCaptions() {
    static const QStringList captions{QStringLiteral("Clientes"),   QStringLiteral("Fornecedores"),
                                      QStringLiteral("Vendedores"), QStringLiteral("Obras"),
                                      QStringLiteral("Pessoal"),    QStringLiteral("Equipamentos")};
    return captions;
}

// "Obras" gives GEN_OBRAS_ID. The captions thus double as database names here and in CounterTable,
// so rewording one would point to another generator and table.
QString TDefGeralSettings::GeneratorName(const QString& caption) {
    return QStringLiteral("GEN_") + caption.toUpper() + QStringLiteral("_ID");
}

QString TDefGeralSettings::CounterTable(const QString& caption) {
    return caption.toUpper();
}

std::optional<qint64> TDefGeralSettings::HighestKey(Transaction& tr, const QString& table) {
    if (!isPlainIdentifier(table)) return std::nullopt;
    const QString key = TablePrimaryKeyFields(tr, table);
    // Without a key, or with one of several columns such as "A;B", there is no single highest
    // number to compare with.
    if (key.isEmpty() || key.contains(QLatin1Char(';'))) return std::nullopt;
    // Both names come from the catalogue.
    Query q(
        tr,
        QStringLiteral("SELECT MAX(%1) FROM %2").arg(quoteIdentifier(key), quoteIdentifier(table.toUpper())));
    q.execute();
    // MAX over an empty table still returns a row, holding null, so both cases have to be tested.
    if (!q.next() || q.isNull(0)) return std::nullopt;
    bool ok = false;
    const qint64 high = q.value(0).toLongLong(&ok);
    return ok ? std::optional<qint64>(high) : std::nullopt;
}

void TDefGeralSettings::Open() {
    Close();
    // Made at every opening: the company's connection is another after a change of company.
    m_tabGeral = NewFIBDataSet(this, m_dm.WorkDatabase());
    m_tabGeral->setObjectName(QStringLiteral("ibtTabGeral"));
    m_tabGeral->setSelectSql(CoreSql("DefGeralDlg.SelectTabGeral"));
    m_tabGeral->setParam(QStringLiteral("FILIAL"), m_dm.Filial());
    m_tabGeral->setUpdateTableName(QStringLiteral("TAB_GERAL"));
    m_tabGeral->setKeyFields(QStringLiteral("FILIAL"));
    // Each handler refuses by throwing Abort, which stops the operation before the row is touched.
    m_tabGeral->beforeInsert = [this](DataSet&) { guardInsert(); };
    m_tabGeral->beforeEdit = [this](DataSet&) { guardEdit(); };
    m_tabGeral->beforeDelete = [this](DataSet&) { guardDelete(); };
    m_tabGeral->beforePost = [this](DataSet&) { checkBeforePost(); };
    m_tabGeral->open();
    m_tabGeral->generateModifySql();
    ReadCounters();
}

void TDefGeralSettings::Close() {
    if (!m_tabGeral) return;
    FibDataSet* ds = m_tabGeral;
    // The member is cleared first, so whatever calls IsEditing or Close while the data set is
    // being taken down finds none.
    m_tabGeral = nullptr;
    if (ds->isEditing()) ds->cancel();
    ds->close();
    // A write transaction still active here holds work nobody confirmed, so it is undone; the read
    // transaction has nothing to lose and is committed. Both must end before the data set is
    // deleted.
    if (ds->updateTransaction().isActive()) ds->updateTransaction().rollback();
    if (ds->readTransaction().isActive()) ds->readTransaction().commit();
    delete ds;
}

void TDefGeralSettings::ReadCounters() {
    Transaction tr(m_dm.WorkDatabase(), TransactionOptions::reading());
    for (TContador& c : m_counters) {
        // Reading throws away a value set but not yet saved, along with its mark, so this may run
        // only when pending changes are to be dropped or are already stored.
        c.changed = false;
        c.value = generatorCurrent(tr, GeneratorName(c.caption));
    }
    tr.commit();
    emit countersChanged();
}

bool TDefGeralSettings::IsEditing() const {
    return m_tabGeral && m_tabGeral->isEditing();
}

bool TDefGeralSettings::SetCounter(int row, qint64 value) {
    if (!IsEditing() || row < 0 || row >= m_counters.size() || value < 0) return false;
    TContador& c = m_counters[row];
    // The mark is set on a real change and not taken back: going from 10 to 12 and back to 10
    // still makes Save write 10. The same value again is accepted with true but marks nothing.
    if (c.value != value) {
        c.value = value;
        c.changed = true;
    }
    return true;
}

void TDefGeralSettings::guardInsert() {
    if (!m_rights.Cria(kMenuId)) throw Abort();
}

void TDefGeralSettings::guardEdit() {
    if (!m_rights.Altera(kMenuId)) throw Abort();
}

void TDefGeralSettings::guardDelete() {
    if (!m_rights.Elimina(kMenuId)) throw Abort();
    // The question comes after the rights check, so a user without the right is not asked to
    // confirm.
    if (!AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) throw Abort();
}

QStringList TDefGeralSettings::Validate() const {
    QStringList lines;
    if (!m_tabGeral || !m_tabGeral->active()) return lines;
    for (const Range& r : kRanges) {
        const Field* f = m_tabGeral->findField(QLatin1String(r.field));
        // A column the table lacks, or one left null, counts as not set and is not an error.
        if (!f || f->isNull()) continue;
        bool ok = false;
        // Read through its text, so a value such as "2.5" fails the conversion and is reported
        // instead of being rounded.
        const int v = f->value().toString().toInt(&ok);
        if (!ok || v < r.min || v > r.max)
            lines << QStringLiteral("- %1: de %2 a %3.")
                         .arg(QString::fromUtf8(r.caption))
                         .arg(r.min)
                         .arg(r.max);
    }
    return lines;
}

// Runs inside post itself, so a post that does not come through Save is held to the same ranges.
void TDefGeralSettings::checkBeforePost() {
    const QStringList lines = Validate();
    if (lines.isEmpty()) return;
    ReportValidation(kSettingsTitle, lines);
    throw Abort();
}

bool TDefGeralSettings::Edit() {
    if (!m_tabGeral || !m_tabGeral->active() || m_tabGeral->isEmpty()) return false;
    // Already editing: the counters are not read again, as that would lose values given to
    // SetCounter.
    if (m_tabGeral->isEditing()) return true;
    try {
        m_tabGeral->edit();
    } catch (const Abort&) {
        return false;
    }
    // Other users may have used numbers since Open, so the change starts from the generators'
    // present values.
    ReadCounters();
    return true;
}

void TDefGeralSettings::Cancel() {
    if (m_tabGeral && m_tabGeral->isEditing()) m_tabGeral->cancel();
    ReadCounters();
}

// The questions and checks come before anything is written, so a refusal there leaves the edit
// open with its values. True means that the row and the counters were stored.
bool TDefGeralSettings::Save() {
    if (!IsEditing()) return false;
    const QStringList lines = Validate();
    if (!lines.isEmpty()) {
        ReportValidation(kSettingsTitle, lines);
        return false;
    }
    {
        // The company's number goes on every document and into the tax file.
        const QString nif = m_tabGeral->value(QStringLiteral("EMPRESA_NIF")).toString();
        const QString pais = m_tabGeral->value(QStringLiteral("EMPRESA_PAIS")).toString();
        // Compared with the values the row had before the edit, so a number that has not changed
        // is not questioned at every save.
        const bool mudou = m_tabGeral->oldValue(QStringLiteral("EMPRESA_NIF")).toString() != nif ||
                           m_tabGeral->oldValue(QStringLiteral("EMPRESA_PAIS")).toString() != pais;
        if (mudou && !ConfirmarNif(pais, nif)) return false;
    }
    {
        // Keys already given would be given again.
        Transaction tr(m_dm.WorkDatabase(), TransactionOptions::reading());
        for (const TContador& c : std::as_const(m_counters)) {
            if (!c.changed) continue;
            const std::optional<qint64> high = HighestKey(tr, CounterTable(c.caption));
            // A counter of 50 with 120 as the highest key asks first, as the next record would get
            // 51. A counter equal to the highest key passes, and so does a table for which
            // HighestKey gives nothing.
            if (high && c.value < *high &&
                !AskConfirm(
                    QStringLiteral("O contador \"%1\" fica abaixo do maior número já usado (%2): os "
                                   "próximos registos vão repetir números existentes. Quer continuar?")
                        .arg(c.caption)
                        .arg(*high)))
                return false;
        }
        tr.commit();
    }

    Transaction& up = m_tabGeral->updateTransaction();
    try {
        m_tabGeral->post();
        for (const TContador& c : std::as_const(m_counters)) {
            if (!c.changed) continue;
            // The post may leave no active transaction, and setting a generator needs one. With no
            // counter changed none is started for it.
            up.ensureStarted();
            generatorSet(up, GeneratorName(c.caption), c.value);
        }
        if (up.isActive()) up.commit();
    } catch (const Abort&) {
        // Caught ahead of the general handler, so a refusal by one of the event handlers is not
        // reported a second time as an error.
        return false;
    } catch (const std::exception& e) {
        if (up.isActive()) up.rollback();
        // Database errors go through the data module's own handling; anything else is shown as
        // plain text.
        if (const auto* dbe = dynamic_cast<const DbError*>(&e))
            m_dm.RecordFIBError(*dbe);
        else
            ReportError(QString::fromUtf8(e.what()));
        // The row may have been saved before the counters failed: show what is stored.
        if (!IsEditing()) m_dm.Guard([this] { ReadCounters(); });
        return false;
    }
    // This also clears the change marks, so the next save does not set the same generators again.
    ReadCounters();
    // The rest of the program reads the settings from the data module, the company's
    // name too, and shows them at once.
    m_dm.Guard([this] {
        m_dm.Prepare();
        const QVariant nome = m_dm.GetTabGeralField(QStringLiteral("EMPRESA_NOME"));
        // A null or blank name leaves the one the program already shows.
        if (!nome.isNull() && !nome.toString().trimmed().isEmpty()) m_dm.NomeEmpresa = nome.toString();
    });
    // Sent after the data module has been refreshed, so that listeners read the new settings.
    emit m_dm.settingsChanged();
    return true;
}

LookupList TDefGeralSettings::readList(bool general, const QString& sql,
                                       const std::function<QString(Query&)>& text) {
    LookupList list;
    // The first entry has a null value and an empty text, which lets a user choose nothing.
    list.add(QVariant(), QString());
    // The flag picks the general database shared by the companies or the company's own. Column 0
    // of the select is the value; column 1 is the text unless a function builds it.
    Transaction tr(general ? m_dm.MainDatabase() : m_dm.WorkDatabase(), TransactionOptions::reading());
    Query q(tr, sql);
    q.execute();
    while (q.next()) list.add(q.value(0), text ? text(q) : q.value(1).toString());
    tr.commit();
    return list;
}

LookupList TDefGeralSettings::Moedas() {
    // "EUR - EURO (1)": the rate without trailing zeros.
    return readList(true, CoreSql("DefGeralDlg.SelectMoedas"), [](Query& q) {
        // The three texts go in with a single arg call, so a "%1" inside a currency's name would
        // not be taken for a placeholder.
        return QStringLiteral("%1 - %2 (%3)")
            .arg(q.value(0).toString(), q.value(1).toString(), FloatToStrDot(q.value(2).toDouble()));
    });
}

LookupList TDefGeralSettings::Ivas() {
    return readList(false, CoreSql("DefGeralDlg.SelectTabIvas"));
}

LookupList TDefGeralSettings::Series() {
    return readList(false, CoreSql("DefGeralDlg.SelectTabSeries"));
}

LookupList TDefGeralSettings::FormasPagamento(bool nonNegativeOnly) {
    return readList(false, nonNegativeOnly ? CoreSql("DefGeralDlg.SelectTabFormasPagamento")
                                           : CoreSql("DefGeralDlg.SelectTabFormasPagamento2"));
}

LookupList TDefGeralSettings::CondicoesPagamento() {
    return readList(false, CoreSql("DefGeralDlg.SelectTabCondicoesPagamento"));
}

LookupList TDefGeralSettings::TiposDocVencimentos() {
    return readList(false, CoreSql("DefGeralDlg.SelectTabTipodoc"));
}

LookupList TDefGeralSettings::Unidades() {
    return readList(false, CoreSql("DefGeralDlg.SelectTabUnidades"));
}

// The data set is handed over closed and without a parent: the caller owns it and has to open it.
std::unique_ptr<FibDataSet> TDefGeralSettings::Rubricas() {
    std::unique_ptr<FibDataSet> ds(NewFIBDataSet(nullptr, m_dm.WorkDatabase()));
    ds->setSelectSql(CoreSql("DefGeralDlg.SelectTabRubricas"));
    return ds;
}

QString TDefGeralSettings::RubricaText(const QString& code) {
    if (code.isEmpty()) return {};
    Transaction tr(m_dm.WorkDatabase(), TransactionOptions::reading());
    Query q(tr, CoreSql("DefGeralDlg.SelectTabRubricas2"));
    q.setParam(QStringLiteral("ID"), code);
    q.execute();
    // An unknown code gives an empty text, the same answer as an empty code, which does not reach
    // the database.
    return q.next() ? q.value(0).toString() : QString();
}
