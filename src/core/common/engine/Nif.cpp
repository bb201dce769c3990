#include "core/common/engine/Nif.h"

#include "platform/data/Messages.h"

namespace kv {

namespace {

// The digits as typed, less blanks and a "PT" in front; empty when anything else is there.
QString Algarismos(const QString& nif) {
    QString t = nif;
    t.remove(QLatin1Char(' '));
    if (t.startsWith(QLatin1String("PT"), Qt::CaseInsensitive)) t = t.mid(2);
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
    return t;
}

// What the first digits say the number is: a person (1, 2, 3, 45), a company (5), a
// public body (6), the special cases of 7, an individual trader (8), and 90, 91, 98, 99.
bool InicioValido(const QString& n) {
    static const char* const inicios[] = {"1",  "2",  "3",  "45", "5", "6",  "70", "71", "72", "74",
                                          "75", "77", "78", "79", "8", "90", "91", "98", "99"};
    for (const char* i : inicios)
        if (n.startsWith(QLatin1String(i))) return true;
    return false;
}

} // namespace

bool NifDePortugal(const QString& pais) {
    const QString p = pais.trimmed();
    return p.isEmpty() || p.compare(QLatin1String("PT"), Qt::CaseInsensitive) == 0 ||
           p.compare(QLatin1String("PRT"), Qt::CaseInsensitive) == 0 ||
           p.compare(QLatin1String("Portugal"), Qt::CaseInsensitive) == 0;
}

bool NifPortuguesValido(const QString& nif) {
    const QString n = Algarismos(nif);
    if (n.size() != 9 || !InicioValido(n)) return false;
    int soma = 0;
    for (int i = 0; i < 8; ++i) soma += n.at(i).digitValue() * (9 - i);
    const int resto = soma % 11;
    const int controlo = resto < 2 ? 0 : 11 - resto;
    return n.at(8).digitValue() == controlo;
}

QString PerguntaNifInvalido(const QString& pais, const QString& nif) {
    const QString t = nif.trimmed();
    if (t.isEmpty() || !NifDePortugal(pais) || NifPortuguesValido(t)) return {};
    return QString::fromUtf8("O NIF %1 não é um NIF português válido. Quer guardar mesmo assim?").arg(t);
}

bool ConfirmarNif(const QString& pais, const QString& nif) {
    const QString pergunta = PerguntaNifInvalido(pais, nif);
    return pergunta.isEmpty() || AskConfirmDefaultNo(pergunta);
}

} // namespace kv
