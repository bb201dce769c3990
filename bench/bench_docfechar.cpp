// Closing 10-line customer invoices through the invoicing editor's F8 (checks, the
// closing save that numbers and signs, the postings, the next new document), offscreen
// and without the confirmation, against the engine's bare closing save plus the same
// postings on a bound document, in the same run. The lines are typed outside the clock
// in both. Prints documents per second and the ratio.

#include "BenchSupport.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocKind.h"
#include "invoicing/windows/DocFactForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"

#include <QApplication>
#include <QDate>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

using namespace kv;

// Named after the file: the files of a program are compiled together.
namespace bench_docfechar {

constexpr int kLinhas = 10;
constexpr int kDocumentos = 100;
double g_editor = 0, g_motor = 0;

QString artigo(int i) {
    return QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0'));
}

struct Empresa {
    kvbench::BenchInstalacao instalacao;
    TMyDM& dm = instalacao.dm();

    Empresa() {
        instalacao.run(QStringLiteral("INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Cliente')"));
        for (int i = 0; i < kLinhas; ++i) {
            instalacao.run(
                QStringLiteral("INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('%1', 'Artigo')").arg(artigo(i)));
            instalacao.run(
                QStringLiteral("INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1, PRECO_CUSTO) VALUES "
                               "('%1', 10, 1)")
                    .arg(artigo(i)));
            // Enough stock for every document of both runs.
            instalacao.run(
                QStringLiteral("INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                               "IS_REFERENCIA, IS_LOTE, STOCK) VALUES ('%1', '%1', 1, 0, 0, 0, 100000)")
                    .arg(artigo(i)));
        }
    }
    bool falhou(benchmark::State& state) {
        if (instalacao.mensagens.isEmpty()) return false;
        state.SkipWithError(instalacao.mensagens.join(QStringLiteral(" | ")).toStdString().c_str());
        return true;
    }
};

std::unique_ptr<Empresa> g_empresa;

Empresa& empresa() {
    if (!g_empresa) g_empresa = std::make_unique<Empresa>();
    return *g_empresa;
}

void BM_FecharNoEditor(benchmark::State& state) {
    Empresa& e = empresa();
    TDocFactCliForm editor(e.dm);
    editor.InitiateDlg(QStringLiteral("FT"), QStringLiteral("A"));
    MemTable* l = editor.Tabelas->MemLinhas;
    double soma = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLinhas; ++i) {
            if (l->recordCount() > 0 && !l->value(QStringLiteral("Codigo")).toString().isEmpty()) l->append();
            editor.ProdutoChanged(artigo(i), false);
            l->post();
        }
        editor.Tabelas->Master->setValue(QStringLiteral("ENTIDADE_ID"), 11);
        editor.Documento->SetEntidade(11);
        // What the window posted while typing is handled, as the event loop would.
        QCoreApplication::processEvents();
        const auto t0 = std::chrono::steady_clock::now();
        editor.FecharDocumento();
        QCoreApplication::processEvents();
        soma += kvbench::secondsSince(t0);
        if (e.falhou(state) || !editor.UltimosLancamentos().Completo() || !editor.EmInsercao()) {
            if (!state.error_occurred()) state.SkipWithError("the editor did not close the document");
            break;
        }
    }
    g_editor = soma / double(state.iterations());
}
BENCHMARK(BM_FecharNoEditor)->Unit(benchmark::kMillisecond)->Iterations(kDocumentos);

// The engine alone: the same lines in the bound tables, the closing save, then the
// current account, the works and the stock.
void BM_FecharNoMotor(benchmark::State& state) {
    Empresa& e = empresa();
    QObject dono;
    TDocTables* tabelas = MakeDocTables(e.dm, tdVendasCompras, teCliente, &dono);
    tabelas->Open();
    TDocumento doc(e.dm);
    doc.Bind(*tabelas);
    doc.InstallLineHandlers();
    doc.SetTipoDoc(QStringLiteral("FT"));
    doc.SetSerie(QStringLiteral("A"));
    doc.FilterDocMaster();
    FibDataSet* m = tabelas->Master;
    MemTable* l = tabelas->MemLinhas;
    QVariant iva;
    {
        db::Transaction tr(e.dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, QStringLiteral("SELECT ID FROM TAB_IVAS WHERE TIPO = 2"));
        q.execute();
        if (q.next()) iva = q.value(0);
    }
    double soma = 0;
    for (auto _ : state) {
        doc.NovoDocumento(true);
        m->setValue(QStringLiteral("ENTIDADE_ID"), 11);
        doc.SetEntidade(11);
        for (int i = 0; i < kLinhas; ++i) {
            if (l->recordCount() > 0 && !l->value(QStringLiteral("Codigo")).toString().isEmpty()) l->append();
            // What the editor's line rules write for the article.
            l->setValue(QStringLiteral("Codigo"), artigo(i));
            l->setValue(QStringLiteral("REF_ARTIGO"), artigo(i));
            l->setValue(QStringLiteral("Descricao"), QStringLiteral("Artigo"));
            l->setValue(QStringLiteral("Iva"), iva);
            l->setValue(QStringLiteral("Qtd"), 1.0);
            l->setValue(QStringLiteral("Preco"), 10.0);
            l->post();
        }
        const auto t0 = std::chrono::steady_clock::now();
        bool ok = doc.SaveDocumento(true, true, false, true);
        if (ok && m->updateTransaction().isActive()) m->updateTransaction().commit();
        if (ok) m->refreshRecord();
        // The ready set's invoice posts to the works too (none on these documents).
        ok = ok && doc.LancarEmContaCorrente() && doc.LancarEmMovimentosDeObra() && doc.UpDateStock();
        soma += kvbench::secondsSince(t0);
        if (e.falhou(state) || !ok || !doc.IsDocFechado()) {
            if (!state.error_occurred()) state.SkipWithError("the engine did not close the document");
            break;
        }
    }
    g_motor = soma / double(state.iterations());
}
BENCHMARK(BM_FecharNoMotor)->Unit(benchmark::kMillisecond)->Iterations(kDocumentos);

KV_BENCH_SUMMARY {
    if (g_editor > 0 && g_motor > 0)
        std::printf("%d-line invoice closed with F8 in the editor: %.0f documents/s; by the engine alone "
                    "%.0f documents/s (the editor at %.2fx the engine's time)\n",
                    kLinhas, 1 / g_editor, 1 / g_motor, g_editor / g_motor);
}

KV_BENCH_CLEANUP {
    g_empresa.reset();
}

} // namespace bench_docfechar
