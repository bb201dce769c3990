/*
 * Gathers the faults in one list instead of stopping at the first, so an empty list means none was
 * found. The edit state is checked on every call, the value and the entity only on closing.
 */
#include "budgets/engine/OrcValidar.h"

#include "platform/data/DataSet.h"

QStringList ValidarOrcamento(const kv::DataSet& master, const kv::DataSet* tipo, bool AFechar) {
    QStringList falhas;
    // An inactive master or an absent field gives a null value, so the total then reads as 0 and
    // the entity as missing.
    const auto valor = [&](const char* campo) {
        const kv::Field* f = master.active() ? master.findField(QString::fromLatin1(campo)) : nullptr;
        return f ? f->value() : QVariant();
    };
    if (!master.active() || !master.isEditing())
        falhas << QString::fromUtf8("- Não pode gravar um documento que não está em modo de edição!");
    if (!AFechar) return falhas;
    const bool aceitaZero = tipo && tipo->active() && tipo->findField(QStringLiteral("DOC_ATZ")) &&
                            tipo->value(QStringLiteral("DOC_ATZ")).toBool();
    if (valor("TOTAL").toDouble() == 0 && !aceitaZero)
        falhas << QString::fromUtf8("- Não pode fazer este documento com valor igual a zero!");
    const QVariant entidade = valor("ENTIDADE_ID");
    // A negative id fails even with a name typed; a null id passes only with a name that is not
    // blank.
    if ((!kv::isNullValue(entidade) && entidade.toLongLong() < 0) ||
        (kv::isNullValue(entidade) && valor("ENTIDADE_NOME").toString().trimmed().isEmpty()))
        falhas << QString::fromUtf8("- É necessário indicar uma entidade!");
    return falhas;
}
