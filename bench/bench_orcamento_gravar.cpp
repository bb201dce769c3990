// A 5,000-line budget with 20,000 cost rows, saved and loaded for editing through the
// budget document. The save is set against bare prepared inserts of the same stored rows
// in one transaction (goal: within 1.5x), the editable load against a bare select of
// the same rows (goal: within 2x), in the same run. Printed as well: how many data sets
// the load opens (none per line: the lines' articles come from one read of their own)
// and the memory the load adds at its peak.

#include "BenchSupport.h"
#include "budgets/engine/OrcKind.h"
#include "budgets/engine/Orcamento.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"

#include <QCoreApplication>
#include <QEvent>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_orcamento_gravar {

// KV_BENCH_LINHAS sets another number of lines (a smaller budget for an instruction count).
const int kLinhas = qEnvironmentVariableIsSet("KV_BENCH_LINHAS")
                        ? qEnvironmentVariableIntValue("KV_BENCH_LINHAS")
                        : kvbench::size(5000, 100);
constexpr int kCustosPorLinha = 4, kArtigos = 1000;

struct Orcamento {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();
    TDocTables* t = nullptr;
    std::unique_ptr<TOrcamento> doc;
    int numero = 0, ano = 0;

    Orcamento() {
        instalacao.run(QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO"));
        instalacao.run(QStringLiteral("INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 11, 'Cliente')"));
        instalacao.run(
            QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                           "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A' || :I, 'Artigo ' || :I); "
                           "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_COMPRA, PRECO_VENDA1) "
                           "VALUES ('A' || :I, MOD(:I, 50) + 1, MOD(:I, 50) + 2, MOD(:I, 50) + 5); "
                           "I = I + 1; END END")
                .arg(kArtigos));
        RegistarOrcamentos();
        t = MakeDocTables(dm, tdOrcamentos, teCliente);
        t->Open();
        doc = std::make_unique<TOrcamento>(dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetTipoDoc(QStringLiteral("OR"));
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        if (!doc->NovoDocumento(true)) throw std::runtime_error("no new budget");
        t->Master->setValue(QStringLiteral("ENTIDADE_ID"), 11);
        t->Master->setValue(QStringLiteral("MARGEM_1"), 15);
        MemTable* l = t->MemLinhas;
        MemTable* c = t->MemCustosLinhas;
        doc->BeginWorking();
        for (int i = 1; i <= kLinhas; ++i) {
            l->append();
            l->setValue("CAPITULO",
                        QStringLiteral("%1.%2").arg(1 + i / 100, 3, 10, QLatin1Char('0')).arg(i % 100));
            l->setValue("Codigo", QStringLiteral("A%1").arg(1 + i % kArtigos));
            l->setValue("REF_ARTIGO", QStringLiteral("A%1").arg(1 + i % kArtigos));
            l->setValue("Descricao", QStringLiteral("Trabalho %1").arg(i));
            l->setValue("Qtd", 1 + i % 7);
            l->setValue("Iva", 1);
            l->setValue("Custo_Un", 2.5);
            l->post();
            const int linha = l->value("Linha").toInt();
            for (int k = 0; k < kCustosPorLinha; ++k) {
                c->append();
                c->setValue("Ref_linha", linha);
                c->setValue("Codigo", QStringLiteral("A%1").arg(1 + (i + k) % kArtigos));
                c->setValue("TIPO_CODIGO", k);
                c->setValue("Indexar_Qtd", k % 2 == 0);
                c->setValue("Qtd", 1 + k);
                c->setValue("Preco", 1.25 * (k + 1));
                c->post();
            }
        }
        doc->EndWorking();
        doc->CalcularDocLinhas(true);
        if (!doc->SaveDocumento(false, false, false, true))
            throw std::runtime_error(instalacao.mensagens.join(QStringLiteral(" | ")).toStdString());
        numero = t->Master->value(QStringLiteral("NUMERO")).toInt();
        ano = t->Master->value(QStringLiteral("ANO")).toInt();
    }
    ~Orcamento() {
        doc.reset();
        delete t;
    }

    // The stored rows of the budget's line and cost tables, every column but the
    // generated ones, as a bare insert takes them.
    struct Tabela {
        QString nome;
        QStringList colunas;
        QVector<QVector<QVariant>> linhas;
    };
    QVector<Tabela> guardadas() {
        QVector<Tabela> out;
        db::Transaction tr(dm.WorkDatabase(), db::TransactionOptions::reading());
        for (const char* nome : {"ORCAMENTOS_LINHAS", "ORCAMENTOS_CUSTOS"}) {
            Tabela tab;
            tab.nome = QString::fromLatin1(nome);
            db::Query q(tr,
                        QStringLiteral("SELECT * FROM %1 WHERE TIPO_DOC = 'OR' AND SERIE = 'A' AND ANO = :A "
                                       "AND NUMERO = :N AND VERSAO = 'A'")
                            .arg(tab.nome));
            q.setParam(QStringLiteral("A"), ano);
            q.setParam(QStringLiteral("N"), numero);
            q.execute();
            QVector<int> usadas;
            for (int i = 0; i < q.columnCount(); ++i) {
                const QString col = q.column(i).name;
                if (col == QStringLiteral("ID") || col == QStringLiteral("LASTCHANGE")) continue;
                tab.colunas << col;
                usadas << i;
            }
            while (q.next()) {
                QVector<QVariant> row;
                for (int i : usadas)
                    row << (tab.colunas[row.size()] == QStringLiteral("VERSAO") ? QVariant("Z") : q.value(i));
                tab.linhas << row;
            }
            out << tab;
        }
        tr.commit();
        return out;
    }
};

std::unique_ptr<Orcamento> g_orcamento;

Orcamento& orcamento() {
    if (!g_orcamento) g_orcamento = std::make_unique<Orcamento>();
    return *g_orcamento;
}

double g_save = 0, g_rawWrite = 0, g_load = 0, g_rawRead = 0;
int g_abertas = 0, g_feitas = 0, g_pesquisasArtigos = 0;
long g_picoKb = 0, g_picoProcessoKb = 0;
double g_loadLinhas = 0, g_loadCustos = 0;

void abrirParaEditar(Orcamento& o) {
    FibDataSet* m = o.t->Master;
    m->cancel();
    m->close();
    m->setParam(QStringLiteral("TIPO_DOC"), QStringLiteral("OR"));
    m->setParam(QStringLiteral("SERIE"), QStringLiteral("A"));
    m->setParam(QStringLiteral("NUMERO"), o.numero);
    m->setParam(QStringLiteral("ANO"), o.ano);
    m->setParam(QStringLiteral("VERSAO"), QStringLiteral("A"));
    m->open();
    m->edit();
}

void carregar(Orcamento& o) {
    o.doc->LoadLinhas();
    o.doc->LoadCustos();
}

// The save of the stored budget: its lines and cost rows deleted and written again.
void BM_Gravar(benchmark::State& state) {
    Orcamento& o = orcamento();
    abrirParaEditar(o);
    carregar(o);
    g_save = kvbench::meanSeconds(state, [&] {
        if (!o.t->Master->isEditing()) o.t->Master->edit();
        if (!o.doc->SaveDocumento(false, false, false, true)) state.SkipWithError("the save failed");
    });
}
BENCHMARK(BM_Gravar)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows by bare prepared inserts in one transaction, rolled back.
void BM_InsercoesSimples(benchmark::State& state) {
    Orcamento& o = orcamento();
    const QVector<Orcamento::Tabela> tabelas = o.guardadas();
    g_rawWrite = kvbench::meanSeconds(state, [&] {
        db::Transaction tr(o.dm.WorkDatabase(), db::TransactionOptions::writing());
        // The master of the rows' version, as the save has its own.
        db::Query(
            tr, QStringLiteral("INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, "
                               "FORCAR_PRECO, FECHADO, ADJUDICADO) VALUES ('OR', 'A', %1, %2, 'Z', "
                               "CURRENT_DATE, 0, 0, 0, 0)")
                    .arg(o.ano)
                    .arg(o.numero))
            .execute();
        for (const Orcamento::Tabela& tab : tabelas) {
            QStringList marcas;
            for (int i = 0; i < tab.colunas.size(); ++i) marcas << QStringLiteral(":P%1").arg(i);
            db::Query q(
                tr, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(tab.nome, tab.colunas.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))));
            for (const QVector<QVariant>& row : tab.linhas) {
                for (int i = 0; i < row.size(); ++i) q.setParam(QStringLiteral("P%1").arg(i), row[i]);
                q.execute();
            }
        }
        tr.rollback();
    });
}
BENCHMARK(BM_InsercoesSimples)->Unit(benchmark::kMillisecond)->Iterations(3);

