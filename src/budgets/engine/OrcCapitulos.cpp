/*
 * Works out chapter codes as plain text and looks them up among the lines held in memory. The text
 * functions return a new code without touching a table, while the look-ups read through
 * PorCapitulo, a second cursor sorted by prefix, code and line number, so the caller's own
 * position is left alone. A new code is the last one in that order passed through IncrementLevel.
 * ForcarCapituloMestre is the shared padding step: CapituloNaForma and ForceMasterCapituloLenght
 * both go through it, so typed and edited codes get the same top level.
 */
#include "budgets/engine/OrcCapitulos.h"

#include "platform/data/MemTable.h"

#include <QStringList>

namespace {

// The digits of a text as one number (0 when there are none).
qulonglong digitos(const QString& s) {
    qulonglong n = 0;
    for (const QChar c : s)
        if (c.isDigit()) n = n * 10 + static_cast<qulonglong>(c.digitValue());
    return n;
}

// Padding only widens: a number with more digits than largura comes out whole, so pad(100, 2) is
// 100.
QString pad(qulonglong n, int largura) {
    return QString::number(n).rightJustified(largura, QLatin1Char('0'));
}

// A cursor of the memory lines in chapter order.
class PorCapitulo {
public:
    explicit PorCapitulo(kv::MemTable& linhas) {
        m_view.attachTo(&linhas);
        m_view.open();
        m_view.setIndexFieldNames(QStringLiteral("PREFIXO_CAPITULO;CAPITULO;Linha"));
    }
    kv::MemTable& operator*() { return m_view; }
    kv::MemTable* operator->() { return &m_view; }

private:
    kv::MemTable m_view;
};

} // namespace

QString IncrementLevel(const QString& nivel) {
    const QString s = nivel.isEmpty() ? QStringLiteral("00") : nivel;
    const int ponto = s.lastIndexOf(QLatin1Char('.'));
    if (ponto >= 0) return s.left(ponto) + QLatin1Char('.') + pad(digitos(s.mid(ponto + 1, 2)) + 1, 2);
    int primeiro = -1;
    for (int i = 0; i < s.size(); ++i)
        if (s[i].isDigit()) {
            primeiro = i;
            break;
        }
    // Positions counted from 1, as the codes were always numbered: the digits' span.
    const int f = primeiro < 0 ? -1 : primeiro + 1;
    // The span runs from the first digit to the end of the text, letters included: 12B gives 3 + 1
    // - 1 = 3, hence 013. Without a digit f is -1, so AB gives 2 + 1 + 1 = 4, hence 0001.
    const int largura = s.size() + 1 - f;
    const QString antes = primeiro < 0 ? QString() : s.left(primeiro);
    return antes + pad(digitos(s) + 1, largura > 1 ? largura : 2);
}

QString GetParentCapitulo(const QString& capitulo, QChar separador) {
    const int i = capitulo.lastIndexOf(separador);
    return i < 0 ? QString() : capitulo.left(i);
}

QString GetMasterCapitulo(const QString& capitulo, QChar separador) {
    const int i = capitulo.indexOf(separador);
    return i < 0 ? QString() : capitulo.left(i);
}

QString ForcarCapituloMestre(const QString& capitulo, QChar separador) {
    const int i = capitulo.indexOf(separador);
    if (i >= 0) return capitulo.left(i).rightJustified(3, QLatin1Char('0')) + capitulo.mid(i);
    // A longer code stays whole: cutting it would make another line's code of it.
    return capitulo.rightJustified(3, QLatin1Char('0'));
}

QString GetNovoCapitulo(kv::MemTable& linhas) {
    if (!linhas.active()) return QStringLiteral("001");
    PorCapitulo cur(linhas);
    if (cur->isEmpty()) return QStringLiteral("001");
    // The prefix sorts first, so the last row is in the highest prefix: with 005 under A and 002
    // under B the result is 003.
    cur->last();
    return IncrementLevel(cur->value(QStringLiteral("CAPITULO")).toString());
}

int GetParentLinhaFromCapitulo(kv::MemTable& linhas, const QString& capitulo) {
    if (!linhas.active()) return -1;
    PorCapitulo cur(linhas);
    if (!cur->locate(QStringLiteral("CAPITULO"), capitulo)) return -1;
    const QVariant linha = cur->value(QStringLiteral("Linha"));
    return linha.isNull() ? -1 : linha.toInt();
}

QString CapituloNaForma(const QString& codigo) {
    QStringList niveis = codigo.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).split(QLatin1Char('.'));
    niveis.removeAll(QString());
    // Starts at 1 because the top level has its own width of three, given by the call at the end.
    for (int i = 1; i < niveis.size(); ++i) {
        QString& n = niveis[i];
        n = n.trimmed();
        bool numero = !n.isEmpty();
        for (const QChar c : std::as_const(n)) numero = numero && c.isDigit();
        if (numero && n.size() < 2) n = n.rightJustified(2, QLatin1Char('0'));
    }
    return ForcarCapituloMestre(niveis.join(QLatin1Char('.')));
}

QString ForceMasterCapituloLenght(kv::DataSet& linhas, QChar separador) {
    if (!linhas.active()) return {};
    const QString codigo = ForcarCapituloMestre(linhas.value(QStringLiteral("CAPITULO")).toString(), separador);
    if (linhas.isEditing()) linhas.setValue(QStringLiteral("CAPITULO"), codigo);
    return codigo;
}
