#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

namespace kv::report {

class ExprContext;

// A function that template expressions may call. The "Dados" ones carry the
// declaration and help text the template editor shows.
struct FunctionInfo {
    QString name;
    int minArgs = 0;
    int maxArgs = 0;
    std::function<QVariant(ExprContext&, const QVector<QVariant>&)> fn;
    QString category;
    QString declaration;
    QString help;
};

// By upper-case name; nullptr when there is none.
const FunctionInfo* findFunction(const QString& name);
const QVector<FunctionInfo>& reportFunctions();
// A function of the program's own that templates may call (the document grids, say),
// added at start-up before any report runs; one of the same name is replaced.
void AddReportFunction(FunctionInfo function);

// An amount in Portuguese words with the currency word `moeda` ("euro"):
// "Um euro e cinquenta cêntimos". Rounded to cents first; the sign is not written.
QString Extenso(double valor, const QString& moeda = QStringLiteral("euro"));

// What the currency functions ask of the program (the company's currency table);
// without them EXTENSO_MOEDA has no currency word and VALOR_MOEDA a rate of 1.
struct CurrencyServices {
    std::function<QString(const QString& moeda)> designacao;
    std::function<double(const QString& moeda, const QDate& data)> cambio;
};
void SetCurrencyServices(CurrencyServices services);

} // namespace kv::report
