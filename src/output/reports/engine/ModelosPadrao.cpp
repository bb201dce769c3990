/*
 * Holds the list of report templates built into the program as Qt resources, reads one by name and
 * copies to a folder those it lacks. InstalarModelosPadrao walks the list and takes each text
 * through ModeloPadrao, which registers the resources before the first read.
 */
#include "output/reports/engine/ModelosPadrao.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

// The resources of a static library are registered by name, outside any namespace.
static void RegistarModelos() {
    static const bool feito = [] {
        Q_INIT_RESOURCE(modelos);
        return true;
    }();
    Q_UNUSED(feito);
}

namespace kv {

const QVector<TModeloPadrao>& ModelosPadrao() {
    static const QVector<TModeloPadrao> modelos = {
        {QStringLiteral("Factura.xml"), 11},   {QStringLiteral("GuiaRemessa.xml"), 11},
        {QStringLiteral("Orcamento.xml"), 13}, {QStringLiteral("Encomenda.xml"), 14},
        {QStringLiteral("Recibo.xml"), 12},    {QStringLiteral("Pagamento.xml"), 12},
        {QStringLiteral("MovimentoStock.xml"), 15}, {QStringLiteral("AutoMedicao.xml"), 16},
        {QStringLiteral("Inventario.xml"), 20}, {QStringLiteral("Producao.xml"), 17},
        {QStringLiteral("Cheque.xml"), 60670}};
    return modelos;
}

QByteArray ModeloPadrao(const QString& ficheiro) {
    RegistarModelos();
    for (const TModeloPadrao& m : ModelosPadrao()) {
        // Resource paths are case-sensitive, so a name in any case is matched here and the listed
        // spelling opens the file.
        if (m.ficheiro.compare(ficheiro, Qt::CaseInsensitive) != 0) continue;
        QFile f(QStringLiteral(":/modelos/") + m.ficheiro);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    return {};
}

int InstalarModelosPadrao(const QString& pastaRelatorios) {
    if (pastaRelatorios.isEmpty()) return 0;
    QDir pasta(pastaRelatorios);
    if (!pasta.exists() && !QDir().mkpath(pastaRelatorios)) return 0;
    int copiados = 0;
    for (const TModeloPadrao& m : ModelosPadrao()) {
        const QString destino = pasta.filePath(m.ficheiro);
        if (QFile::exists(destino)) continue;
        const QByteArray texto = ModeloPadrao(m.ficheiro);
        // QSaveFile puts the file in place at commit, so a failed write leaves nothing that the
        // exists test would take for a finished copy next time.
        QSaveFile f(destino);
        if (texto.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size() || !f.commit())
            continue;
        ++copiados;
    }
    return copiados;
}

} // namespace kv
