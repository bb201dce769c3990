// The editor base: line entry, forwarded to the document's line-entry rules, and the
// import of lines from a text file.
#include "invoicing/windows/DocBaseForm.h"

#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>

// ---------------------------------------------------------------- line entry

bool TDocBaseForm::ProdutoChanged(const QString& ANovoCodigo, bool AForceSearch) {
    // Entrada may be null. The line-entry calls that return bool then answer false, meaning
    // nothing was resolved or filled.
    return Entrada && Entrada->ProdutoChanged(ANovoCodigo, AForceSearch);
}
bool TDocBaseForm::ResolverCodigoLinha(const QString& ACodigo, bool AForceSearch) {
    return Entrada && Entrada->ResolverCodigoLinha(ACodigo, AForceSearch);
}
bool TDocBaseForm::PreencherLinhaArtigo(int ARecNo) {
    return Entrada && Entrada->PreencherLinhaArtigo(ARecNo);
}
void TDocBaseForm::SearchProdutos(const QString& ACodigo, const QVariant& AArmazem, QString& AResultado) {
    // Assigned in both cases, so an old value in the caller's variable does not pass for a search
    // result.
    AResultado = Entrada ? Entrada->SearchProdutos(ACodigo, AArmazem) : QString();
}
void TDocBaseForm::CheckForLotes(bool AShowDlg) {
    if (Entrada) Entrada->CheckForLotes(AShowDlg);
}
void TDocBaseForm::CheckForNumSeries(bool ShowDlg) {
    if (Entrada) Entrada->CheckForNumSeries(ShowDlg);
}
void TDocBaseForm::CheckForGrelhas() {
    if (Entrada) Entrada->CheckForGrelhas();
}
void TDocBaseForm::VerNumSeries() {
    if (Entrada) Entrada->VerNumSeries();
}
bool TDocBaseForm::CheckCCBloqueada(bool AShowMsg) {
    // Here a missing Entrada gives true, the opposite of the entry calls above.
    // CheckEntidadeIndicada below does the same.
    return !Entrada || Entrada->CheckCCBloqueada(AShowMsg);
}
bool TDocBaseForm::CheckEntidadeIndicada(bool AShowMsg) {
    return !Entrada || Entrada->CheckEntidadeIndicada(AShowMsg);
}

void TDocBaseForm::EditarMotivoIsencaoIVA(int AButtonIndex) {
    // Only the button with index 1 opens the edit; other indexes are ignored.
    if (AButtonIndex == 1 && Entrada) Entrada->EditarMotivoIsencaoIVA();
}

// Clears the five pairs of labels first, so an article that is not found does not leave the
// previous one's prices on show.
void TDocBaseForm::MostrarPrecosArtigo(const QString& ACodigo) {
    for (int n = 0; n < 5; ++n) {
        lblPVPComIva[n]->clear();
        lblPVPSemIva[n]->clear();
    }
    if (!Entrada) return;
    const TPrecosArtigo p = Entrada->PrecosArtigo(ACodigo);
    if (!p.encontrado) return;
    // A default QLocale follows the application's locale. With p.decimais at 2, 12.5 is written
    // with two decimals and that locale's separator.
    const QLocale pt;
    for (int n = 0; n < 5; ++n) {
        lblPVPComIva[n]->setText(pt.toString(p.comIva[n], 'f', p.decimais));
        lblPVPSemIva[n]->setText(pt.toString(p.semIva[n], 'f', p.decimais));
    }
}

void TDocBaseForm::ImportLinhasButtonClick() {
    // Lines can only be added while the document is in edit, so the file dialog is not even shown
    // otherwise.
    if (!Tabelas || !Tabelas->Master->isEditing()) return;
    const QString ficheiro = QFileDialog::getOpenFileName(this, QStringLiteral("Importar Linhas de Ficheiro"),
                                                          QCoreApplication::applicationDirPath(),
                                                          QStringLiteral("Ficheiros de Texto (*.txt)"));
    if (!ficheiro.isEmpty()) ImportarLinhasDe(ficheiro);
}

void TDocBaseForm::ImportarLinhasDe(const QString& ficheiro) {
    // Checked again because this method can also be called directly with a path.
    if (!Entrada || !Tabelas->Master->isEditing()) return;
    QFile f(ficheiro);
    // Tested before opening, so an oversized file is refused without being read. A path that does
    // not exist has size 0 and passes here, then fails at the open below.
    if (f.size() > TEntradaLinhas::kTamanhoMaximo) {
        kv::ReportWarning(
            QStringLiteral("O ficheiro é demasiado grande para ser importado (mais de 16 MB)."));
        return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        kv::ReportError(QStringLiteral("Não foi possível ler o ficheiro %1.").arg(ficheiro));
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Reads at most one byte over the limit. Memory stays bounded if the file grew after the size
    // test, and the extra byte still makes the excess visible to ImportarLinhas.
    const TImportacaoLinhas r = Entrada->ImportarLinhas(f.read(TEntradaLinhas::kTamanhoMaximo + 1));
    QGuiApplication::restoreOverrideCursor();
    // Done before the result is examined, since some lines may have gone in even when others were
    // refused.
    ActualizarTotais();
    // An error about the import as a whole is reported alone, without the list of refused lines.
    if (!r.erro.isEmpty()) {
        kv::ReportWarning(r.erro);
        return;
    }
    if (r.recusadas.isEmpty()) return;
    QStringList linhas;
    for (int n : r.recusadas) linhas << QString::number(n);
    // The reasons of the first refused lines; the numbers tell the rest.
    constexpr int kMotivos = 20;
    // With 25 messages, the first 20 are shown followed by "…"; the line numbers above are still
    // listed in full.
    QStringList motivos = r.mensagens.mid(0, kMotivos);
    if (r.mensagens.size() > kMotivos) motivos << QStringLiteral("…");
    kv::ReportWarning(
        QStringLiteral("%1 linha(s) do ficheiro não foram importadas (linhas %2).")
            .arg(r.recusadas.size())
            .arg(linhas.join(QStringLiteral(", "))) +
        (motivos.isEmpty() ? QString() : QStringLiteral("\n\n") + motivos.join(QLatin1Char('\n'))));
}
