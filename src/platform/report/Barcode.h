#pragma once

#include <QString>
#include <QVector>

class QPainter;
class QRectF;
class QFont;

namespace kv::report {

// The modules of a bar code from left to right (true: a bar), quiet zones left out;
// empty when the text cannot be coded that way.
QVector<bool> Code128Modules(const QString& text); // code set B
// 12 digits (the check digit is added) or 13 (the check digit must be right).
QVector<bool> Ean13Modules(const QString& digits, QString* fullCode = nullptr);

// Paints the bars across rect (the text below them when showText); false when the
// value cannot be coded.
bool PaintBarcode(QPainter& painter, const QRectF& rect, const QString& type, const QString& value,
                  bool showText, const QFont& font);

} // namespace kv::report
