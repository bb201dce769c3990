/*
 * Keeps a batch of pay lines in memory, with each line's hourly value following from its salary
 * and work unit. Field changes drive the work: an employee brings the figures of his latest month,
 * a unit brings its factors, and either a salary or a unit change leads to the division in
 * Salario. The units come from the hours rules object, which OpenFiles loads before the batch
 * opens. The batch calls back here for a new line's defaults, its checks and the period to
 * remember, and Guardar hands the writing over to it.
 */
#include "works/pessoal/engine/FinanPessoal.h"

#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "works/WorksSql.h"
#include "works/common/engine/LoteLinhas.h"
#include "works/pessoal/engine/HorasPessoal.h"

#include <QDate>
#include <QTime>

namespace kv {

TRegFinanPessoal::TRegFinanPessoal(TMyDM& dm, QObject* parent) : QObject(parent), m_dm(dm) {
    m_regras = new TRegrasHorasPessoal(dm, this);
    TLoteLinhas::TConfig c;
    c.nome = QStringLiteral("memRegFinan");
    // A pay line is a record of its own: it needs the command's create right.
    c.menu = kMenu;
    c.inserir = "FinanPessoal.Inserir";
    m_lote = new TLoteLinhas(dm, std::move(c), this);
    MemTable& t = m_lote->Linhas();
    t.addField(QStringLiteral("PESSOAL_ID"), FieldType::LargeInt);
    t.addField(QStringLiteral("NOME"), FieldType::String, 100);
    for (const char* f : {"ANO", "MES"}) t.addField(QLatin1String(f), FieldType::Integer);
    t.addField(QStringLiteral("DATA"), FieldType::Date);
    t.addField(QStringLiteral("HORA"), FieldType::Time);
    t.addField(QStringLiteral("UNIDADE_ID"), FieldType::String, 5).setUpperCase(true);
    for (const char* f :
         {"SALARIO", "FACTOR_QTD", "FACTOR_VALOR", "VALOR_HORA", "VALES", "PREMIOS", "DESCONTOS", "DEDUCOES"})
        t.addField(QLatin1String(f), FieldType::Float).setDisplayFormat(QStringLiteral("#,##0.00"));
    t.addField(QStringLiteral("OBS"), FieldType::Memo);

    // Pessoa writes SALARIO and UNIDADE_ID, so it sets off the other two branches. The chain ends
    // there because Salario and Unidade write only VALOR_HORA and the factors, which have no
    // branch here; one that wrote SALARIO back from VALOR_HORA would make it circular.
    t.onFieldChange.add([this](Field& f) {
        const QString n = f.name().toUpper();
        if (n == QLatin1String("SALARIO"))
            Salario(f.dataSet());
        else if (n == QLatin1String("UNIDADE_ID"))
            Unidade(f.dataSet());
        else if (n == QLatin1String("PESSOAL_ID") && f.dataSet().isEditing())
            Pessoa(f.dataSet());
    });
    m_lote->novaLinha = [this](DataSet& l) {
        l.setValue(QStringLiteral("FACTOR_QTD"), 1.0);
        l.setValue(QStringLiteral("FACTOR_VALOR"), 1.0);
        l.setValue(QStringLiteral("DATA"), QDate::currentDate());
        l.setValue(QStringLiteral("HORA"), QTime::currentTime());
        l.setValue(QStringLiteral("ANO"), LastAno);
        l.setValue(QStringLiteral("MES"), LastMes);
        for (const char* f : {"VALES", "PREMIOS", "DESCONTOS", "DEDUCOES"}) l.setValue(QLatin1String(f), 0.0);
    };
    // The table refuses rows without these; the line says which at once.
    m_lote->validar = [this](DataSet& l) -> QString {
        if (isNullValue(l.value(QStringLiteral("PESSOAL_ID"))))
            return QString::fromUtf8("Deve indicar um funcionário!");
        // An empty year or month reads as 0 and is refused by the same range tests.
        const int ano = l.value(QStringLiteral("ANO")).toInt();
        if (ano < 1900 || ano > 2999) return QString::fromUtf8("Deve indicar o ano!");
        const int mes = l.value(QStringLiteral("MES")).toInt();
        if (mes < 1 || mes > 12) return QString::fromUtf8("O mês deve estar entre 1 e 12!");
        // A salary is never an hourly rate: without its unit the hours could not be costed.
        if (l.value(QStringLiteral("SALARIO")).toDouble() > 0 &&
            !(l.value(QStringLiteral("VALOR_HORA")).toDouble() > 0))
            return QString::fromUtf8(
                "O salário não tem unidade de trabalho: indique a \"UNIDADE\" (hora, dia, mês) "
                "para calcular o valor/hora.");
        return {};
    };
    // The period kept here is what novaLinha gives the next line, so a run of lines for one month
    // needs it typed once.
    m_lote->lembrar = [this](DataSet& l) {
        LastAno = l.value(QStringLiteral("ANO")).toInt();
        LastMes = l.value(QStringLiteral("MES")).toInt();
    };
}

TRegFinanPessoal::~TRegFinanPessoal() = default;

DataSet& TRegFinanPessoal::Linhas() const {
    return m_lote->Linhas();
}

// Derives the hourly value by dividing the salary by FACTOR_QTD: a salary of 1200 with a factor of
// 160 gives 7.5. A factor of 0 or null counts as 1, which avoids a division by zero.
void TRegFinanPessoal::Salario(DataSet& l) {
    // Without a work unit the salary says nothing of an hour: the hourly value stays.
    if (!m_regras->TemUnidade(l.value(QStringLiteral("UNIDADE_ID")).toString())) return;
    double fq = l.value(QStringLiteral("FACTOR_QTD")).toDouble();
    if (fq == 0) fq = 1;
    l.setValue(QStringLiteral("VALOR_HORA"), l.value(QStringLiteral("SALARIO")).toDouble() / fq);
}

// The factors must be on the line before Salario runs, since it divides by the one stored there
// and not by the unit's own.
void TRegFinanPessoal::Unidade(DataSet& l) {
    const QString un = l.value(QStringLiteral("UNIDADE_ID")).toString();
    if (!m_regras->TemUnidade(un)) {
        // A unit no longer in the table keeps the hourly value the line has.
        l.setValue(QStringLiteral("FACTOR_QTD"), 1.0);
        l.setValue(QStringLiteral("FACTOR_VALOR"), 1.0);
        return;
    }
    const auto fx = m_regras->Factores(un);
    l.setValue(QStringLiteral("FACTOR_QTD"), fx.first == 0 ? 1.0 : fx.first);
    l.setValue(QStringLiteral("FACTOR_VALOR"), fx.second == 0 ? 1.0 : fx.second);
    Salario(l);
}

// Reads the name and the latest month in one read transaction. An empty id, or an employee with no
// earlier month, leaves salary and hourly value at 0 and the unit null, so nothing of the previous
// employee stays on the line.
void TRegFinanPessoal::Pessoa(DataSet& l) {
    const QVariant id = l.value(QStringLiteral("PESSOAL_ID"));
    QVariant nome, salario = 0.0, valorHora = 0.0, unidade;
    if (!isNullValue(id)) {
        db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query p(tr, WorksSql("HorasPessoal.Pessoa"));
        p.setParam(QStringLiteral("ID"), id);
        p.execute();
        if (p.next()) nome = p.value(1);
        p.close();
        db::Query q(tr, WorksSql("FinanPessoal.UltimoMes"));
        q.setParam(QStringLiteral("ID"), id);
        q.execute();
        if (q.next()) {
            valorHora = q.value(3).toDouble();
            salario = q.value(4).toDouble();
            unidade = q.value(5);
        }
        q.close();
        tr.commit();
    }
    l.setValue(QStringLiteral("NOME"), nome);
    // In this order: the salary's hourly value, the stored one, then the unit's.
    l.setValue(QStringLiteral("SALARIO"), salario);
    // Writing SALARIO may have computed a value with the unit the line had before; the stored one
    // replaces it. It stands when the employee's unit is unknown, as Unidade then leaves it alone.
    l.setValue(QStringLiteral("VALOR_HORA"), valorHora);
    l.setValue(QStringLiteral("UNIDADE_ID"), unidade);
}

// Returns true even when the units could not be read, as the result of Guard is not used. The
// period is set before the batch opens, so that a line begun from then on finds it.
bool TRegFinanPessoal::OpenFiles() {
    CloseFiles();
    m_dm.Guard([&] { m_regras->Abrir(); });
    const QDate hoje = QDate::currentDate();
    LastAno = hoje.year();
    LastMes = hoje.month();
    m_lote->Abrir();
    return true;
}

void TRegFinanPessoal::CloseFiles() {
    m_lote->Fechar();
}

bool TRegFinanPessoal::Guardar(QVector<qint64>* ids) {
    return m_lote->Guardar(ids);
}

} // namespace kv
