/*
 * Builds the number masks of fields and gives field types their Portuguese names. SetFieldDecimals
 * derives both of a field's masks from DecimalsFormatMask, so shown and edited values keep the
 * same number of decimals.
 */
#include "core/common/engine/FieldFormats.h"

namespace kv {

QString DecimalsFormatMask(int decimals) {
    QString mask = QStringLiteral("#0");
    // Zero or a negative count adds no decimal point: the mask stays "#0".
    if (decimals > 0) mask += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return mask;
}

void SetFieldDecimals(Field* field, int decimals) {
    if (!field) return;
    const QString mask = DecimalsFormatMask(decimals);
    // The prefix joins the mask's own "#0": "#,#" and "#0.00" make "#,##0.00". The edit mask goes
    // without it, so no thousands separator appears while typing.
    field->setDisplayFormat(QStringLiteral("#,#") + mask);
    field->setEditFormat(mask);
}

QString FieldTypeName(FieldType type) {
    // There is no default case, so a compiler that checks switches over enums can point out a type
    // added without a name.
    switch (type) {
    case FieldType::Unknown:
        return QStringLiteral("Desconhecido");
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
        return QStringLiteral("Texto");
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::LargeInt:
        return QStringLiteral("Inteiro");
    case FieldType::Boolean:
        return QStringLiteral("Lógico");
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return QStringLiteral("Numérico");
    case FieldType::Date:
        return QStringLiteral("Data");
    case FieldType::Time:
        return QStringLiteral("Hora");
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return QStringLiteral("Data/Hora");
    case FieldType::Bytes:
        return QStringLiteral("Bytes");
    case FieldType::VarBytes:
        return QStringLiteral("VarBytes");
    case FieldType::AutoInc:
        return QStringLiteral("Inteiro Automático");
    case FieldType::Blob:
        return QStringLiteral("Binário");
    case FieldType::Memo:
    case FieldType::FmtMemo:
    case FieldType::FixedWideChar:
    case FieldType::WideMemo:
        return QStringLiteral("Memorando");
    case FieldType::Graphic:
        return QStringLiteral("Gráfico");
    case FieldType::Guid:
        return QStringLiteral("GUID");
    }
    // Reached only by a value outside the cases above; the name is then empty.
    return {};
}

} // namespace kv
