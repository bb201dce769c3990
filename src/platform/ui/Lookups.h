#pragma once

#include "platform/data/LookupLists.h"

#include <QColor>
#include <QHash>
#include <QString>

namespace kv {

// A named cell style of the grids.
struct GridStyle {
    QColor background; // invalid: the view's own
    QColor text;
    bool bold = false;
    bool strikeOut = false;
};

class GridStyles {
public:
    static GridStyles& instance();
    void set(const QString& name, const GridStyle& style) { m_styles.insert(name.toUpper(), style); }
    GridStyle get(const QString& name) const { return m_styles.value(name.toUpper()); }
    bool contains(const QString& name) const { return m_styles.contains(name.toUpper()); }

private:
    QHash<QString, GridStyle> m_styles;
};

} // namespace kv