// The load of the stored budget for editing: lines (with their articles) and cost rows.
// Counts the objects made under the ones it watches: the data sets a load makes for its
// own selects (the lines, the cost rows and their articles), each opened once.
struct Feitos : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ChildAdded) ++n;
        return false;
    }
};

void BM_CarregarParaEditar(benchmark::State& state) {
    Orcamento& o = orcamento();
    abrirParaEditar(o);
    int abertas = 0, artigos = 0;
    QList<FibDataSet*> todas = o.t->findChildren<FibDataSet*>();
    todas += o.doc->findChildren<FibDataSet*>();
    for (FibDataSet* ds : todas) ds->afterOpen.add([&](DataSet&) { ++abertas; });
    o.t->Artigos->afterOpen.add([&](DataSet&) { ++artigos; });
    Feitos feitos;
    o.t->installEventFilter(&feitos);
    o.doc->installEventFilter(&feitos);
    g_load = kvbench::meanSeconds(state, [&] {
        abertas = artigos = feitos.n = 0;
        carregar(o);
        if (o.t->MemLinhas->recordCount() != kLinhas ||
            o.t->MemCustosLinhas->recordCount() != kLinhas * kCustosPorLinha || o.doc->IsLoadIncompleto())
            state.SkipWithError("the budget did not all load");
    });
    g_abertas = abertas;
    g_feitas = feitos.n;
    g_pesquisasArtigos = artigos;
    o.t->removeEventFilter(&feitos);
    o.doc->removeEventFilter(&feitos);
    // Where the load's time goes: the lines (with their articles and arithmetic) and the
    // cost rows.
    const auto t0 = std::chrono::steady_clock::now();
    o.doc->LoadLinhas();
    g_loadLinhas = kvbench::secondsSince(t0);
    const auto t1 = std::chrono::steady_clock::now();
    o.doc->LoadCustos();
    g_loadCustos = kvbench::secondsSince(t1);
    g_picoKb = kvbench::extraPeakKb([&] { carregar(o); });
    g_picoProcessoKb = kvbench::statusKb("VmHWM:");
    o.t->Master->cancel();
}
BENCHMARK(BM_CarregarParaEditar)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same rows by a bare select of each table, every column read.
void BM_LeituraSimples(benchmark::State& state) {
    Orcamento& o = orcamento();
    g_rawRead = kvbench::meanSeconds(state, [&] {
        db::Transaction tr(o.dm.WorkDatabase(), db::TransactionOptions::reading());
        int valores = 0;
        for (const char* tabela : {"ORCAMENTOS_LINHAS", "ORCAMENTOS_CUSTOS"}) {
            db::Query q(
                tr, QStringLiteral("SELECT * FROM %1 WHERE TIPO_DOC = 'OR' AND SERIE = 'A' AND ANO = :A AND "
                                   "NUMERO = :N AND VERSAO = 'A'")
                        .arg(QLatin1String(tabela)));
            q.setParam(QStringLiteral("A"), o.ano);
            q.setParam(QStringLiteral("N"), o.numero);
            q.execute();
            while (q.next())
                for (int c = 0; c < q.columnCount(); ++c) valores += q.value(c).isNull() ? 0 : 1;
        }
        benchmark::DoNotOptimize(valores);
        tr.commit();
    });
}
BENCHMARK(BM_LeituraSimples)->Unit(benchmark::kMillisecond)->Iterations(3);

KV_BENCH_SUMMARY {
    if (g_save > 0 && g_rawWrite > 0)
        std::printf("Save of %d lines and %d cost rows: %.0f ms; bare inserts of the same rows %.0f ms "
                    "(ratio %.2f, goal 1.5)\n",
                    kLinhas, kLinhas * kCustosPorLinha, g_save * 1e3, g_rawWrite * 1e3, g_save / g_rawWrite);
    if (g_load > 0 && g_rawRead > 0)
        std::printf("Editable load: %.0f ms; bare select of the same rows %.0f ms (ratio %.2f, goal 2); "
                    "data sets opened per load: bound %d, made for the load %d; article look-ups by line %d "
                    "(the articles of all lines come from one statement of their own); peak memory added by "
                    "a load again %ld kB, the process's peak %ld kB\n",
                    g_load * 1e3, g_rawRead * 1e3, g_load / g_rawRead, g_abertas, g_feitas, g_pesquisasArtigos,
                    g_picoKb, g_picoProcessoKb);
    if (g_loadLinhas > 0)
        std::printf("Of one editable load: lines %.0f ms, cost rows %.0f ms\n", g_loadLinhas * 1e3,
                    g_loadCustos * 1e3);
}

KV_BENCH_CLEANUP {
    g_orcamento.reset();
}

} // namespace bench_orcamento_gravar
